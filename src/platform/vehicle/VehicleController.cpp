// The raycast car: wheels on Bullet's raycast vehicle, an engine with automatic gears and a
// boost, brakes, air drag and rolling resistance, steering that narrows with speed to what the
// tyres can hold, walls the car scrapes along, and a parking hold so a parked car stays put.
//
// Stages (game time): fixedUpdate reads the input (current vehicle only), turns the car along a
// wall it is scraping and sets the wheel forces for the coming physics step; update runs the
// sounds and the siren switch; lateUpdate turns and spins the wheel models.
//
// Walls. Every contact of a vehicle's body with something static whose face is steeper than
// about 50 degrees is a wall contact (barriers, the faces of blocks and decks). Bullet reports
// it and the contact is reshaped before the solver sees it: it pushes level (a wall never lifts
// the car onto itself), acts at the height of the body's centre of mass (it never tips the car
// onto two wheels), with little friction and no bounce. So a glancing hit takes off the speed
// into the wall and a little more, and the car scrapes on; then, while it touches, the car's
// nose is turned towards the wall's direction of travel, as fast as it moves along the wall, so
// it leaves parallel instead of being swung round to face the wall. Head-on nothing is left to
// move along the wall and the car stops.
#include "platform/vehicle/Vehicle.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/engine/SettingsStore.h"
#include "platform/vehicle/VehicleModel.h"
#include "platform/vehicle/VehicleSettings.h"
#include "platform/vehicle/VehicleTable.h"

