#include "gameplay/GhostCar.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "gameplay/GamePlayManager.h"
#include "gameplay/LevelClock.h"
#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "platform/host/Host.h"
#include "platform/os/DataFile.h"
#include "platform/render/Scene3D.h"
#include "platform/engine/SettingsStore.h"
#include "platform/vehicle/VehicleModel.h"
#include "state/Facts.h"
#include "state/Handover.h"
#include "state/Keys.h"
#include "state/LevelTimes.h"

namespace patrol {

static_assert(std::endian::native == std::endian::little, "ghost files are written in the machine's byte order");

namespace ghostfile {

namespace {

constexpr char kMagic[4] = {'P', 'G', 'S', 'T'};
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kHeader = 4 + 7 * 4;       // magic and seven u32
constexpr std::size_t kSample = 7 * 4;           // position and rotation, float32
// At this limit a file is 32 + 36000 * 28 + 4 = 1008036 bytes, well under the 4 MiB that load
// agrees to read. The recording stops at the same number, so what it saves can be decoded again.
constexpr std::uint32_t kMaxSamples = 36000;     // an hour at ten a second
constexpr std::uint32_t kMaxVehicle = 255;  // the scene's own vehicle list is checked on load

std::uint32_t fnv1a(const char* p, std::size_t n) {
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < n; ++i) {
    // The cast keeps bytes from 0x80 up from being sign-extended, which would flip the high bits
    // of the hash where char is signed.
    h ^= static_cast<unsigned char>(p[i]);
    h *= 16777619u;
  }
  return h;
}

void putU32(std::string& s, std::uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }
void putF32(std::string& s, float v) { s.append(reinterpret_cast<const char*>(&v), 4); }
// Copies the bytes out because an offset into the string need not be aligned for the type. There
// is no bounds check: decode has to prove the size first.
std::uint32_t getU32(const std::string& s, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}
float getF32(const std::string& s, std::size_t at) {
  float v;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}

}  // namespace

std::string path(const std::string& dataDir, int mode, int level) {
  return dataDir + "/ghost_mode" + std::to_string(mode) + "_level" + std::to_string(level) + ".bin";
}

// Needs a rotation for every position, since the position count drives the loop over both.
std::string encode(const GhostRun& run) {
  std::string s(kMagic, 4);
  putU32(s, kVersion);
  putU32(s, static_cast<std::uint32_t>(run.mode));
  putU32(s, static_cast<std::uint32_t>(run.level));
  putU32(s, static_cast<std::uint32_t>(run.vehicle));
  putU32(s, static_cast<std::uint32_t>(run.timeMs));
  putU32(s, static_cast<std::uint32_t>(run.stepsPerSample));
  putU32(s, static_cast<std::uint32_t>(run.positions.size()));
  for (size_t i = 0; i < run.positions.size(); ++i) {
    const Vec3& p = run.positions[i];
    const Quat& q = run.rotations[i];
    for (float v : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) putF32(s, v);
  }
  // The hash is taken before its own four bytes are appended, so it covers exactly what decode
  // hashes: everything but the last four bytes.
  putU32(s, fnv1a(s.data(), s.size()));
  return s;
}

// Each refusal sets the reason and yields false through the comma operator. The header checks
// leave the output alone, but a bad sample leaves it partly filled, so the caller must discard it
// on false.
bool decode(const std::string& b, int mode, int level, GhostRun& out, std::string& why) {
  // Must come first: with at least 36 bytes, the header reads stay in bounds and size minus 4
  // cannot wrap around.
  if (b.size() < kHeader + 4) return why = "it is too short to be a ghost", false;
  if (std::memcmp(b.data(), kMagic, 4) != 0) return why = "it is not a ghost file", false;
  if (getU32(b, b.size() - 4) != fnv1a(b.data(), b.size() - 4)) return why = "its checksum does not match", false;
  if (getU32(b, 4) != kVersion) return why = "it is of version " + std::to_string(getU32(b, 4)), false;
  if (getU32(b, 8) != static_cast<std::uint32_t>(mode) || getU32(b, 12) != static_cast<std::uint32_t>(level))
    return why = "it belongs to another level", false;
  const std::uint32_t vehicle = getU32(b, 16), timeMs = getU32(b, 20), every = getU32(b, 24), count = getU32(b, 28);
  if (vehicle > kMaxVehicle) return why = "its vehicle " + std::to_string(vehicle) + " does not exist", false;
  // The replay divides by this number, so zero must not get through.
  if (every < 1 || every > 60) return why = "its sample rate is out of range", false;
  // Two samples are the least that update can interpolate between.
  if (count < 2 || count > kMaxSamples || timeMs > INT32_MAX) return why = "its length is out of range", false;
  // An exact match keeps the sample loop inside the buffer: 100 samples need 32 + 2800 + 4 = 2836
  // bytes.
  if (b.size() != kHeader + std::size_t{count} * kSample + 4) return why = "its size does not match its samples", false;
  out = GhostRun{};
  out.mode = mode;
  out.level = level;
  out.vehicle = static_cast<int>(vehicle);
  out.timeMs = static_cast<std::int32_t>(timeMs);
  out.stepsPerSample = static_cast<int>(every);
  out.positions.reserve(count);
  out.rotations.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    float v[7];
    for (int k = 0; k < 7; ++k) {
      v[k] = getF32(b, kHeader + i * kSample + static_cast<std::size_t>(k) * 4);
      if (!std::isfinite(v[k]) || std::fabs(v[k]) > 1e6f) return why = "sample " + std::to_string(i) + " is not a pose", false;
    }
    out.positions.emplace_back(v[0], v[1], v[2]);
    const Quat q(v[6], v[3], v[4], v[5]);  // glm: w first
    const float len = glm::length(q);
    // Small rounding errors in the length are accepted and normalized away below; a quaternion
    // near zero has no usable direction and is refused.
    if (len < 0.5f || len > 1.5f) return why = "sample " + std::to_string(i) + " is not a pose", false;
    out.rotations.push_back(q / len);
  }
  return true;
}

}  // namespace ghostfile

