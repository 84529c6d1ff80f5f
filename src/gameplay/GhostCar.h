#pragma once
// The ghost of the best run: every level run records the driven vehicle's pose ten times a
// second of game time (the physics is deterministic, so the poses are the whole run); when the
// run sets the level's best time, the recording is kept in the data folder, one small file per
// level. The next time the level is driven, that run is replayed beside the player as a
// translucent copy of the vehicle it was driven with, in that vehicle's own colours, on the
// level clock's time, passing through everything. It never blocks the view: it fades out as
// it nears the camera and while it covers the driven vehicle on screen. The "GhostCar" setting (0 on, also when missing; 1 off) hides it; the
// recording goes on either way.
//
// The file (ghost_mode<m>_level<n>.bin), little-endian:
//   "PGST", version (u32, 1), mode, level, vehicle index, time in ms, physics steps per sample,
//   sample count (u32 each), then per sample position x y z and rotation x y z w (float32),
//   then an FNV-1a checksum (u32) of everything before it.
// It is written to a temporary file and renamed over the old one, so a crash leaves the old
// ghost or the new one, never half of one. A file that is damaged in any way (short, long,
// another version or level, a bad checksum, numbers that are not finite) is refused with one
// log line and the level is driven without a ghost.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace patrol {

struct GhostRun {
  int mode = 0, level = 0, vehicle = 0;
  std::int32_t timeMs = 0;
  int stepsPerSample = 6;
  std::vector<Vec3> positions;
  std::vector<Quat> rotations;
};

namespace ghostfile {
std::string path(const std::string& dataDir, int mode, int level);
std::string encode(const GhostRun& run);
// The run in `bytes`, or false with the reason.
bool decode(const std::string& bytes, int mode, int level, GhostRun& out, std::string& why);
}  // namespace ghostfile

class GhostCar : public Component {
 public:
  static inline Ref<GhostCar> instance;
  float alpha = 0.4f;  // how solid the ghost looks
  float fadeNear = 4.f, fadeFar = 9.f;  // metres from the camera: gone at fadeNear, in full from fadeFar

  void awake() override;
  void start() override;
  void onDestroy() override;
  // Fixed step, after the level clock's: one sample every stepsPerSample steps while it runs.
  void fixedUpdate() override;
  // Per frame: the ghost at the clock's time.
  void update() override;

  // Keeps this run as the level's ghost (the level clock found a new best time).
  void saveBest(int mode, int level, std::int32_t timeMs);
  // The replayed ghost's object, or null (none saved, refused, or switched off).
  GameObject* ghost() const { return ghost_.get(); }
  size_t recordedSamples() const { return recording_.positions.size(); }
  std::int32_t replayTimeMs() const { return replay_.timeMs; }
  int replayVehicle() const { return replay_.vehicle; }
  float shownAlpha() const { return shown_; }  // the ghost's alpha this frame (0: out of the way)

 private:
  void load(int mode, int level);
  GhostRun recording_;
  GhostRun replay_;
  Ref<GameObject> ghost_;
  std::int64_t steps_ = 0;
  bool started_ = false;
  float shown_ = -1.f;
  void fade(GameObject* g);
};

}  // namespace patrol
