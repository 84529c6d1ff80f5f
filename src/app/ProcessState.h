#pragma once
// What a game process keeps outside any engine: the scene controllers' hand-over statics, the
// links to the live menus, gameplay controller and ad service, the ad service's handlers and
// the autopilot. resetProcessState() puts all of it back as a freshly started game has it, for
// in-process tests and benchmarks that play many games in one process. Call it between games,
// with no engine running.
namespace patrol {

void resetProcessState();

}  // namespace patrol