namespace {

// Fills both outputs even when it returns false; without a manager the level is 0.
bool levelKnown(int& mode, int& level) {
  GamePlayManager* gm = GamePlayManager::instance.get();
  mode = LevelSelectionStatics::modeValue;
  level = gm ? gm->currentLevel : 0;
  return gm && facts::isMode(mode) && facts::isLevel(level);
}

// Every part of the model see-through, in its own colours, with no shadow.
void makeTranslucent(GameObject* o, float alpha) {
  if (auto* mr = o->getComponent<MeshRenderer>()) {
    mr->color.w = alpha;
    mr->castShadow = false;
  }
  for (auto& c : o->children()) makeTranslucent(c.get(), alpha);
}

// The size of a car on screen: the radius of the sphere round it, metres.
constexpr float kCarRadius = 2.4f;

}  // namespace

void GhostCar::awake() { instance.reset(this); }

void GhostCar::onDestroy() {
  // Clears the shared reference only while it still points here, so a successor that has already
  // registered keeps its place.
  if (instance.get() == this) instance.reset();
  if (GameObject* g = ghost_.get()) Engine::get().destroy(g);
}

void GhostCar::start() {
  int mode, level;
  // Leaving early keeps recording_.mode at 0, which fixedUpdate takes as the sign not to record.
  if (!levelKnown(mode, level)) return;
  recording_.mode = mode;
  recording_.level = level;
  if (Engine::get().store().getInt(keys::GhostCar) != 1) load(mode, level);
}

