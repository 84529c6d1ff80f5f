#pragma once
// Simple particles: weather around the camera and bursts of effects, simulated on the CPU
// in game time by the engine's advance stage every frame, drawn or not (headless too), at
// the poses the frame is drawn with; the renderer only draws them.
//
// Presets (`preset`):
//   "rain"      streaks falling fast in a box around the main camera, continuous
//   "snow"      soft flakes drifting down around the main camera, continuous
//   "sparks"    a burst of glowing orange sparks thrown out and falling (crashes)
//   "confetti"  a burst of fluttering paper in five colours (the finish)
// A burst preset bursts each time the object is enabled and on Play(). Fields left at -1
// take the preset's value; `color` tints the preset's colours.
//
//   { "type": "ParticleSystem", "preset": "confetti", "burst": 200 }
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace patrol {

struct Particle {
  Vec3 position{0.f}, velocity{0.f};
  Vec4 color{1.f};
  float age = 0.f, life = 1.f, size = 0.1f, spin = 0.f, phase = 0.f;
};

class ParticleSystem : public Component {
 public:
  std::string preset = "sparks";
  float rate = -1.f;       // particles a second while emitting (game time)
  int burst = -1;          // particles at once on enable and Play()
  float lifetime = -1.f;   // seconds
  float speed = -1.f;      // metres a second
  float size = -1.f;       // metres
  Vec3 area{-1.f, -1.f, -1.f};  // emitter box, metres (weather: around the camera)
  Vec4 color{1.f, 1.f, 1.f, 1.f};
  bool emitting = true;    // continuous emission on
  int followCamera = -1;   // 1: the emitter box follows the main camera (weather)
  int maxParticles = 3000;

  ~ParticleSystem() override;
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void Play();  // a burst now
  void Stop();  // stop emitting; live particles run out

  // --- renderer side
  enum class Shape { Streak, Flake, Spark, Paper };
  Shape shape() const { return shape_; }
  bool additive() const { return shape_ == Shape::Spark; }
  // Advances by dt game seconds. origin: the emitter (object) position, or the camera's for
  // weather (the advance stage passes which).
  void simulate(float dt, const Vec3& origin, const Quat& rotation);
  bool followsCamera() const { return followCamera == 1; }
  const std::vector<Particle>& particles() const { return particles_; }

 private:
  void applyPreset();
  void emit(int n, const Vec3& origin, const Quat& rotation);
  float random01();
  std::vector<Particle> particles_;
  Shape shape_ = Shape::Spark;
  Vec3 gravity_{0.f, -9.8f, 0.f};
  float drag_ = 0.f, emitCarry_ = 0.f;
  int pendingBurst_ = 0;
  std::uint32_t rng_ = 0x9e3779b9u;
  bool presetApplied_ = false, prewarmed_ = false;
};

}  // namespace patrol
