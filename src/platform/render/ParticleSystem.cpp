/*
 * Simulates particle effects and hooks them into the engine's per-frame advance. Enabling a system
 * fills its unset fields from a preset, queues its burst, puts it on the live list and attaches
 * the shared stage. The stage then calls simulate with the frame's time and emitter pose; simulate
 * spawns through emit, moves the particles and drops the expired ones. Bursts are queued rather
 * than spawned at once because the emitter's pose is known only in simulate.
 */
#include "platform/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "platform/render/DrawList.h"

namespace patrol {

namespace {
// Stepped once for each system that applies its preset, so systems get different streams, and the
// same ones again if they start in the same order.
std::uint32_t g_seed = 0x2545f491u;

// The systems that are enabled and active, in the order they became so. Each removes itself
// when disabled or freed, so the list never holds a dead one.
std::vector<ParticleSystem*>& live() {
  static std::vector<ParticleSystem*> v;
  return v;
}

// The particles' part of the engine's advance stage: every frame, drawn or not, each live
// system moves by the frame's game time from where its object is drawn this frame (weather:
// from the main camera's eye).
class ParticleStage final : public EngineSystem {
 public:
  void advance() override {
    Engine* e = Engine::current();
    if (!e || live().empty()) return;
    // A suspended engine passes zero time: particles freeze, but simulate still runs and releases
    // queued bursts.
    const float dt = e->suspended() ? 0.f : e->time().deltaTime;
    const float alpha = e->time().interpolation;
    bool eyeKnown = false;
    Vec3 eye(0.f);
    for (size_t i = 0; i < live().size(); ++i) {
      ParticleSystem* p = live()[i];
      GameObject* o = p->gameObject();
      if (!o || !p->isAlive() || !o->isAlive() || !p->isActiveAndEnabled()) continue;
      const Mat4 world = renderWorld(*o, alpha);
      // The camera's eye is looked up at most once a frame, and not at all if no system follows
      // it.
      if (p->followsCamera() && !eyeKnown) {
        eye = mainCameraEye(alpha);
        eyeKnown = true;
      }
      const Vec3 origin = p->followsCamera() ? eye : Vec3(world[3]);
      p->simulate(dt, origin, glm::normalize(glm::quat_cast(glm::mat3(world))));
    }
  }
};
ParticleStage g_stage;

void attachStage() {
  Engine* e = Engine::current();
  // Runs on each enable, so the check keeps the stage from being added twice, which would move
  // particles at double speed. An engine that lacks the stage gets it here.
  if (e && std::find(e->systems().begin(), e->systems().end(), &g_stage) == e->systems().end()) e->addSystem(&g_stage);
}

// emit picks from this table with a remainder of 5, so the number of colours and that 5 must
// change together.
const Vec4 kConfetti[] = {{0.98f, 0.78f, 0.16f, 1.f}, {0.16f, 0.52f, 0.98f, 1.f}, {0.95f, 0.25f, 0.3f, 1.f},
                          {0.3f, 0.85f, 0.45f, 1.f},  {1.f, 1.f, 1.f, 1.f}};
}  // namespace

float ParticleSystem::random01() {
  // xorshift32: the particles have their own stream, so drawing them never moves the
  // game's random sequence.
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The top 24 bits over 2^24 fit a float exactly, so the result can be 0 but stays below 1.
  return static_cast<float>(rng_ >> 8) / 16777216.f;
}

void ParticleSystem::applyPreset() {
  // awake, onEnable, Play and simulate all call this, and the first to arrive does the work.
  // Changing preset afterwards has no effect.
  if (presetApplied_) return;
  presetApplied_ = true;
  // The low bit is forced on because xorshift started from zero would return zero for ever.
  rng_ = (g_seed = g_seed * 1664525u + 1013904223u) | 1u;
  struct P {
    const char* name;
    Shape shape;
    float rate;
    int burst;
    float life, speed, size;
    Vec3 area;
    int follow;
    Vec3 gravity;
    float drag;
  };
  static const P presets[] = {
      {"rain", Shape::Streak, 1400.f, 0, 1.1f, 22.f, 0.035f, {44.f, 2.f, 44.f}, 1, {0.f, 0.f, 0.f}, 0.f},
      {"snow", Shape::Flake, 450.f, 0, 7.f, 1.6f, 0.09f, {40.f, 2.f, 40.f}, 1, {0.f, 0.f, 0.f}, 0.f},
      {"sparks", Shape::Spark, 0.f, 70, 0.7f, 9.f, 0.07f, {0.3f, 0.3f, 0.3f}, 0, {0.f, -9.8f, 0.f}, 0.6f},
      {"confetti", Shape::Paper, 0.f, 180, 3.6f, 9.f, 0.16f, {1.f, 0.3f, 1.f}, 0, {0.f, -3.f, 0.f}, 1.6f},
  };
  const P* p = &presets[2];
  for (const P& c : presets)
    if (preset == c.name) p = &c;
  if (p == &presets[2] && preset != "sparks")
    Engine::get().log().error("object '" + (gameObject() ? gameObject()->path() : std::string()) + "': ParticleSystem.preset: unknown preset '" +
                              preset + "' (known: rain, snow, sparks, confetti); using sparks");
  shape_ = p->shape;
  // A negative value means unset, so an explicit 0 is kept: rate 0 turns off continuous emission
  // even for rain.
  if (rate < 0.f) rate = p->rate;
  if (burst < 0) burst = p->burst;
  if (lifetime < 0.f) lifetime = p->life;
  if (speed < 0.f) speed = p->speed;
  if (size < 0.f) size = p->size;
  // One negative component replaces the whole box: (5, -1, 5) with sparks becomes (0.3, 0.3, 0.3).
  if (area.x < 0.f || area.y < 0.f || area.z < 0.f) area = p->area;
  if (followCamera < 0) followCamera = p->follow;
  gravity_ = p->gravity;
  drag_ = p->drag;
}

void ParticleSystem::awake() { applyPreset(); }

void ParticleSystem::onEnable() {
  applyPreset();
  pendingBurst_ += std::max(0, burst);
  // A second entry would have the stage simulate this system twice a frame.
  if (std::find(live().begin(), live().end(), this) == live().end()) live().push_back(this);
  attachStage();
}

// Particles already in flight are kept, so they carry on from where they stopped when the system
// is enabled again.
void ParticleSystem::onDisable() { std::erase(live(), this); }

ParticleSystem::~ParticleSystem() { std::erase(live(), this); }

void ParticleSystem::Play() {
  applyPreset();
  emitting = true;
  // At least one particle is queued, even when burst is 0.
  pendingBurst_ += std::max(1, burst);
}

void ParticleSystem::Stop() { emitting = false; }

void ParticleSystem::emit(int n, const Vec3& origin, const Quat& rot) {
  // A scene may ask for anything; memory and draw time stay bounded.
  const int cap = std::clamp(maxParticles, 0, 20000);
  // What does not fit is dropped, not held back: with a cap of 3000 and 2950 alive, a burst of 180
  // adds 50.
  const int room = std::max(0, cap - static_cast<int>(particles_.size()));
  n = std::min(n, room);
  for (int i = 0; i < n; ++i) {
    Particle p;
    // Draws one at a time, last axis first: the order a constructor's arguments are worked out
    // in is the compiler's, so three draws in one call would fall differently in another build.
    Vec3 jitter;
    // Centred on the origin, so an area of 44 spreads particles 22 to either side.
    jitter.z = (random01() - 0.5f) * area.z;
    jitter.y = (random01() - 0.5f) * area.y;
    jitter.x = (random01() - 0.5f) * area.x;
    // Lives run from 0.75 to 1.25 times the set value, so a burst does not vanish all at once;
    // simulate's prewarming relies on that upper bound.
    p.life = lifetime * (0.75f + 0.5f * random01());
    p.size = size * (0.7f + 0.6f * random01());
    p.phase = random01() * 6.2831853f;
    p.spin = (random01() - 0.5f) * 14.f;
    p.color = color;
    switch (shape_) {
      case Shape::Streak:
        // Rain starts above the eye and falls past it: at 22 a second for 1.1 seconds it covers
        // about 24, ending some 8 below.
        p.position = origin + Vec3(jitter.x, 16.f + jitter.y, jitter.z);
        p.velocity = Vec3(1.5f, -speed * (0.85f + 0.3f * random01()), 0.6f);
        p.color *= Vec4(0.72f, 0.78f, 0.9f, 0.45f);
        break;
      case Shape::Flake:
        p.position = origin + Vec3(jitter.x, 12.f + jitter.y, jitter.z);
        // The x speed here is a placeholder; simulate replaces it with the sway before the flake
        // first moves.
        p.velocity = Vec3(0.3f, -speed * (0.7f + 0.6f * random01()), 0.f);
        p.color *= Vec4(1.f, 1.f, 1.f, 0.9f);
        break;
      case Shape::Spark: {
        p.position = origin + jitter;
        Vec3 d;
        d.z = random01() - 0.5f;
        // At least 0.1, so sparks start upwards and the vector has a length to normalise.
        d.y = random01() * 0.9f + 0.1f;
        d.x = random01() - 0.5f;
        p.velocity = glm::normalize(d) * speed * (0.4f + 0.8f * random01());
        p.color *= Vec4(1.f, 0.55f + 0.3f * random01(), 0.15f, 1.f);
        break;
      }
      case Shape::Paper: {
        // Paper follows the object's rotation, both in where it starts and in which way it is
        // thrown; the other shapes ignore rot.
        p.position = origin + rot * jitter;
        Vec3 d(0.f, 1.f, 0.f);
        d.z = (random01() - 0.5f) * 0.9f;
        d.x = (random01() - 0.5f) * 0.9f;
        p.velocity = rot * (glm::normalize(d) * speed * (0.6f + 0.6f * random01()));
        p.color *= kConfetti[static_cast<int>(random01() * 5.f) % 5];
        break;
      }
    }
    particles_.push_back(p);
  }
}

void ParticleSystem::simulate(float dt, const Vec3& origin, const Quat& rot) {
  applyPreset();
  // Comes before the check on dt, so a burst appears even in a frame with no game time.
  if (pendingBurst_ > 0) {
    emit(pendingBurst_, origin, rot);
    pendingBurst_ = 0;
  }
  if (!prewarmed_ && emitting && rate > 0.f) {
    // Weather is already falling when the scene appears.
    prewarmed_ = true;
    // Runs 45 steps of a thirtieth of a lifetime, 1.5 lifetimes in total. The longest life is
    // 1.25, so the count has settled by then. The flag is set first, or these nested calls would
    // start the prewarming again without end.
    for (int i = 0; i < 45; ++i) simulate(lifetime / 30.f, origin, rot);
  }
  if (dt <= 0.f) return;
  if (emitting && rate > 0.f) {
    // The fraction is carried over so that the rate holds at any frame rate: 450 a second at 60
    // frames is 7.5 a frame, emitted as 7 and 8 in turn.
    emitCarry_ += rate * dt;
    const int n = static_cast<int>(emitCarry_);
    emitCarry_ -= static_cast<float>(n);
    emit(n, origin, rot);
  }
  // An exponential gives the same damping for one long step as for two half steps; a drag of 0
  // gives a factor of 1.
  const float damp = std::exp(-drag_ * dt);
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity = (p.velocity + gravity_ * dt) * damp;
    // Snow has its sideways speed set outright, whereas paper is pushed by a changing force that
    // adds to its throw. The random phase keeps neighbours from swaying together.
    if (shape_ == Shape::Flake) p.velocity.x = 0.6f * std::sin(p.age * 1.3f + p.phase);
    if (shape_ == Shape::Paper) p.velocity.x += 1.2f * std::sin(p.age * 3.f + p.phase) * dt;
    p.position += p.velocity * dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
}

PATROL_COMPONENT(ParticleSystem) {
  t.field("preset", &ParticleSystem::preset);
  t.field("rate", &ParticleSystem::rate);
  t.field("burst", &ParticleSystem::burst);
  t.field("lifetime", &ParticleSystem::lifetime);
  t.field("speed", &ParticleSystem::speed);
  t.field("size", &ParticleSystem::size);
  t.field("area", &ParticleSystem::area);
  t.field("color", &ParticleSystem::color);
  t.field("emitting", &ParticleSystem::emitting);
  t.field("followCamera", &ParticleSystem::followCamera);
  t.field("maxParticles", &ParticleSystem::maxParticles);
  t.op("Play", &ParticleSystem::Play);
  t.op("Stop", &ParticleSystem::Stop);
}

}  // namespace patrol
