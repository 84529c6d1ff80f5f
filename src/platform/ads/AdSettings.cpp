/*
 * Turns the value of --ads into AdSettings: either a mode word, or the path of a JSON file whose
 * members replace the defaults one by one. parseAdSettings checks as it reads, and the first
 * problem throws through fail, so a caller never receives half-read settings. Whether a person
 * attends the run is not decided here and keeps its default.
 */
#include "platform/ads/AdSettings.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/ads/AdTypes.h"

namespace patrol::ads {

const char* modeName(AdMode m) {
  switch (m) {
    case AdMode::Auto: return "auto";
    case AdMode::Manual: return "manual";
    case AdMode::None: return "none";
  }
  return "auto";
}

namespace {

// The match is exact and case-sensitive, and out is left untouched when the word is unknown.
bool modeFromText(const std::string& s, AdMode& out) {
  if (s == "auto") out = AdMode::Auto;
  else if (s == "manual") out = AdMode::Manual;
  else if (s == "none") out = AdMode::None;
  else return false;
  return true;
}

// An empty field stands for a fault of the file as a whole and is left out of the message.
[[noreturn]] void fail(const std::string& file, const std::string& field, const std::string& why) {
  throw std::runtime_error("ad settings file '" + file + "'" + (field.empty() ? "" : ", field '" + field + "'") + ": " + why);
}

// An absent field returns current, which is how the defaults survive. A JSON null counts as
// present and is refused. Both bounds are allowed: for fillRate 1.0 passes and 1.01 throws.
double number(const nlohmann::json& doc, const std::string& file, const char* field, double current, double lo, double hi) {
  if (!doc.contains(field)) return current;
  const auto& v = doc[field];
  if (!v.is_number()) fail(file, field, "expected a number");
  const double d = v.get<double>();
  if (!std::isfinite(d) || d < lo || d > hi)
    fail(file, field, "expected a number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", got " + v.dump());
  return d;
}

}  // namespace

AdSettings parseAdSettings(const std::string& modeOrFile) {
  AdSettings s;
  // Mode words win over file names, so a settings file called none has to be given with a path
  // such as ./none. A misspelt mode is tried as a file and ends in the error below.
  if (modeFromText(modeOrFile, s.mode)) return s;
  std::ifstream in(modeOrFile, std::ios::binary);
  if (!in) throw std::runtime_error("--ads: expected auto, manual, none or a settings file; cannot open '" + modeOrFile + "'");
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text.str());
  } catch (const nlohmann::json::exception& e) {  // syntax, or a number beyond a double's range
    fail(modeOrFile, "", std::string("not valid JSON: ") + e.what());
  }
  if (!doc.is_object()) fail(modeOrFile, "", "expected a JSON object");
  // Each setting read below must also be listed here, or a file that uses it is refused. The names
  // are checked before any value, so a misspelt "filRate" is reported instead of silently leaving
  // the default.
  static const char* known[] = {"mode", "fillRate", "loadLatency", "readyLatency", "fullScreenSeconds",
                                "videoSeconds", "closeCountdown", "videoResult", "rewardAfterClose", "seed", "jitter",
                                "duplicates", "disorder", "strays", "oddMessages", "callbackThreads"};
  for (auto& [key, value] : doc.items()) {
    bool ok = false;
    for (const char* k : known) ok = ok || key == k;
    if (!ok) fail(modeOrFile, key, "unknown setting");
  }
  if (doc.contains("mode")) {
    if (!doc["mode"].is_string() || !modeFromText(doc["mode"].get<std::string>(), s.mode))
      fail(modeOrFile, "mode", "expected \"auto\", \"manual\" or \"none\"");
  }
  s.fillRate = number(doc, modeOrFile, "fillRate", s.fillRate, 0.0, 1.0);
  s.loadLatency = number(doc, modeOrFile, "loadLatency", s.loadLatency, 0.0, 3600.0);
  s.readyLatency = number(doc, modeOrFile, "readyLatency", s.readyLatency, 0.0, 3600.0);
  s.fullScreenSeconds = number(doc, modeOrFile, "fullScreenSeconds", s.fullScreenSeconds, 0.0, 3600.0);
  s.videoSeconds = number(doc, modeOrFile, "videoSeconds", s.videoSeconds, 0.0, 3600.0);
  s.closeCountdown = number(doc, modeOrFile, "closeCountdown", s.closeCountdown, 0.0, 3600.0);
  if (doc.contains("videoResult")) {
    // Only needed for the check; the settings keep the text itself.
    ShowResult r;
    if (!doc["videoResult"].is_string() || !parseShowResult(doc["videoResult"].get<std::string>(), r))
      fail(modeOrFile, "videoResult", "expected \"finished\", \"skipped\" or \"failed\"");
    s.videoResult = doc["videoResult"].get<std::string>();
  }
  if (doc.contains("rewardAfterClose")) {
    if (!doc["rewardAfterClose"].is_boolean()) fail(modeOrFile, "rewardAfterClose", "expected true or false");
    s.rewardAfterClose = doc["rewardAfterClose"].get<bool>();
  }
  s.jitter = number(doc, modeOrFile, "jitter", s.jitter, 0.0, 3600.0);
  s.duplicates = number(doc, modeOrFile, "duplicates", s.duplicates, 0.0, 1.0);
  s.disorder = number(doc, modeOrFile, "disorder", s.disorder, 0.0, 1.0);
  s.strays = number(doc, modeOrFile, "strays", s.strays, 0.0, 60.0);
  s.oddMessages = number(doc, modeOrFile, "oddMessages", s.oddMessages, 0.0, 1.0);
  if (doc.contains("callbackThreads")) {
    const auto& v = doc["callbackThreads"];
    // The type is tested first because get would convert other numbers: 2.0 is a floating-point
    // value to the parser and is refused, while 2 passes.
    if (!v.is_number_integer() || v.get<std::int64_t>() < 1 || v.get<std::int64_t>() > 16)
      fail(modeOrFile, "callbackThreads", "expected a whole number from 1 to 16, got " + v.dump());
    s.callbackThreads = static_cast<int>(v.get<std::int64_t>());
  }
  if (doc.contains("seed")) {
    // The parser stores whole numbers without a minus sign as unsigned, so -1 and 7.0 are both
    // refused. 0 is accepted and has the same effect as leaving the seed out.
    if (!doc["seed"].is_number_unsigned()) fail(modeOrFile, "seed", "expected a whole number of 0 or more");
    s.seed = doc["seed"].get<std::uint64_t>();
  }
  return s;
}

}  // namespace patrol::ads
