#include "platform/analytics/Analytics.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"

namespace patrol::analytics {

namespace {
std::mutex g_mutex;
std::vector<std::string> g_fresh;
std::FILE* g_file = nullptr;
std::string g_session = "0";
}  // namespace

void open(const std::string& dataDir, std::uint64_t sessionSeed) {
  std::lock_guard<std::mutex> lock(g_mutex);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(sessionSeed * 0x9E3779B97F4A7C15ull + 0x5851F42D4C957F2Dull));
  g_session = buf;
  if (g_file) std::fclose(g_file);
  g_file = nullptr;
  if (dataDir.empty()) return;
  const auto path = std::filesystem::path(dataDir) / "analytics.jsonl";
  g_file = std::fopen(path.string().c_str(), "a");
}

void close() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_file) std::fclose(g_file);
  g_file = nullptr;
}

void logEvent(const std::string& name) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_fresh.push_back(name);
  if (!g_file) return;
  const double t = Engine::current() ? Engine::current()->time().realtimeSinceStartup : 0.0;
  const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  nlohmann::json line = {{"event", name}, {"time", t}, {"wallMs", wall}, {"session", g_session}};
  const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::fwrite(text.data(), 1, text.size(), g_file);
  std::fflush(g_file);
}

std::vector<std::string> takeNew() {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<std::string> out;
  out.swap(g_fresh);
  return out;
}

std::string sessionId() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_session;
}

}  // namespace patrol::analytics
