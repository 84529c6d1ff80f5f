#pragma once
// How the game writes a level time: "1:23.45", minutes, seconds and hundredths of game time
// (the best times are kept in whole milliseconds, Keys.h). 59:59.99 at most.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

namespace patrol::levelrecord {

inline std::string formatTime(std::int32_t ms) {
  ms = std::clamp<std::int32_t>(ms, 0, 59 * 60000 + 59990);
  const int minutes = ms / 60000, seconds = (ms / 1000) % 60, hundredths = (ms / 10) % 100;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d:%02d.%02d", minutes, seconds, hundredths);
  return buf;
}

}  // namespace patrol::levelrecord