void GhostCar::load(int mode, int level) {
  const std::string dir = Engine::get().dataDir;
  if (dir.empty()) return;
  const std::string file = ghostfile::path(dir, mode, level);
  const os::FileText f = os::readRegularFile(file, 4u << 20);
  if (f.status == os::FileStatus::Missing) return;  // no best run yet
  std::string why = f.why;
  if (f.status == os::FileStatus::Ok && ghostfile::decode(f.text, mode, level, replay_, why)) {
    const GamePlayManager* gm = GamePlayManager::instance.get();
    // A run that ended between the record's commit and its ghost's leaves the ghost of an
    // earlier best time: only the ghost of the best time saved is replayed.
    const std::int32_t best = Engine::get().store().getInt(keys::BestTimeMs(mode, level));
    if (replay_.timeMs != best || !gm || replay_.vehicle >= static_cast<int>(gm->_cars.size())) {
      why = replay_.timeMs != best ? "its time " + levelrecord::formatTime(replay_.timeMs) + " is not the best time saved (" +
                                         (best > 0 ? levelrecord::formatTime(best) : std::string("none")) + ")"
                                   : "its vehicle " + std::to_string(replay_.vehicle) + " is not in the garage";
      replay_ = GhostRun{};
      Engine::get().log().warning("ghost " + file.substr(file.find_last_of('/') + 1) + " refused: " + why +
                                  "; the level is driven without a ghost");
      return;
    }
    GameObject* g = Engine::get().createObject("Ghost");
    g->setActive(false);
    auto* model = g->addComponent<VehicleModel>();
    model->index = replay_.vehicle;
    g->setPosition(replay_.positions.front());
    g->setRotation(replay_.rotations.front());
    g->setActive(true);
    makeTranslucent(g, alpha);
    ghost_.reset(g);
    return;
  }
  replay_ = GhostRun{};
  Engine::get().log().warning("ghost " + file.substr(file.find_last_of('/') + 1) + " refused: " + why +
                              "; the level is driven without a ghost");
}

// After the level clock's step (it sits before this component): sample k holds the pose at the
// start of the clock's step k * stepsPerSample + 1, that is k * stepsPerSample steps into the run.
void GhostCar::fixedUpdate() {
  LevelClock* clock = LevelClock::instance.get();
  GamePlayManager* gm = GamePlayManager::instance.get();
  if (!clock || !gm || !clock->started() || clock->stopped() || recording_.mode == 0) return;
  const std::int64_t step = steps_++;
  if (step % recording_.stepsPerSample != 0) return;
  if (recording_.positions.size() >= 36000) return;
  if (GameObject* car = gm->drivenCar()) {
    recording_.positions.push_back(car->position());
    recording_.rotations.push_back(car->rotation());
    recording_.vehicle = gm->carIndex;
  }
}

void GhostCar::update() {
  GameObject* g = ghost_.get();
  if (!g || replay_.positions.size() < 2) return;
  const Time& t = Engine::get().time();
  // Samples since the start, with the part of a step the renderer is between.
  // (It waits on its start until the level clock starts.)
  const LevelClock* clock = LevelClock::instance.get();
  const double part = clock && clock->started() && !clock->stopped() ? t.interpolation : 0.0;
  const double at = (static_cast<double>(steps_) + part) / replay_.stepsPerSample;
  const size_t last = replay_.positions.size() - 1;
  const size_t i = std::min(static_cast<size_t>(std::max(0.0, at)), last - 1);
  const float u = clamp01(static_cast<float>(at - static_cast<double>(i)));
  g->setPosition(lerpClamped(replay_.positions[i], replay_.positions[i + 1], u));
  g->setRotation(nlerpClamped(replay_.rotations[i], replay_.rotations[i + 1], u));
  fade(g);
}

