#pragma once
// The simulated ad networks hooked into the engine's frame:
//   - render stage (every frame, suspended ones too): the networks' clock moves on by the
//     frame's real time, what falls due is delivered on their SDK threads, then what they
//     draw is brought up to date;
//   - while a full-screen ad or a rewarded video of either network is on screen the game is
//     suspended (EngineSystem::suspendsGame): no scene frames, no game time. The sound backend
//     mutes while Engine::suspended() is true.
// The plugin adds --ads auto|manual|none|FILE (AdSettings.h) and installs the networks.
#include "platform/ads/AdSettings.h"

namespace patrol {
class Engine;
}

namespace patrol::ads {

// Resets the networks with these settings and hooks them into the engine.
void install(Engine& e, const AdSettings& s);
// Unhooks them and stops their SDK threads.
void uninstall(Engine& e);
bool installed();

}  // namespace patrol::ads
