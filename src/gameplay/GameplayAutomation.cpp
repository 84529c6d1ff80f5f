// Automation for the gameplay scene:
//   dump member "course": {"mode": m, "level": n} of the level being played (gameplay scene only)
//   command "zone PATH": the driven vehicle enters the trigger zone at PATH, delivered as the
//     physics delivers an entry (to every component of the vehicle's object). A zone that is
//     inactive or whose collider is switched off reports nothing, as in play.
//   command "focus 0|1": the game window loses (0) or regains (1) the focus
//   dump member "gameplay": what the level start and the zones set up that the component dump
//     does not show: the driven vehicle and its pose, the camera's pose and whether the chase
//     camera follows, the skybox and the light intensity; the level clock ("clock": {"ms" of
//     game time counted, "started" by the first drive input, "stopped" at the finish zone or a
//     failure}) and the HUD's progress ("progress": {"fraction" of the way done, "toGo" metres,
//     "marks" of checkpoints})
#include "gameplay/CourseProgress.h"
#include "gameplay/GamePlayManager.h"
#include "gameplay/LevelClock.h"

#include <nlohmann/json.hpp>

#include "platform/engine/Collider.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"
#include "platform/render/Scene3D.h"
#include "platform/vehicle/Vehicle.h"
#include "platform/host/Host.h"
#include "state/Scenes.h"

namespace patrol {

namespace {

GamePlayManager* liveController() {
  Engine* e = Engine::current();
  if (!e || e->activeSceneName() != scenes::FinalScene) return nullptr;
  return GamePlayManager::instance.get();
}

std::string enterZone(const std::vector<std::string>& args) {
  if (args.size() != 1) return "zone needs PATH";
  std::string path = args[0];
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
  GamePlayManager* gm = liveController();
  if (!gm) return "zone needs a running gameplay scene";
  GameObject* car = gm->drivenCar();
  if (!car) return "zone: no vehicle is being driven";
  GameObject* zone = Engine::get().findPath(path);
  if (!zone) return "no object at path '" + path + "'";
  Collider* trigger = nullptr;
  for (auto& c : zone->components())
    if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->isAlive() && col->isTrigger) trigger = col;
  if (!trigger) return "object '" + path + "' has no trigger collider";
  if (!zone->activeInHierarchy() || !trigger->enabled() || !car->activeInHierarchy()) return {};
  const auto& comps = car->components();
  for (size_t i = 0; i < comps.size(); ++i)
    if (Component* c = comps[i].get(); c->isAlive() && c->isActiveAndEnabled()) c->onTriggerEnter(*trigger);
  return {};
}

nlohmann::json vec(const Vec3& v) { return {v.x, v.y, v.z}; }
nlohmann::json euler(const Quat& q) {
  const Vec3 e = eulerFromQuat(q);
  return {e.x, e.y, e.z};
}

nlohmann::json gameplayState() {
  GamePlayManager* gm = liveController();
  if (!gm) return nullptr;
  nlohmann::json j;
  GameObject* car = gm->drivenCar();
  j["car"] = car ? nlohmann::json(car->path()) : nlohmann::json(nullptr);
  if (car) {
    j["carPosition"] = vec(car->position());
    j["carRotation"] = euler(car->rotation());
    auto* rb = car->getComponent<Rigidbody>();
    j["carKinematic"] = rb && rb->isKinematic;
  }
  if (GameObject* cam = gm->_camera.get()) {
    j["cameraPosition"] = vec(cam->position());
    j["cameraRotation"] = euler(cam->rotation());
    auto* chase = cam->getComponent<ChaseCamera>();
    j["chaseCamera"] = chase && chase->enabled();
  }
  GameObject* course = gm->playingCourse();
  j["courseRoot"] = course && course->activeSelf() ? nlohmann::json(course->path()) : nlohmann::json(nullptr);
  j["skybox"] = RenderSettings::skybox.name;
  if (Light* l = gm->directionalLightSettings.get()) j["light"] = l->intensity;
  if (const CourseProgress* p = Engine::get().findObjectOfType<CourseProgress>())
    j["progress"] = {{"fraction", p->fraction()}, {"toGo", p->metresToGo()}, {"marks", p->marks()}};
  if (const LevelClock* clock = LevelClock::instance.get())
    j["clock"] = {{"ms", clock->elapsedMs()}, {"started", clock->started()}, {"stopped", clock->stopped()}};
  return j;
}

std::string focus(const std::vector<std::string>& args) {
  if (args.size() != 1 || (args[0] != "0" && args[0] != "1")) return "focus needs 0 or 1";
  Engine::get().setFocus(args[0] == "1");
  return {};
}

}  // namespace

PATROL_HOST_INIT(gameplay) {
  Host::get().addCommand("zone", enterZone);
  Host::get().addCommand("focus", focus);
  Host::get().addDumpMember("gameplay", gameplayState);
  Host::get().addDumpMember("course", []() -> nlohmann::json {
    GamePlayManager* gm = liveController();
    if (!gm) return nullptr;
    return {{"mode", LevelSelectionStatics::modeValue}, {"level", gm->currentLevel}};
  });
}

}  // namespace patrol