// Out of the way of the view: gone within fadeNear metres of the camera (in full from fadeFar),
// and gone while, nearer the camera than the driven vehicle, it covers most of it on screen
// (the angle between the two seen from the camera against the sum of their sizes there). The
// alpha follows in about a tenth of a second of real time, so it never flickers.
void GhostCar::fade(GameObject* g) {
  const GamePlayManager* gm = GamePlayManager::instance.get();
  GameObject* cam = gm ? gm->_camera.get() : nullptr;
  GameObject* car = gm ? gm->drivenCar() : nullptr;
  float want = alpha;
  if (cam) {
    const Vec3 eye = cam->position();
    const Vec3 toGhost = g->position() + Vec3(0.f, 0.7f, 0.f) - eye;
    const float dg = glm::length(toGhost);
    want *= clamp01((dg - fadeNear) / std::max(0.1f, fadeFar - fadeNear));
    if (car && dg > 1e-3f) {
      const Vec3 toCar = car->position() + Vec3(0.f, 0.7f, 0.f) - eye;
      const float dc = glm::length(toCar);
      if (dc > 1e-3f && dg < dc + kCarRadius) {
        const float apart = std::acos(std::clamp(glm::dot(toGhost / dg, toCar / dc), -1.f, 1.f));
        const float sizes = std::atan(kCarRadius / std::max(dg, kCarRadius)) + std::atan(kCarRadius / std::max(dc, kCarRadius));
        want *= clamp01((apart / sizes - 0.5f) / 0.5f);  // clear at half overlapping, gone when centred
      }
    }
  }
  const float dt = Engine::get().time().unscaledDeltaTime;
  shown_ = shown_ < 0.f ? want : shown_ + (want - shown_) * clamp01(12.f * dt);
  if (shown_ < 0.01f) shown_ = want < 0.01f ? 0.f : shown_;
  const float a = shown_;
  const bool visible = a > 0.005f;
  std::vector<GameObject*> todo{g};
  while (!todo.empty()) {
    GameObject* o = todo.back();
    todo.pop_back();
    if (auto* mr = o->getComponent<MeshRenderer>()) {
      mr->color.w = a;
      if (mr->enabled() != visible) mr->setEnabled(visible);
    }
    for (auto& c : o->children()) todo.push_back(c.get());
  }
}

void GhostCar::saveBest(int mode, int level, std::int32_t timeMs) {
  const std::string dir = Engine::get().dataDir;
  if (dir.empty() || recording_.positions.size() < 2) return;
  recording_.mode = mode;
  recording_.level = level;
  recording_.timeMs = timeMs;
  const std::string file = ghostfile::path(dir, mode, level);
  // Written once the best time it belongs to is on disk, and tried again while the disk is
  // full or read-only; given up when a later run beats it first.
  const std::string bestKey = keys::BestTimeMs(mode, level);
  auto when = [bestKey, timeMs] {
    Engine* e = Engine::current();
    if (!e || e->store().getInt(bestKey) != timeMs) return os::WriteWhen::Never;
    return e->store().notSavingReason().empty() ? os::WriteWhen::Now : os::WriteWhen::Later;
  };
  std::string why;
  if (!os::replaceOrKeep(file, ghostfile::encode(recording_), why, when) && os::isKept(file))
    Engine::get().log().warning("ghost " + file.substr(file.find_last_of('/') + 1) + " not saved yet: " + why +
                                "; it is tried again");
}

// Automation: dump member "ghost": the replayed ghost of the level being played (null when
// none), with its pose, its run's time and vehicle, and the samples recorded in this run.
PATROL_HOST_INIT(ghost) {
  Host::get().addDumpMember("ghost", []() -> nlohmann::json {
    GhostCar* g = GhostCar::instance.get();
    if (!g) return nullptr;
    nlohmann::json j;
    j["recorded"] = g->recordedSamples();
    GameObject* o = g->ghost();
    if (!o) {
      j["replay"] = nullptr;
      return j;
    }
    const Vec3 p = o->position();
    j["replay"] = {{"position", {p.x, p.y, p.z}}, {"timeMs", g->replayTimeMs()}, {"vehicle", g->replayVehicle()},
                   {"alpha", g->shownAlpha()}};
    if (GameObject* model = o->findChild("Body"))
      if (auto* mr = model->getComponent<MeshRenderer>()) j["replay"]["bodyColor"] = {mr->color.x, mr->color.y, mr->color.z};
    return j;
  });
}

}  // namespace patrol

using namespace patrol;

PATROL_COMPONENT(GhostCar) {
  t.field("alpha", &GhostCar::alpha);
  t.field("fadeNear", &GhostCar::fadeNear);
  t.field("fadeFar", &GhostCar::fadeFar);
}
