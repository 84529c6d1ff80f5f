#include "gameplay/CourseParts.h"

#include <algorithm>

#include "gameplay/Course.h"
#include "gameplay/CourseLook.h"
#include "platform/content/Registry.h"
#include "platform/engine/Collider.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/Physics.h"
#include "platform/render/Scene3D.h"
#include "platform/vehicle/Vehicle.h"
#include "state/Handover.h"

namespace patrol {

Course* courseOfRoot(GameObject* root) {
  if (!root) return nullptr;
  GameObject* road = root->findChild("Road");
  return road ? road->getComponent<Course>() : nullptr;
}

// ------------------------------------------------------------------ traffic

void CourseTraffic::awake() {
  Course* c = courseOfRoot(gameObject()->parent());
  if (!c || !c->valid()) {
    Engine::get().log().error("course traffic '" + gameObject()->path() + "': no course beside it; it stays put");
    return;
  }
  course_.reset(c);
  if (s1 < s0) std::swap(s0, s1);
  s_ = s0;
  dir_ = 1;
  // A solid body a little inside the crash zone, part of the kinematic body: a car that runs
  // into it hits it as well as failing the level.
  GameObject* solid = Engine::get().createObject("Solid", gameObject());
  auto* box = solid->addComponent<BoxCollider>();
  box->center = Vec3(0.f, 0.78f, 0.f);
  box->size = Vec3(1.9f, 1.45f, 4.4f);
  if (!Engine::get().headless) {
    courseLook::MeshBuilder body;
    courseLook::car(body, body, Vec3(0.f), Quat(1, 0, 0, 0), model);
    GameObject* o = Engine::get().createObject("Body", gameObject());
    auto* r = o->addComponent<MeshRenderer>();
    r->setMesh(body.data);
  }
  place();
}

void CourseTraffic::place() {
  Course* c = course_.get();
  if (!c) return;
  gameObject()->setPosition(c->worldAt(s_, lat));
  gameObject()->setRotation(courseLook::yawQuat(c->yawAt(s_) + (dir_ > 0 ? 0.f : 180.f)));
}

void CourseTraffic::fixedUpdate() {
  if (!course_) return;
  s_ += static_cast<float>(dir_) * speed * Engine::get().time().deltaTime;
  if (s_ >= s1) {
    s_ = s1;
    dir_ = -1;
  } else if (s_ <= s0) {
    s_ = s0;
    dir_ = 1;
  }
  place();
}

// ------------------------------------------------------------------ slow-motion views

namespace {
bool isVehicle(GameObject* o) {
  for (; o; o = o->parent())
    if (o->getComponent<VehicleController>()) return true;
  return false;
}
}  // namespace

void CourseCameraZone::onTriggerEnter(Collider& other) {
  if (!isVehicle(other.gameObject())) return;
  GameObject* root = gameObject()->parent();
  if (!root) return;
  if (GameObject* cine = root->findChild("CameraCine")) {
    cine->setPosition(cinePosition);
    cine->setRotation(quatFromEuler(cineRotation));
  }
  if (GameObject* back = root->findChild("CameraCineStart")) {
    back->setPosition(cineStartPosition);
    back->setRotation(quatFromEuler(cineStartRotation));
  }
  // The side of the road the authored view stands on is the side the camera travels on.
  const Vec3 right = gameObject()->rotation() * Vec3(1.f, 0.f, 0.f);
  side_ = glm::dot(cinePosition - gameObject()->position(), right) < 0.f ? -1.f : 1.f;
  tracking_ = true;
  // A later zone of the course takes the poses over.
  for (size_t i = 0; i < root->children().size(); ++i)
    if (auto* z = root->children()[i]->getComponent<CourseCameraZone>(); z && z != this) z->tracking_ = false;
  // At once, so the very first frame of the move glides toward the vehicle, not to the far
  // authored view.
  follow();
}

// The view travels beside the vehicle: travelOut metres out to the zone's side, 2.5 m up and
// travelAhead metres ahead, turned on the vehicle's middle. From the chase camera's place
// behind the vehicle the glide there passes no nearer than about 6 m, so the vehicle stays in
// the picture all the way; the return pose is the chase camera's own place, where the chase
// camera takes over.
void CourseCameraZone::update() {
  if (!tracking_) return;
  if (!CompleteFailStatics::lerpBoolf && !CompleteFailStatics::lerpBoolfinish && !CompleteFailStatics::resetlerpBoolf) {
    tracking_ = false;  // the move is over (or never began)
    return;
  }
  handBackBeforeTheLanding();
  follow();
}

// A jump's view goes back to the chase camera while the car is still over the gap (a fifth of
// the way across), so the chase camera is behind it, settled, when it lands, whatever its
// speed: on the move's own clock it came back as the car came down onto the deck.
void CourseCameraZone::handBackBeforeTheLanding() {
  if (!CompleteFailStatics::lerpBoolf || gameObject()->tag() != "lerpcamtrue") return;
  VehicleController* vc = VehicleController::current();
  Course* course = courseOfRoot(gameObject()->parent());
  if (!vc || !course || !course->valid()) return;
  const float zoneS = course->project(gameObject()->position());
  const CourseFeature* jump = nullptr;
  for (const CourseFeature& f : course->features)
    if (f.kind == "jump" && f.s0 > zoneS && (!jump || f.s0 < jump->s0)) jump = &f;
  if (!jump) return;
  if (course->project(vc->gameObject()->position(), zoneS) < jump->s0 + 0.2f * (jump->s1 - jump->s0)) return;
  CompleteFailStatics::lerpBoolf = false;  // as the move's own end does (CompleteFail::enableCamCode)
  CompleteFailStatics::resetlerpBoolf = true;
}

void CourseCameraZone::follow() {
  VehicleController* vc = VehicleController::current();
  GameObject* car = vc ? vc->gameObject() : nullptr;
  GameObject* root = gameObject()->parent();
  if (!car || !root) return;
  // The way the vehicle goes (its heading when it barely moves, or spins in the air).
  Vec3 ahead = car->rotation() * Vec3(0.f, 0.f, 1.f);
  Vec3 lead(0.f);
  if (auto* rb = car->getComponent<Rigidbody>()) {
    const Vec3 v = rb->velocity();
    if (glm::length(Vec3(v.x, 0.f, v.z)) > 2.f) ahead = v;
    // The camera closes on its target at 10/s: aiming a tenth of a second ahead keeps up.
    lead = v * 0.1f;
  }
  ahead.y = 0.f;
  ahead = glm::length(ahead) > 1e-3f ? glm::normalize(ahead) : Vec3(0.f, 0.f, 1.f);
  const Vec3 right(ahead.z, 0.f, -ahead.x);
  const Vec3 body = car->position() + lead + Vec3(0.f, 0.7f, 0.f);
  if (GameObject* cine = root->findChild("CameraCine")) {
    const Vec3 at = car->position() + lead + right * (travelOut * side_) + ahead * travelAhead + Vec3(0.f, 2.5f, 0.f);
    cine->setPosition(at);
    cine->setRotation(lookRotation(body - at));
  }
  if (GameObject* back = root->findChild("CameraCineStart")) {
    const Vec3 from = car->position() + lead - ahead * 7.5f + Vec3(0.f, 3.2f, 0.f);
    back->setPosition(from);
    back->setRotation(lookRotation(car->position() + lead + ahead * 5.f + Vec3(0.f, 1.f, 0.f) - from));
  }
}

// ------------------------------------------------------------------ weather dressing

void CourseDressing::awake() {
  Course* c = courseOfRoot(gameObject()->parent());
  if (!c || !c->valid()) return;
  courseLook::Dice dice(static_cast<std::uint32_t>(c->mode * 1000 + c->level));
  courseLook::MeshBuilder tagged, plain;
  const float edge = c->width * 0.5f + 0.8f;
  const float len = c->length();
  // Headless runs draw nothing: the objects are made all the same (the gameplay controller
  // counts the tagged ones), without their meshes.
  const bool drawn = !Engine::get().headless;
  if (drawn && style == "storm") {
    // dark wet rocks beyond the barriers and puddles along the kerbs
    for (float s = 6.f; s < len; s += 11.f) {
      const int side = dice.unit() < 0.5f ? -1 : 1;
      const Vec3 p = c->worldAt(s, side * (edge + dice.range(2.5f, 9.f)));
      const float r = dice.range(0.8f, 2.2f);
      tagged.add("sphere", Vec3(p.x, -0.3f + r * 0.25f, p.z), courseLook::yawQuat(dice.range(0.f, 360.f)), Vec3(r * 1.4f, r * 0.7f, r),
                 Vec4(0.3f, 0.3f, 0.32f, 1));
      if (c->roadAt(s) && dice.unit() < 0.5f) {
        const Vec3 q = c->worldAt(s + 4.f, side * (c->width * 0.5f - 1.2f), 0.025f);
        // One draw a statement (the length first): a call's arguments are worked out in the
        // compiler's own order, and every build must lay the course out alike.
        const float length = dice.range(2.f, 4.f), width = dice.range(1.2f, 2.2f);
        plain.add("cylinder", q, courseLook::yawQuat(c->yawAt(s)), Vec3(width, 0.02f, length), Vec4(0.16f, 0.2f, 0.26f, 1));
      }
    }
  } else if (drawn && style == "snow") {
    // banks of snow along both barriers
    for (float s = 2.f; s < len; s += 7.f) {
      if (!c->roadAt(s)) continue;
      for (int side : {-1, 1}) {
        // banked up against the barriers, standing a little above them
        const Vec3 p = c->worldAt(s, side * (edge + 1.9f));
        const float height = dice.range(1.9f, 2.6f), across = dice.range(2.2f, 3.2f);  // one draw a statement
        tagged.add("sphere", p + Vec3(0, 0.25f, 0), courseLook::yawQuat(c->yawAt(s)), Vec3(across, height, 8.5f),
                   Vec4(0.95f, 0.97f, 1.f, 1));
      }
    }
  }
  auto emit = [&](const char* name, courseLook::MeshBuilder& mb, bool tag) {
    GameObject* o = Engine::get().createObject(name, gameObject());
    if (tag) o->setTag("mTexturesChange");
    auto* r = o->addComponent<MeshRenderer>();
    r->isStatic = true;
    r->castShadow = false;
    if (tag) r->mainTexture.name = style == "snow" ? "tex_snow" : "tex_rock";
    if (drawn) r->setMesh(mb.data);
  };
  if (style == "storm") {
    emit("Rocks", tagged, true);
    emit("Puddles", plain, false);
  } else if (style == "snow") {
    emit("SnowBanks", tagged, true);
  }
}

}  // namespace patrol

using namespace patrol;

PATROL_COMPONENT(CourseTraffic) {
  t.field("s0", &CourseTraffic::s0);
  t.field("s1", &CourseTraffic::s1);
  t.field("lat", &CourseTraffic::lat);
  t.field("speed", &CourseTraffic::speed);
  t.field("model", &CourseTraffic::model);
}

PATROL_COMPONENT(CourseCameraZone) {
  t.field("cinePosition", &CourseCameraZone::cinePosition);
  t.field("cineRotation", &CourseCameraZone::cineRotation);
  t.field("cineStartPosition", &CourseCameraZone::cineStartPosition);
  t.field("cineStartRotation", &CourseCameraZone::cineStartRotation);
  t.field("travelOut", &CourseCameraZone::travelOut);
  t.field("travelAhead", &CourseCameraZone::travelAhead);
}

PATROL_COMPONENT(CourseDressing) { t.field("style", &CourseDressing::style); }
