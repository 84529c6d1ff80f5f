// Wheel rays on static triangle meshes, in this process on a bare engine: each wheel's hit is
// the one a plain ray test of the whole world finds, to the bit, over bumpy ground crossed by
// a ramp (two meshes under one wheel), a wheel driven along in small steps and one jumping
// about; and once the ground has been made anew or has gone, the wheels find it as it is now.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/MeshSource.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"

using namespace patrol;

namespace {

// Ground from a height function: a square of `cells` x `cells` quads of `cell` metres.
struct Ground : Component, MeshSource {
  std::vector<Vec3> tris;
  std::uint64_t version = newMeshVersion();
  const std::vector<Vec3>& triangles() const override { return tris; }
  std::uint64_t meshVersion() const override { return version; }

  template <class Height>
  void grid(float x0, float z0, int cells, float cell, Height h) {
    auto at = [&](int i, int k) {
      const float x = x0 + i * cell, z = z0 + k * cell;
      return Vec3(x, h(x, z), z);
    };
    for (int i = 0; i < cells; ++i)
      for (int k = 0; k < cells; ++k) {
        const Vec3 a = at(i, k), b = at(i, k + 1), c = at(i + 1, k + 1), d = at(i + 1, k);
        tris.insert(tris.end(), {a, b, c, a, c, d});
      }
  }
};

struct WheelRays : ::testing::Test {
  Engine engine;
  PhysicsWorld* world = nullptr;
  Rigidbody* car = nullptr;
  btRaycastVehicle* vehicle = nullptr;
  static constexpr float kRest = 0.6f, kRadius = 0.35f;

  void SetUp() override {
    engine.log().setEcho(false);
    world = &PhysicsWorld::install(engine);
  }
  void TearDown() override { PhysicsWorld::uninstall(engine); }
  // A few frames, so that the world has taken at least one fixed step.
  void step() {
    for (int i = 0; i < 3; ++i) engine.runFrame(1.0 / 60.0);
  }

  GameObject* ground(const std::string& name, Ground*& g) {
    GameObject* o = engine.createObject(name);
    g = o->addComponent<Ground>();
    o->addComponent<MeshCollider>();
    return o;
  }
  void makeCar() {
    GameObject* o = engine.createObject("Car");
    o->setPosition(Vec3(0.f, 20.f, 0.f));
    o->addComponent<BoxCollider>()->size = Vec3(1.6f, 0.5f, 3.f);
    car = o->addComponent<Rigidbody>();
    car->useGravity = false;
    step();
    vehicle = world->raycastVehicle(*car, true);
    ASSERT_NE(vehicle, nullptr);
    btRaycastVehicle::btVehicleTuning tuning;
    for (const auto& [x, z] : {std::pair{-0.8f, 1.3f}, {0.8f, 1.3f}, {-0.8f, -1.3f}, {0.8f, -1.3f}})
      vehicle->addWheel(btVector3(x, -0.3f, z), btVector3(0, -1, 0), btVector3(-1, 0, 0), kRest, kRadius, tuning, z > 0);
  }
  void placeCar(float x, float y, float z, float yaw, float tilt) {
    btTransform t;
    t.setIdentity();
    t.setOrigin(btVector3(x, y, z));
    t.setRotation(btQuaternion(btVector3(0, 1, 0), yaw) * btQuaternion(btVector3(1, 0, 0), tilt));
    world->rigidBody(*car)->setWorldTransform(t);
  }