namespace patrol {

namespace {

constexpr float kGravity = 9.81f;
constexpr float kAirDensity = 1.2f;  // kg/m^3

std::vector<Ref<VehicleController>>& enableOrder() {
  static std::vector<Ref<VehicleController>> v;
  return v;
}

// Top speed of a forward gear (m/s): the gears share the limiter speed unevenly, short low gears.
float gearTop(int g, int n, float limit) { return limit * std::pow(static_cast<float>(g) / static_cast<float>(n), 0.9f); }

float moveTowards(float v, float target, float step) {
  if (v < target) return std::min(target, v + step);
  return std::max(target, v - step);
}

// ---------------------------------------------------------------- walls

constexpr float kWallSteepness = 0.65f;  // a static face whose normal's height is below this is a wall
constexpr float kWallFriction = 0.15f;   // body against a wall (Bullet's default pair would be 0.72)
constexpr float kSeamCos = 0.8f;         // a wall contact further than ~37 degrees off the wall being scraped...
constexpr float kSeamDepth = 0.08f;      // ...and shallower than this (m) is a seam of the same wall
constexpr float kWallLever = 0.f;        // share of a wall contact's lever round the centre of mass kept
// Metres scraped along a wall that turn the nose 63% of the way to its line. Until the nose is
// along the wall the tyres slide sideways and scrub the speed along it away: at 2.5 m a bend's
// barrier taken at 45 degrees and 60 km/h left 12 to 20 km/h of it.
constexpr float kAlignLength = 1.5f;
constexpr float kAlignMaxRate = 3.f;     // rad/s: the wall turns the car no faster than this
constexpr float kAlignGrip = 20.f;       // 1/s: how quickly the yaw rate takes what the wall asks
// A nose pressed on a wall, on the throttle with the wheel turned: it slides off at kPivotRate
// (rad/s, full throttle and lock), taken at once (1/s). The tyres take back most of a gentler
// ask: at 1.4 rad/s taken at 8/s a car standing 75 degrees into a wall needed 1.3 to 2 s to leave it.
constexpr float kPivotRate = 3.f;
constexpr float kPivotGrip = 60.f;
constexpr float kWallMemory = 0.35f;     // s after the last touch that the wall still lines the car up

// The wall each vehicle's body touched in the last step (outward, level), for the seams below,
// by the body's slot in the physics world: a body that has left no longer matches its slot.
struct WallMemory {
  BodyHandle body;
  btVector3 normal;
};
std::vector<WallMemory>& wallMemory() {
  static std::vector<WallMemory> v;
  return v;
}
btVector3 lastWall(const btCollisionObject* body) {
  const BodyHandle h = PhysicsWorld::handleOf(*body);
  const std::vector<WallMemory>& v = wallMemory();
  return h && h.index < v.size() && v[h.index].body == h ? v[h.index].normal : btVector3(0, 0, 0);
}
void rememberWall(const btCollisionObject* body, const Vec3& n) {
  const BodyHandle h = PhysicsWorld::handleOf(*body);
  if (!h) return;
  std::vector<WallMemory>& v = wallMemory();
  if (h.index >= v.size()) v.resize(h.index + 1, WallMemory{BodyHandle{}, btVector3(0, 0, 0)});
  v[h.index] = {h, btVector3(n.x, n.y, n.z)};
}

// Bullet calls this for every contact point it adds or renews on a vehicle's body (the body
// carries CF_CUSTOM_MATERIAL_CALLBACK). Body A of the point is colObj0.
bool shapeWallContact(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int, const btCollisionObjectWrapper* w1, int, int) {
  const btCollisionObject* a = w0->getCollisionObject();
  const btCollisionObject* b = w1->getCollisionObject();
  const bool carIsA = (a->getCollisionFlags() & btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK) != 0;
  const btCollisionObject* car = carIsA ? a : b;
  const btCollisionObject* other = carIsA ? b : a;
  if (!(other->getCollisionFlags() & btCollisionObject::CF_STATIC_OBJECT) || other->hasContactResponse() == false) return false;
  // The normal points from B to A; outward is from the wall to the car.
  const btVector3 outward = carIsA ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
  if (std::abs(outward.y()) >= kWallSteepness) return false;
  btVector3 flat(outward.x(), 0, outward.z());
  if (flat.length2() < 1e-8f) return false;
  flat.normalize();
  // A barrier is built of blocks; where two meet, the corner of the car catches the edge of the
  // next block's end for a step or two, with a normal along the barrier that would stop the car
  // dead. While the car scrapes a wall, a shallow contact far off that wall's normal is the same
  // wall. (A second wall met at an angle presses deeper and is taken as it is.)
  const btVector3 known = lastWall(car);
  if (known.length2() > 0.5f && flat.dot(known) < kSeamCos && cp.getDistance() > -kSeamDepth) flat = known;
  cp.m_normalWorldOnB = carIsA ? flat : -flat;
  cp.m_combinedFriction = kWallFriction;
  cp.m_combinedRestitution = 0;
  // Both points moved to the height of the car's centre of mass (the body's origin), and most
  // of the way in towards it: a level push there has no lever to roll or pitch the car, and
  // only a little to swing it round (followWall turns it).
  const btVector3 com = car->getWorldTransform().getOrigin();
  const btVector3 at = carIsA ? cp.m_positionWorldOnA : cp.m_positionWorldOnB;
  btVector3 shift = (com - at) * (1.f - kWallLever);
  shift.setY(com.y() - at.y());
  shift -= flat * flat.dot(shift);  // along the wall's face only: the gap to the wall stays
  cp.m_positionWorldOnA += shift;
  cp.m_positionWorldOnB += shift;
  cp.m_localPointA = a->getWorldTransform().invXform(cp.m_positionWorldOnA);
  cp.m_localPointB = b->getWorldTransform().invXform(cp.m_positionWorldOnB);
  return true;
}

// The wall the body touches now, from the contacts of the last step: the mean of the outward
// normals of wall contacts closer than a few centimetres (level, unit length), or zero.
Vec3 touchedWall(btCollisionWorld& world, const btRigidBody* chassis) {
  btVector3 sum(0, 0, 0);
  btDispatcher* d = world.getDispatcher();
  for (int i = 0, n = d->getNumManifolds(); i < n; ++i) {
    const btPersistentManifold* m = d->getManifoldByIndexInternal(i);
    const bool carIsA = m->getBody0() == chassis;
    if (!carIsA && m->getBody1() != chassis) continue;
    for (int k = 0; k < m->getNumContacts(); ++k) {
      const btManifoldPoint& cp = m->getContactPoint(k);
      if (cp.getDistance() > 0.04f || cp.m_normalWorldOnB.y() != 0.f) continue;  // only reshaped (level) contacts
      sum += carIsA ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
    }
  }
  sum.setY(0);
  if (sum.length2() < 1e-6f) return Vec3(0.f);
  sum.normalize();
  return Vec3(sum.x(), 0.f, sum.z());
}

}  // namespace

// ---------------------------------------------------------------- the current vehicle

VehicleController* VehicleController::current() {
  auto& v = enableOrder();
  for (auto it = v.rbegin(); it != v.rend(); ++it)
    if (VehicleController* c = it->get(); c && c->isActiveAndEnabled()) return c;
  return nullptr;
}

bool VehicleController::soundAllowed() {
  const auto& allowed = vehicleSettings().soundAllowed;
  return allowed && allowed();
}

void VehicleController::recreateCurrentSounds() {
  if (VehicleController* c = current()) c->recreateSounds();
}

const VehicleRow& VehicleController::row() const { return VehicleTable::get().row(vehicleIndex); }

Rigidbody* VehicleController::body() const { return gameObject() ? gameObject()->getComponent<Rigidbody>() : nullptr; }

float VehicleController::speedKmh() const { return kinematic() ? 0.f : speedMs_ * 3.6f; }
int VehicleController::gear() const { return gear_; }
bool VehicleController::kinematic() const {
  Rigidbody* rb = body();
  return rb && rb->isKinematic;
}

// ---------------------------------------------------------------- building

void VehicleController::awake() { build(); }

void VehicleController::build() {
  GameObject* o = gameObject();
  const VehicleRow& r = row();
  const VehicleBuild& b = r.build;
  const VehicleTuning& t = r.tuning;

  VehicleModel* model = nullptr;
  for (auto& c : o->children())
    if (c->isAlive())
      if (auto* m = c->getComponent<VehicleModel>()) model = m;
  if (!model) {
    GameObject* m = Engine::get().createObject("Model", o);
    // Set the index before the model wakes: add the component to an inactive object.
    m->setActive(false);
    model = m->addComponent<VehicleModel>();
    model->index = vehicleIndex;
    m->setActive(true);
  } else if (builtIndex_ >= 0 && model->index != vehicleIndex) {
    model->index = vehicleIndex;
    model->rebuild();
  }

  Rigidbody* rb = body();
  if (!rb) rb = o->addComponent<Rigidbody>();
  rb->mass = t.mass;
  rb->centerOfMass = Vec3(0.f, t.centerOfMassHeight, 0.f);
  rb->drag = 0.f;
  rb->angularDrag = 0.05f;

  auto* box = o->getComponent<BoxCollider>();
  if (!box) box = o->addComponent<BoxCollider>();
  {
    const float bottom = b.clearance + 0.06f;
    box->size = Vec3(b.width * 0.96f, b.height - bottom, b.length * 0.97f);
    box->center = Vec3(0.f, bottom + (b.height - bottom) * 0.5f, 0.f);
    // The body's shape changed: have the world build it again.
    box->setEnabled(false);
    box->setEnabled(true);
  }
  builtIndex_ = vehicleIndex;
  configuredFor_ = nullptr;
  boostTank_ = t.boostSeconds;
}

void VehicleController::setVehicle(int index) {
  if (index < 0 || static_cast<size_t>(index) >= VehicleTable::get().size()) {
    Engine::get().log().warning("VehicleController.setVehicle: no vehicle " + std::to_string(index));
    return;
  }
  vehicleIndex = index;
  Rigidbody* rb = body();
  // Leave the world while the shape and mass change, come back at rest.
  if (rb) rb->setEnabled(false);
  build();
  if (rb) {
    rb->setEnabled(true);
    rb->syncFromObject();
  }
  gear_ = 1;
  speedMs_ = 0.f;
  steer_ = 0.f;
  recreateSounds();
}

// Adds the four wheels to the body's raycast vehicle (again after the body was re-made).
void VehicleController::configureWheels() {
  PhysicsWorld* w = PhysicsWorld::instance();
  Rigidbody* rb = body();
  if (!w || !rb) return;
  btRaycastVehicle* v = w->raycastVehicle(*rb, true);
  if (!v) return;
  if (v == configuredFor_ && v->getNumWheels() == 4) return;
  configuredFor_ = v;
  const VehicleRow& r = row();
  const VehicleBuild& b = r.build;
  const VehicleTuning& t = r.tuning;
  btRaycastVehicle::btVehicleTuning tune;
  tune.m_suspensionStiffness = t.suspensionStiffness;
  const float critical = 2.f * std::sqrt(t.suspensionStiffness);
  tune.m_suspensionCompression = t.dampingCompression * critical;
  tune.m_suspensionDamping = t.dampingRelaxation * critical;
  tune.m_maxSuspensionTravelCm = t.suspensionTravel * 100.f;
  tune.m_frictionSlip = t.grip;
  tune.m_maxSuspensionForce = t.mass * kGravity * 4.f;
  // At rest the wheel centres sit one radius above the object's origin.
  const float sag = kGravity / (4.f * t.suspensionStiffness);
  const float hardY = b.wheelRadius + t.suspensionRest - sag;
  const btVector3 down(0, -1, 0), axle(-1, 0, 0);
  btRigidBody* chassis = v->getRigidBody();
  chassis->setSleepingThresholds(0.3f, 0.3f);
  chassis->setCollisionFlags(chassis->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
  gContactAddedCallback = shapeWallContact;
  for (int i = 0; i < 4; ++i) {
    const float x = (i % 2 == 0 ? -1.f : 1.f) * wheelTrack(b) * 0.5f;
    const float z = (i < 2 ? 1.f : -1.f) * b.wheelbase * 0.5f;
    // Chassis space is centred on the body's centre of mass.
    const btVector3 at(x, hardY - t.centerOfMassHeight, z);
    btWheelInfo& wi = v->addWheel(at, down, axle, t.suspensionRest, b.wheelRadius, tune, i < 2);
    wi.m_rollInfluence = t.rollInfluence;
    if (i >= 2) wi.m_frictionSlip = t.grip * t.rearGrip;
  }
  v->resetSuspension();
}

// ---------------------------------------------------------------- driving

// Full lock at standstill is maxSteer. With speed it narrows to what the tyres can use: the
// lock whose path (wheelbase over the turn's radius) would ask steerMargin times the sideways
// grip the tyres have. So at any speed full lock is the tightest turn the car can hold, a little
// past it, instead of a wheel angle that ploughs the front and scrubs the speed away; and a tap
// of the wheel at speed is a quick lane change rather than a lurch.
float VehicleController::steeringLock() const {
  const VehicleTuning& t = row().tuning;
  const float v = std::abs(speedMs_);
  const float grip = t.grip * kGravity * t.steerMargin;
  const float held = std::atan(row().build.wheelbase * grip / std::max(v * v, 1e-3f)) * 180.f / kPi;
  return std::min(t.maxSteer, held);
}

VehicleController::Controls VehicleController::readInput() const {
  const Input& in = Engine::get().input();
  Controls c;
  c.steer = std::clamp(in.getAxis("Horizontal"), -1.f, 1.f);
  c.throttle = std::clamp(in.getAxis("Vertical"), -1.f, 1.f);
  c.brake = in.getAction("Brake") || in.getAxis("Brake") > 0.5f;
  c.boost = in.getAction("Boost") || in.getAxis("Boost") > 0.5f;
  return c;
}

bool VehicleController::driveAsked() const {
  Rigidbody* rb = body();
  if (!rb || rb->isKinematic || !isActiveAndEnabled()) return false;
  const Controls c = this == current() ? readInput() : external_;
  return std::abs(c.throttle) > 0.05f || c.brake || std::abs(c.steer) > 0.05f;
}

void VehicleController::fixedUpdate() {
  PhysicsWorld* w = PhysicsWorld::instance();
  Rigidbody* rb = body();
  if (!w || !rb) return;
  configureWheels();
  btRaycastVehicle* v = w->raycastVehicle(*rb, false);
  if (!v) return;
  const float dt = Engine::get().time().deltaTime;
  Controls c = rb->isKinematic ? Controls{} : this == current() ? readInput() : external_;
  if (!rb->isKinematic) followWall(c, dt);
  drive(c, dt);

  // Crashes: a hard knock plays the crunch and shakes the camera.
  const float dv = rb->takeImpact() / std::max(1.f, row().tuning.mass);
  crashCooldown_ = std::max(0.f, crashCooldown_ - dt);
  if (dv > 2.5f && crashCooldown_ <= 0.f && !rb->isKinematic) {
    crashCooldown_ = 0.5f;
    playEffect("CrunchSound");
    if (this == current()) ChaseCamera::shakeAll(std::clamp(dv / 10.f, 0.2f, 1.f));
  }
}

void VehicleController::drive(const Controls& c, float dt) {
  PhysicsWorld* w = PhysicsWorld::instance();
  Rigidbody* rb = body();
  btRaycastVehicle* v = w->raycastVehicle(*rb, false);
  btRigidBody* chassis = v->getRigidBody();
  const VehicleTuning& t = row().tuning;

  const btVector3 lv = chassis->getLinearVelocity();
  const Vec3 vel(lv.x(), lv.y(), lv.z());
  const Vec3 fwd = forwardOf(gameObject()->rotation());
  speedMs_ = glm::dot(vel, fwd);
  const float speed = std::abs(speedMs_);

  // Steering: the lock narrows with speed; the wheel turns at a limited rate, a little slower
  // at speed (steerSpeed at standstill, 60% of it from 150 km/h).
  const float lock = steeringLock();
  const float rate = t.steerSpeed / std::max(1.f, t.maxSteer) * (1.f - 0.4f * std::clamp(speed / (150.f / 3.6f), 0.f, 1.f));
  steer_ = moveTowards(steer_, c.steer, rate * dt);
  const float angle = steer_ * lock * kPi / 180.f;
  v->setSteeringValue(angle, 0);  // + turns towards +X (right)
  v->setSteeringValue(angle, 1);

  // Throttle, brakes and reverse.
  float engine = 0.f, brake = 0.f;
  const bool anyInput = std::abs(c.throttle) > 0.05f || c.brake || std::abs(c.steer) > 0.05f;
  if (c.throttle > 0.05f) {
    if (speedMs_ < -0.5f) brake = c.throttle;
    else engine = c.throttle;
    if (gear_ < 1) gear_ = 1;
  } else if (c.throttle < -0.05f) {
    if (speedMs_ > 0.5f) {
      brake = -c.throttle;
    } else {
      gear_ = -1;
      engine = c.throttle;  // negative: backwards
    }
  }
  if (c.brake) brake = 1.f, engine = 0.f;

  boosting_ = c.boost && engine > 0.f && boostTank_ > 0.f && gear_ > 0;
  if (boosting_) boostTank_ = std::max(0.f, boostTank_ - dt);
  else if (!c.boost) boostTank_ = std::min(t.boostSeconds, boostTank_ + dt / 3.f);
  if (boosting_ && !wasBoosting_) playEffect("BoostSound");
  wasBoosting_ = boosting_;

  shiftGears(speedMs_, dt);
  float force = 0.f;
  if (engine > 0.f) {
    const float power = t.power * 1000.f * (boosting_ ? t.boostPower : 1.f);
    const float limit = t.topSpeed / 3.6f * (boosting_ ? t.boostTopSpeed : 1.f);
    force = engine * std::min(t.maxForce * (boosting_ ? 1.15f : 1.f), power / std::max(speed, 3.f));
    force *= std::clamp((limit - speedMs_) / 1.5f, 0.f, 1.f);  // the limiter
    if (shiftTimer_ > 0.f) force *= 0.35f;
  } else if (engine < 0.f) {
    force = engine * t.maxForce * 0.5f * std::clamp((t.reverseSpeed / 3.6f + speedMs_) / 1.5f, 0.f, 1.f);
  }
  throttle_ = std::abs(engine);

  // Parked: no input and (nearly) still holds the car on its brakes, so it settles and sleeps.
  const bool hold = !anyInput && speed < 0.6f;
  if (anyInput) chassis->activate(true);

  const bool front = t.drive != "rear", rear = t.drive != "front";
  const int driven = (front ? 2 : 0) + (rear ? 2 : 0);
  const float brakeImpulse = (t.brakeForce * 0.25f) * brake * dt;
  const float holdImpulse = t.mass * 0.5f * dt;
  for (int i = 0; i < 4; ++i) {
    const bool isDriven = i < 2 ? front : rear;
    const float f = isDriven ? force / static_cast<float>(driven) : 0.f;
    v->applyEngineForce(brake > 0.f ? 0.f : f, i);
    // Front brakes take a little more of the braking, as on a real car.
    float bi = brakeImpulse * (i < 2 ? 1.2f : 0.8f);
    if (hold) bi = holdImpulse;
    // Off the throttle the drivetrain drags the car down gently.
    if (bi == 0.f && f == 0.f && speed > 0.5f) bi = t.mass * 0.25f * dt;
    v->setBrake(bi, i);
  }

  applyResistance(dt);

  // Tyre slip for the tyre sound: how far the wheels are from full grip.
  float skid = 1.f;
  for (int i = 0; i < v->getNumWheels(); ++i)
    if (v->getWheelInfo(i).m_raycastInfo.m_isInContact) skid = std::min(skid, v->getWheelInfo(i).m_skidInfo);
  tyreSlip_ = speed > 5.f ? std::clamp((1.f - skid) * 2.f, 0.f, 1.f) : 0.f;
}

// Scraping a wall: what is left of the speed into the wall goes, and the yaw rate is led
// towards turning the nose along the wall (the end of the car that leads: reversing along a
// wall lines the tail up), in proportion to how fast the car moves along it.
void VehicleController::followWall(const Controls& c, float dt) {
  PhysicsWorld* w = PhysicsWorld::instance();
  btRaycastVehicle* v = w->raycastVehicle(*body(), false);
  if (!v) return;
  btRigidBody* chassis = v->getRigidBody();
  const Vec3 touched = touchedWall(w->dynamics(), chassis);
  rememberWall(chassis, touched);
  touchingWall_ = touched != Vec3(0.f);
  if (touchingWall_) {
    wallNormal_ = touched;
    wallFor_ = kWallMemory;
  } else {
    wallFor_ = std::max(0.f, wallFor_ - dt);
    if (wallFor_ <= 0.f) return;
  }
  const Vec3 n = wallNormal_;
  const btVector3 lv = chassis->getLinearVelocity();
  Vec3 vel(lv.x(), lv.y(), lv.z());
  const float into = glm::dot(vel, n);
  if (touchingWall_ && into < 0.f) {
    vel -= n * into;
    chassis->setLinearVelocity(btVector3(vel.x, vel.y, vel.z));
  }
  Vec3 along(n.z, 0.f, -n.x);
  const float slide = std::abs(glm::dot(vel, along));
  Vec3 fwd = forwardOf(gameObject()->rotation());
  fwd.y = 0.f;
  if (glm::length(fwd) < 1e-3f) return;
  fwd = glm::normalize(fwd);
  const Vec3 line = glm::dot(fwd, along) >= 0.f ? along : -along;  // the leading end lines up
  const float off = std::atan2(line.z * fwd.x - line.x * fwd.z, glm::dot(line, fwd));  // + nose right of the line
  // The nose turns with the distance scraped: fast along the wall, quickly lined up; head-on,
  // nothing moves along it and the car stays as it stopped.
  const float want = std::clamp(-off * slide / kAlignLength, -kAlignMaxRate, kAlignMaxRate);
  const float k = 1.f - std::exp(-kAlignGrip * std::clamp(slide / 3.f, 0.f, 1.f) * (wallFor_ / kWallMemory) * dt);
  btVector3 av = chassis->getAngularVelocity();
  av.setY(av.y() + (want - av.y()) * k);
  // Nose against the wall, nearly still, on the throttle with the wheel turned: the nose slides
  // along the wall the way the wheel points, so the car drives off without reversing.
  const float facing = -glm::dot(fwd, n);
  if (touchingWall_ && facing > 0.35f && std::abs(speedMs_) < 4.f && c.throttle > 0.05f && std::abs(steer_) > 0.1f) {
    const float pivot = steer_ * kPivotRate * std::min(1.f, c.throttle);
    av.setY(av.y() + (pivot - av.y()) * (1.f - std::exp(-kPivotGrip * dt)));
  }
  chassis->setAngularVelocity(av);
}

void VehicleController::shiftGears(float speedMs, float dt) {
  const VehicleTuning& t = row().tuning;
  shiftTimer_ = std::max(0.f, shiftTimer_ - dt);
  const int n = std::max(1, t.gears);
  const float limit = t.topSpeed / 3.6f;
  if (gear_ > 0) {
    const int before = gear_;
    if (gear_ < n && speedMs > gearTop(gear_, n, limit) * 0.96f) ++gear_;
    else if (gear_ > 1 && speedMs < gearTop(gear_ - 1, n, limit) * 0.7f) --gear_;
    if (gear_ != before) {
      shiftTimer_ = 0.12f;
      playEffect("GearSound");
    }
  }
  const float top = gear_ > 0 ? gearTop(gear_, n, limit) : t.reverseSpeed / 3.6f;
  float target = 0.18f + 0.82f * std::clamp(std::abs(speedMs) / std::max(1.f, top), 0.f, 1.f);
  target = std::max(target, 0.18f + 0.3f * throttle_ * (std::abs(speedMs) < 2.f ? 1.f : 0.f));
  rpm_ = moveTowards(rpm_, std::min(target, 1.f), 4.f * dt);
}

// Air drag, rolling resistance and downforce (Bullet's vehicle has none of them).
void VehicleController::applyResistance(float) {
  Rigidbody* rb = body();
  const VehicleTuning& t = row().tuning;
  const Vec3 v = rb->velocity();
  const float speed = glm::length(v);
  if (speed < 0.3f) return;  // nothing to resist: let a parked car sleep
  Vec3 f = -0.5f * kAirDensity * t.dragArea * speed * v;
  const Vec3 flat(v.x, 0.f, v.z);
  if (glm::length(flat) > 0.3f) f -= glm::normalize(flat) * (t.rollingResistance * t.mass * kGravity);
  f += upOf(gameObject()->rotation()) * (-t.downforce * speed * speed);
  rb->addForce(f);
}

// ---------------------------------------------------------------- frame work

void VehicleController::onEnable() {
  auto& v = enableOrder();
  std::erase_if(v, [&](const Ref<VehicleController>& r) { return !r || r.get() == this; });
  v.push_back(Ref<VehicleController>(this));
  recreateSounds();
}

void VehicleController::onDisable() {
  auto& v = enableOrder();
  std::erase_if(v, [&](const Ref<VehicleController>& r) { return !r || r.get() == this; });
}

void VehicleController::onDestroy() { onDisable(); }

void VehicleController::update() {
  const Input& in = Engine::get().input();
  if (this == current() && row().police && (in.getKeyDown("h") || in.getKeyDown("gamepad y"))) sirenOn = !sirenOn;
  updateSounds();
}

void VehicleController::lateUpdate() { placeWheels(); }

// Wheel models follow Bullet's wheels: suspension travel, steering and spin.
void VehicleController::placeWheels() {
  PhysicsWorld* w = PhysicsWorld::instance();
  Rigidbody* rb = body();
  if (!w || !rb) return;
  btRaycastVehicle* v = w->raycastVehicle(*rb, false);
  if (!v || v->getNumWheels() != 4) return;
  VehicleModel* model = nullptr;
  for (auto& c : gameObject()->children())
    if (c->isAlive() && c->activeSelf())
      if (auto* m = c->getComponent<VehicleModel>()) model = m;
  if (!model) return;
  const Vec3 com = rb->centerOfMass;
  for (int i = 0; i < 4; ++i) {
    GameObject* pivot = model->wheel(i);
    if (!pivot) continue;
    const btWheelInfo& wi = v->getWheelInfo(i);
    const btVector3& cs = wi.m_chassisConnectionPointCS;
    const float len = wi.m_raycastInfo.m_suspensionLength;
    pivot->setLocalPosition(Vec3(cs.x(), cs.y() - len, cs.z()) + com);
    const float yaw = wi.m_steering * 180.f / kPi;
    const float spin = std::fmod(wi.m_rotation, 2.f * kPi) * 180.f / kPi;
    pivot->setLocalRotation(quatFromEuler(Vec3(0, yaw, 0)) * quatFromEuler(Vec3(spin, 0, 0)));
  }
}

}  // namespace patrol

using namespace patrol;

PATROL_COMPONENT(VehicleController) {
  t.field("vehicleIndex", &VehicleController::vehicleIndex);
  t.field("minEnginePitch", &VehicleController::minEnginePitch);
  t.field("maxEnginePitch", &VehicleController::maxEnginePitch);
  t.field("minEngineVolume", &VehicleController::minEngineVolume);
  t.field("maxEngineVolume", &VehicleController::maxEngineVolume);
  t.field("sirenOn", &VehicleController::sirenOn);
  t.op("setVehicle", &VehicleController::setVehicle);
  t.op("RecreateSounds", &VehicleController::RecreateSounds);
}
