// The physics world's handles and its trigger zones, in this process on a bare engine: a
// handle whose body or collider has left (or whose world has gone) is refused, an entry whose
// body leaves before its turn is not delivered, and zones spread over the level are found by
// the broad phase exactly as a test of every zone would find them, in the same order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"

using namespace patrol;

namespace {

// Every trigger entry heard, as "listener<-other" in the order of delivery.
std::vector<std::string>& heard() {
  static std::vector<std::string> v;
  return v;
}

struct Listener : Component {
  void onTriggerEnter(Collider& other) override { heard().push_back(gameObject()->name() + "<-" + other.gameObject()->name()); }
};

// Switches another body off (or its object) when its own object hears an entry.
struct Spoiler : Component {
  Rigidbody* victim = nullptr;
  bool deactivate = false;
  void onTriggerEnter(Collider&) override {
    if (!victim) return;
    if (deactivate) {
      victim->gameObject()->setActive(false);
    } else {
      victim->setEnabled(false);
    }
    victim = nullptr;
  }
};

struct PhysicsHandles : ::testing::Test {
  Engine engine;
  PhysicsWorld* world = nullptr;
  void SetUp() override {
    engine.log().setEcho(false);
    world = &PhysicsWorld::install(engine);
    heard().clear();
  }
  void TearDown() override { PhysicsWorld::uninstall(engine); }
  void step() { engine.runFrame(1.0 / 60.0); }

