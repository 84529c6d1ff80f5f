#pragma once
// SIGTERM and SIGINT end the game the way its own quit does: the signal only raises a flag,
// which every loop of the game (play, the automation driver, the monkey) looks at between
// frames, so the game ends within a frame or two, its writes saved as at any quit. SDL's own
// handlers are not installed (they would turn the signal into a window event, which a
// headless or scripted game never reads).
#include <memory>
#include <streambuf>
#include <string>

namespace patrol::os {

// Installs the handlers; call before the platform starts.
void catchStopSignals();
// The signal that asked the game to stop, or 0.
int stopSignal();

// A script to read line by line ("-": standard input) that ends, as if the script did, when a
// stop signal comes while it waits for a line from a pipe or a terminal. Null (with why) when
// the file cannot be opened.
std::unique_ptr<std::streambuf> openScript(const std::string& path, std::string& why);

}  // namespace patrol::os