  struct Tally {
    int hits = 0, misses = 0;
  };
  // Every wheel's ray through the vehicle, against a plain ray test of the world that skips
  // only the chassis.
  void compareWheels(Tally& tally, const std::string& where) {
    const btCollisionObject* chassis = world->rigidBody(*car);
    for (int i = 0; i < vehicle->getNumWheels(); ++i) {
      btWheelInfo& w = vehicle->getWheelInfo(i);
      vehicle->rayCast(w);
      const btVector3 from = w.m_raycastInfo.m_hardPointWS;
      const btVector3 to = from + w.m_raycastInfo.m_wheelDirectionWS * (kRest + kRadius);
      struct Plain : btCollisionWorld::ClosestRayResultCallback {
        Plain(const btVector3& a, const btVector3& b, const btCollisionObject* self) : ClosestRayResultCallback(a, b), self_(self) {}
        bool needsCollision(btBroadphaseProxy* p) const override {
          return p->m_clientObject != self_ && ClosestRayResultCallback::needsCollision(p);
        }
        const btCollisionObject* self_;
      } plain(from, to, chassis);
      world->dynamics().rayTest(from, to, plain);
      const std::string what = where + ", wheel " + std::to_string(i);
      ASSERT_EQ(w.m_raycastInfo.m_isInContact, plain.hasHit()) << what;
      if (!plain.hasHit()) {
        ++tally.misses;
        continue;
      }
      ++tally.hits;
      const btVector3 n = plain.m_hitNormalWorld.normalized();
      for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(w.m_raycastInfo.m_contactPointWS[k], plain.m_hitPointWorld[k]) << what << ", point axis " << k;
        ASSERT_EQ(w.m_raycastInfo.m_contactNormalWS[k], n[k]) << what << ", normal axis " << k;
      }
    }
  }
};

float bumps(float x, float z) {
  const std::uint32_t h = static_cast<std::uint32_t>(std::lround(x * 7.f) * 73856093 ^ std::lround(z * 7.f) * 19349663);
  return 0.4f * std::sin(0.37f * x) + 0.3f * std::cos(0.51f * z) + 0.05f * static_cast<float>(h % 100) / 100.f;
}

}  // namespace

TEST_F(WheelRays, EveryHitIsThePlainRayTestsToTheBitAndFollowsTheGround) {
  Ground* g = nullptr;
  GameObject* floor = ground("Floor", g);
  g->grid(-40.f, -40.f, 40, 2.f, bumps);
  Ground* r = nullptr;
  ground("Ramp", r);
  r->grid(-10.f, -10.f, 10, 2.f, [](float x, float) { return 0.1f + 0.04f * (x + 10.f); });
  makeCar();
  step();  // builds the static meshes

  Tally tally;
  // Driven along: small steps over the floor and across the ramp's edges, rolling and pitching.
  for (int s = 0; s < 600; ++s) {
    const float t = s * 0.1f;
    const float x = -30.f + t, z = 6.f * std::sin(t * 0.2f);
    placeCar(x, bumps(x, z) + 0.9f + 0.25f * std::sin(t), z, 0.3f * std::sin(t * 0.1f), 0.08f * std::cos(t * 0.7f));
    compareWheels(tally, "driven, step " + std::to_string(s));
  }
  // Jumping about: every ray far from the last, some in the air, some off the ground's edge.
  for (int s = 0; s < 300; ++s) {
    const float x = std::fmod(s * 17.3f, 90.f) - 45.f, z = std::fmod(s * 29.1f, 90.f) - 45.f;
    placeCar(x, bumps(x, z) + 0.5f + std::fmod(s * 0.37f, 1.2f), z, s * 0.9f, 0.f);
    compareWheels(tally, "jumping, " + std::to_string(s));
  }
  EXPECT_GT(tally.hits, 2500);
  EXPECT_GT(tally.misses, 100);

  // The floor is made again a metre lower (new triangles, a new collision object perhaps
  // where the old one was): the wheels meet it there, not where it was.
  placeCar(-30.f, bumps(-30.f, 0.f) + 0.2f, 0.f, 0.f, 0.f);
  compareWheels(tally, "before the change");
  ASSERT_TRUE(vehicle->getWheelInfo(0).m_raycastInfo.m_isInContact);
  g->tris.clear();
  g->grid(-40.f, -40.f, 40, 2.f, [](float x, float z) { return bumps(x, z) - 1.f; });
  g->version = newMeshVersion();
  step();
  const int before = tally.hits;
  for (int s = 0; s < 20; ++s) {
    const float x = -30.f + s * 0.05f;
    placeCar(x, bumps(x, 0.f) - 0.3f, 0.f, 0.f, 0.f);
    compareWheels(tally, "lowered, " + std::to_string(s));
  }
  EXPECT_EQ(tally.hits - before, 80) << "the lowered floor is under every wheel";

  // The floor goes: nothing under the wheels there.
  floor->setActive(false);
  step();
  const int misses = tally.misses;
  placeCar(-30.f, bumps(-30.f, 0.f) - 0.3f, 0.f, 0.f, 0.f);
  compareWheels(tally, "gone");
  EXPECT_EQ(tally.misses - misses, 4);
}