  // A floating box body (no gravity) of `size` at `at`.
  Rigidbody* body(const std::string& name, Vec3 at, Vec3 size = Vec3(2.f)) {
    GameObject* o = engine.createObject(name);
    o->setPosition(at);
    o->addComponent<BoxCollider>()->size = size;
    auto* rb = o->addComponent<Rigidbody>();
    rb->useGravity = false;
    o->addComponent<Listener>();
    return rb;
  }
  // A static trigger box.
  GameObject* zone(const std::string& name, Vec3 at, Vec3 size, float yawDegrees = 0.f) {
    GameObject* o = engine.createObject(name);
    o->setPosition(at);
    o->setRotation(glm::angleAxis(glm::radians(yawDegrees), Vec3(0, 1, 0)));
    auto* box = o->addComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = size;
    o->addComponent<Listener>();
    return o;
  }
};

TEST_F(PhysicsHandles, StaleHandlesAreRefused) {
  Rigidbody* a = body("A", Vec3(0.f));
  step();
  const BodyHandle ha = a->handle();
  ASSERT_TRUE(world->contains(ha));
  EXPECT_EQ(world->body(ha), a);
  ASSERT_NE(world->existingRigidBody(ha), nullptr);
  const ColliderHandle hc = a->gameObject()->getComponent<BoxCollider>()->handle();
  EXPECT_EQ(world->ownerOf(hc), ha);

  // The body leaves: every copy of its handle is refused, the collider becomes static.
  a->setVelocity(Vec3(1.f, 2.f, 3.f));
  a->setEnabled(false);
  EXPECT_FALSE(world->contains(ha));
  EXPECT_EQ(world->body(ha), nullptr);
  EXPECT_EQ(world->rigidBody(ha), nullptr);
  EXPECT_EQ(world->existingRigidBody(ha), nullptr);
  EXPECT_EQ(world->raycastVehicle(ha, true), nullptr) << "nothing is made for a stale handle";
  EXPECT_EQ(a->velocity(), Vec3(1.f, 2.f, 3.f)) << "out of the world the body keeps its own values";

  // A new body takes the free slot with another generation: the old handle stays refused.
  Rigidbody* b = body("B", Vec3(10.f, 0.f, 0.f));
  const BodyHandle hb = b->handle();
  EXPECT_EQ(hb.index, ha.index) << "the slot is used again";
  EXPECT_NE(hb.generation, ha.generation);
  EXPECT_FALSE(world->contains(ha));
  EXPECT_EQ(world->body(hb), b);

  // Coming back is a new entry with a new handle.
  a->setEnabled(true);
  EXPECT_TRUE(world->contains(a->handle()));
  EXPECT_NE(a->handle(), ha);
  step();
  EXPECT_EQ(world->ownerOf(hc), a->handle()) << "the collider belongs to the body's new entry";

  // A handle of a world that has gone means nothing in the next one, even at the same index.
  const BodyHandle hbOld = b->handle();
  PhysicsWorld::uninstall(engine);
  world = &PhysicsWorld::install(engine);
  EXPECT_FALSE(world->contains(hbOld));
  EXPECT_TRUE(world->contains(b->handle())) << "the live components joined the new world";
  EXPECT_NE(b->handle(), hbOld);
  EXPECT_EQ(world->bodyCount(), 2u);
}

TEST(PhysicsSlotTable, EraseAndLookUpRefuseStaleAndEmptyHandles) {
  SlotTable<int, BodyTag> t;
  const BodyHandle a = t.insert(std::make_unique<int>(1));
  EXPECT_EQ(*t.get(a), 1);
  EXPECT_EQ(t.get(BodyHandle{}), nullptr);
  EXPECT_EQ(t.get(BodyHandle{a.index + 5, a.generation}), nullptr) << "an index past the table";
  EXPECT_TRUE(t.erase(a));
  EXPECT_FALSE(t.erase(a)) << "erasing twice";
  const BodyHandle b = t.insert(std::make_unique<int>(2));
  EXPECT_EQ(b.index, a.index);
  EXPECT_EQ(t.get(a), nullptr);
  EXPECT_EQ(*t.get(b), 2);
  EXPECT_EQ(t.size(), 1u);
}

// Two cars enter one zone in the same step; the first entry's handler takes the second car out
// of the world, by switching its body off (its collider stays on) or by deactivating its object.
TEST_F(PhysicsHandles, ABodyThatLeavesBeforeItsTurnHearsNothing) {
  struct Case {
    const char* what;
    bool deactivate;
  };
  for (const Case c : {Case{"body switched off", false}, Case{"object deactivated", true}}) {
    SCOPED_TRACE(c.what);
    engine.setScene(std::make_unique<Scene>(""));
    heard().clear();
    GameObject* gate = zone("Gate", Vec3(0.f), Vec3(10.f));
    Rigidbody* first = body("First", Vec3(-2.f, 0.f, 0.f));
    Rigidbody* second = body("Second", Vec3(2.f, 0.f, 0.f));
    auto* spoiler = gate->addComponent<Spoiler>();
    spoiler->victim = second;
    spoiler->deactivate = c.deactivate;
    step();
    EXPECT_EQ(heard(), (std::vector<std::string>{"First<-Gate", "Gate<-First"}));
    EXPECT_FALSE(world->contains(second->handle()));
    (void)first;
  }
}

// Zones over the level, some across cell borders, at negative places, turned, or larger than
// the broad phase keeps in cells; a car touches some of them. The entries are those of the
// exact box test, in the zones' order.
TEST_F(PhysicsHandles, TheBroadPhaseFindsEveryZoneTheBoxTestFinds) {
  Rigidbody* car = body("Car", Vec3(-64.f, 0.f, 32.f), Vec3(2.f, 1.f, 4.f));
  struct Z {
    const char* name;
    Vec3 at, size;
    float yaw;
    bool touches;
  };
  const Z zones[] = {
      {"Far", Vec3(300.f, 0.f, 300.f), Vec3(10.f), 0.f, false},
      {"AcrossBorder", Vec3(-65.f, 0.f, 33.f), Vec3(10.f, 2.f, 2.f), 0.f, true},  // over a cell border, like the car
      {"JustApart", Vec3(-64.f, 0.f, 34.6f), Vec3(2.f, 2.f, 1.f), 0.f, false},    // 0.1 m beyond the car's nose
      {"Touching", Vec3(-62.f, 0.f, 32.f), Vec3(2.f, 2.f, 2.f), 0.f, true},       // face to face
      {"Turned", Vec3(-61.8f, 0.f, 33.5f), Vec3(2.f, 2.f, 2.f), 45.f, true},      // a corner into the car's side
      {"Huge", Vec3(0.f), Vec3(2000.f, 50.f, 2000.f), 0.f, true},                 // too large for cells
      {"Above", Vec3(-64.f, 6.f, 32.f), Vec3(4.f), 0.f, false},                   // same cells, clear above
  };
  for (const Z& z : zones) zone(z.name, z.at, z.size, z.yaw);
  step();
  // Zone by zone: the car hears the zone, then the zone hears the car.
  std::vector<std::string> want;
  for (const Z& z : zones)
    if (z.touches) {
      want.push_back(std::string("Car<-") + z.name);
      want.push_back(std::string(z.name) + "<-Car");
    }
  EXPECT_EQ(heard(), want);

  // Driving on into the far zone: found there too (the zone's cells, not the car's start).
  heard().clear();
  car->gameObject()->setPosition(Vec3(300.f, 0.f, 300.f));
  step();
  EXPECT_EQ(heard(), (std::vector<std::string>{"Car<-Far", "Far<-Car"}));

  // A zone moved by hand is found where it is now.
  heard().clear();
  engine.find("Above")->setPosition(Vec3(300.f, 0.f, 302.f));
  step();
  EXPECT_EQ(heard(), (std::vector<std::string>{"Car<-Above", "Above<-Car"}));
}

}  // namespace
