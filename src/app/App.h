#pragma once
// The process: command line, engine set-up, plugins, the main loop or the automation driver.
namespace patrol {
// Returns the process exit code (0 fine, 1 script or content error, 2 no display).
int runApp(int argc, char** argv);
}  // namespace patrol
