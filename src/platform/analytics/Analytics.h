#pragma once
// Analytics: events logged by name. Each goes to the automation dump's "analytics" list and
// is appended, one JSON object a line with time and session id, to analytics.jsonl in the
// data folder. Safe to call from any thread.
#include <cstdint>
#include <string>
#include <vector>

namespace patrol::analytics {

// Opens the event file in dataDir ("" keeps events in memory only).
void open(const std::string& dataDir, std::uint64_t sessionSeed);
void close();
void logEvent(const std::string& name);
std::vector<std::string> takeNew();
std::string sessionId();

}  // namespace patrol::analytics
