// Reading the vehicle table. Every field is optional; a wrong one is reported and skipped.
#include "platform/vehicle/VehicleTable.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/os/DataFile.h"

namespace patrol {

namespace {

using json = nlohmann::json;

// Reads the vehicle table from JSON into rows that start out with built-in defaults, so a missing
// or rejected field keeps its default. load() parses the file and gives each entry a Reader, which
// checks a field, stores it only when valid and otherwise adds an error line. readBuild() and
// readTuning() supply the limits and the rules between fields. get() loads one shared table on
// first use and keeps it, and row() answers a bad index with a default row. reload() destroys the
// shared table, so references into it must not be held across that call.
struct Reader {
  // Both references belong to load()'s caller, so a Reader must not outlive that call.
  const std::string& file;
  std::string where;  // "vehicle 3 ('Muscle')"
  std::vector<std::string>& errors;

  // Returns void so that a check can report and leave in one statement. A line reads like:
  // content/vehicles.json: vehicle 3 ('Muscle'), field 'tuning.mass': expected a number.
  void fail(const std::string& field, const std::string& msg) {
    errors.push_back(file + ": " + where + ", field '" + field + "': " + msg);
  }
  void num(const json& o, const std::string& section, const char* key, float& out, float lo, float hi) {
    // Has to come before the lookup: operator[] on a const json object must not be given a missing
    // key. Absence is no error and leaves out as it was.
    if (!o.contains(key)) return;
    const json& v = o[key];
    const std::string field = section.empty() ? key : section + "." + key;
    if (!v.is_number()) return fail(field, "expected a number");
    const double d = v.get<double>();
    // The range is tested on the double, before narrowing to float could round the value.
    if (!std::isfinite(d) || d < lo || d > hi)
      return fail(field, "must be between " + std::to_string(lo) + " and " + std::to_string(hi));
    out = static_cast<float>(d);
  }
  void integer(const json& o, const std::string& section, const char* key, int& out, int lo, int hi) {
    if (!o.contains(key)) return;
    const json& v = o[key];
    const std::string field = section.empty() ? key : section + "." + key;
    // A number written with a decimal point counts as a float in the parser, so 5.0 is refused
    // where 5 is accepted.
    if (!v.is_number_integer()) return fail(field, "expected a whole number");
    // (a whole number above the largest signed one would read as a negative one)
    const long long i = v.is_number_unsigned() && v.get<unsigned long long>() > static_cast<unsigned long long>(hi) ? hi + 1LL : v.get<long long>();
    // An unsigned value above hi arrives as hi + 1 and fails here: for gears, with a limit of 9,
    // 200 becomes 10. hi must not be negative, since the comparison above casts it to unsigned.
    if (i < lo || i > hi) return fail(field, "must be between " + std::to_string(lo) + " and " + std::to_string(hi));
    out = static_cast<int>(i);
  }
  void flag(const json& o, const std::string& section, const char* key, bool& out) {
    if (!o.contains(key)) return;
    if (!o[key].is_boolean()) return fail(section.empty() ? key : section + "." + key, "expected true or false");
    out = o[key].get<bool>();
  }
  void text(const json& o, const std::string& section, const char* key, std::string& out) {
    if (!o.contains(key)) return;
    if (!o[key].is_string()) return fail(section.empty() ? key : section + "." + key, "expected a string");
    out = o[key].get<std::string>();
  }
  // [r, g, b], [r, g, b, a] (0..1) or "#rrggbb" / "#rrggbbaa".
  void colour(const json& o, const std::string& section, const char* key, Vec4& out) {
    if (!o.contains(key)) return;
    const json& v = o[key];
    const std::string field = section + "." + key;
    if (v.is_string()) {
      const std::string s = v.get<std::string>();
      if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return fail(field, "expected \"#rrggbb\" or \"#rrggbbaa\"");
      // (a stream would also take a sign or a space: "#-1ffff" read as a huge channel)
      if (s.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
        return fail(field, "bad hex digits in '" + s + "'");
      // Channels collect in a local, so a failure part-way leaves out untouched. Starting at 1
      // makes a colour without alpha opaque, which is also what switches on a stripe or roof whose
      // default alpha is 0.
      Vec4 c(1.f);
      // Takes two digits per channel: 7 characters give three rounds, 9 give four. "#ff8000"
      // becomes 1, 128 / 255 = 0.502 and 0.
      for (size_t i = 0; i * 2 + 1 < s.size(); ++i) {
        unsigned x = 0;
        std::istringstream in(s.substr(1 + i * 2, 2));
        if (!(in >> std::hex >> x)) return fail(field, "bad hex digits in '" + s + "'");
        c[static_cast<int>(i)] = static_cast<float>(x) / 255.f;
      }
      out = c;
      return;
    }
    if (!v.is_array() || v.size() < 3 || v.size() > 4) return fail(field, "expected [r, g, b(, a)] or \"#rrggbb\"");
    Vec4 c(1.f);
    for (size_t i = 0; i < v.size(); ++i) {
      if (!v[i].is_number()) return fail(field, "colour parts must be numbers");
      // Unlike num(), an out-of-range part is clamped without a report, so 1.5 is stored as 1.
      c[static_cast<int>(i)] = std::clamp(v[i].get<float>(), 0.f, 1.f);
    }
    out = c;
  }
};

void readBuild(Reader& r, const json& b, VehicleBuild& out) {
  if (!b.is_object()) return r.fail("build", "expected an object");
  const std::string s = "build";
  // Any string is accepted here. buildBody() only compares for the styles it treats specially, so
  // an unknown one gets the plain shape.
  r.text(b, s, "style", out.style);
  r.num(b, s, "length", out.length, 2.f, 8.f);
  r.num(b, s, "width", out.width, 1.f, 3.f);
  r.num(b, s, "height", out.height, 0.8f, 3.5f);
  r.num(b, s, "clearance", out.clearance, 0.05f, 0.6f);
  r.num(b, s, "wheelRadius", out.wheelRadius, 0.2f, 0.7f);
  r.num(b, s, "wheelWidth", out.wheelWidth, 0.1f, 0.6f);
  r.num(b, s, "wheelbase", out.wheelbase, 1.5f, 6.f);
  r.num(b, s, "track", out.track, 1.f, 2.6f);
  r.num(b, s, "cabinLength", out.cabinLength, 0.15f, 0.9f);
  r.num(b, s, "cabinOffset", out.cabinOffset, -0.4f, 0.4f);
  r.num(b, s, "cabinHeight", out.cabinHeight, 0.15f, 0.8f);
  r.colour(b, s, "paint", out.paint);
  r.colour(b, s, "trim", out.trim);
  r.colour(b, s, "glass", out.glass);
  r.colour(b, s, "rim", out.rim);
  r.colour(b, s, "stripe", out.stripe);
  r.colour(b, s, "roof", out.roof);
  r.flag(b, s, "lightBar", out.lightBar);
  r.flag(b, s, "spoiler", out.spoiler);
  // Runs after both fields are settled, because either may be a default. A length of 2.8 given
  // alone meets the default wheelbase of 2.6, which is reported and cut to 2.4. The shortest
  // length, 2, still leaves 1.6.
  if (out.wheelbase > out.length - 0.4f) {
    r.fail("build.wheelbase", "longer than the body allows; shortened");
    out.wheelbase = out.length - 0.4f;
  }
}

void readTuning(Reader& r, const json& t, VehicleTuning& out) {
  if (!t.is_object()) return r.fail("tuning", "expected an object");
  const std::string s = "tuning";
  r.num(t, s, "mass", out.mass, 200.f, 10000.f);
  r.num(t, s, "power", out.power, 5.f, 2000.f);
  r.num(t, s, "maxForce", out.maxForce, 500.f, 60000.f);
  r.num(t, s, "topSpeed", out.topSpeed, 20.f, 500.f);
  r.integer(t, s, "gears", out.gears, 1, 9);
  r.num(t, s, "dragArea", out.dragArea, 0.05f, 5.f);
  r.num(t, s, "rollingResistance", out.rollingResistance, 0.f, 0.2f);
  r.num(t, s, "downforce", out.downforce, 0.f, 10.f);
  r.num(t, s, "brakeForce", out.brakeForce, 500.f, 100000.f);
  r.num(t, s, "maxSteer", out.maxSteer, 5.f, 60.f);
  r.num(t, s, "steerMargin", out.steerMargin, 0.5f, 5.f);
  r.num(t, s, "steerSpeed", out.steerSpeed, 10.f, 1000.f);
  r.num(t, s, "grip", out.grip, 0.2f, 10.f);
  r.num(t, s, "rearGrip", out.rearGrip, 0.3f, 2.f);
  r.num(t, s, "suspensionStiffness", out.suspensionStiffness, 5.f, 200.f);
  r.num(t, s, "suspensionRest", out.suspensionRest, 0.05f, 1.f);
  r.num(t, s, "suspensionTravel", out.suspensionTravel, 0.02f, 1.f);
  r.num(t, s, "dampingCompression", out.dampingCompression, 0.01f, 2.f);
  r.num(t, s, "dampingRelaxation", out.dampingRelaxation, 0.01f, 2.f);
  r.num(t, s, "rollInfluence", out.rollInfluence, 0.f, 1.f);
  r.num(t, s, "centerOfMassHeight", out.centerOfMassHeight, 0.f, 2.f);
  r.text(t, s, "drive", out.drive);
  // text() checks only the type, so the choice is checked here. A missing or non-string drive has
  // kept the default "rear" and passes without a further report.
  if (out.drive != "front" && out.drive != "rear" && out.drive != "all") {
    r.fail("tuning.drive", "must be \"front\", \"rear\" or \"all\"; using \"rear\"");
    out.drive = "rear";
  }
  // Both boost factors have 1 as their lower limit, so a table cannot make boosting weaker than
  // normal driving.
  r.num(t, s, "boostPower", out.boostPower, 1.f, 5.f);
  r.num(t, s, "boostTopSpeed", out.boostTopSpeed, 1.f, 3.f);
  r.num(t, s, "boostSeconds", out.boostSeconds, 0.f, 60.f);
  r.num(t, s, "reverseSpeed", out.reverseSpeed, 1.f, 100.f);
}

// Handing out the pointer by reference lets get() fill it and reload() empty it. As a
// function-local static it exists from the first call, whatever the order of static
// initialisation.
std::unique_ptr<VehicleTable>& cached() {
  static std::unique_ptr<VehicleTable> t;
  return t;
}

}  // namespace

// Problems with the file as a whole give an empty table plus an error line, not an exception for
// bad JSON. file_ is set first so that row() can name the file even then.
VehicleTable VehicleTable::load(const std::string& file, std::vector<std::string>& errors) {
  VehicleTable table;
  table.file_ = file;
  const os::FileText read = os::readRegularFile(file, 16u << 20);
  if (read.status != os::FileStatus::Ok) {
    errors.push_back(file + ": " + (read.status == os::FileStatus::Missing ? std::string("cannot be read") : read.why));
    return table;
  }
  json doc;
  try {
    doc = json::parse(read.text);
  } catch (const json::exception& e) {
    errors.push_back(file + ": not valid JSON: " + e.what());
    return table;
  }
  // The order of the tests matters: contains() guards the lookup, which on this non-const document
  // would otherwise insert a null member.
  if (!doc.is_object() || !doc.contains("vehicles") || !doc["vehicles"].is_array()) {
    errors.push_back(file + ": expected {\"vehicles\": [ ... ]}");
    return table;
  }
  int i = 0;
  for (const json& v : doc["vehicles"]) {
    VehicleRow row;
    Reader r{file, "vehicle " + std::to_string(i), errors};
    if (!v.is_object()) {
      errors.push_back(file + ": vehicle " + std::to_string(i) + ": expected an object");
    } else {
      // Read first so that later messages can carry the name. An error about the name itself shows
      // only the vehicle's number, and an unnamed entry appears as 'Vehicle'.
      r.text(v, "", "name", row.name);
      r.where += " ('" + row.name + "')";
      r.integer(v, "", "price", row.price, 0, 100000000);
      r.flag(v, "", "police", row.police);
      if (v.contains("stats")) {
        const json& s = v["stats"];
        if (!s.is_object()) {
          r.fail("stats", "expected an object");
        } else {
          r.num(s, "stats", "speed", row.stats.speed, 0.f, 1.f);
          r.num(s, "stats", "handling", row.stats.handling, 0.f, 1.f);
          r.num(s, "stats", "acceleration", row.stats.acceleration, 0.f, 1.f);
          r.num(s, "stats", "grip", row.stats.grip, 0.f, 1.f);
        }
      }
      if (v.contains("build")) readBuild(r, v["build"], row.build);
      if (v.contains("tuning")) readTuning(r, v["tuning"], row.tuning);
    }
    // A malformed entry still takes up a row, filled with defaults, so the positions after it
    // hold: if entry 2 is a string, entry 3 remains row 3.
    table.rows_.push_back(std::move(row));
    ++i;
  }
  return table;
}

// A failed load is kept too, as an empty table, and is not tried again until reload().
const VehicleTable& VehicleTable::get() {
  auto& t = cached();
  if (!t) {
    std::vector<std::string> errors;
    Engine* e = Engine::current();
    const std::string dir = e ? e->contentDir : std::string("content");
    t = std::make_unique<VehicleTable>(load(dir + "/vehicles.json", errors));
    // Without a current engine there is no log, so the error lines are dropped, while the table
    // read from the plain "content" folder stays cached.
    if (e)
      for (auto& line : errors) e->log().error(line);
  }
  return *t;
}

// Reads nothing itself; the next get() does.
void VehicleTable::reload() { cached().reset(); }

const VehicleRow& VehicleTable::row(int index) const {
  // Static, so the returned reference remains valid after the call and across reload().
  static const VehicleRow fallback;
  // The sign test must precede the cast, which would turn -1 into a huge index.
  if (index >= 0 && static_cast<size_t>(index) < rows_.size()) return rows_[static_cast<size_t>(index)];
  // Shared by all tables and indices: only the first bad index is logged. The flag is set only
  // once an engine is there to log it, so an earlier miss does not use up the message.
  static bool warned = false;
  if (!warned)
    if (Engine* e = Engine::current()) {
      warned = true;
      e->log().error(file_ + ": no vehicle " + std::to_string(index) + " (the table has " + std::to_string(rows_.size()) +
                     "); using a default vehicle");
    }
  return fallback;
}

}  // namespace patrol
