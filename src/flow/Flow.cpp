#include "flow/Flow.h"

#include <cmath>

#include "ads/AllAdsFunctions.h"
#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "platform/store/SettingsStore.h"
#include "state/Handover.h"
#include "state/Keys.h"
#include "state/Scenes.h"

namespace patrol {

// ---------------------------------------------------------------- Splash

void Splash::start() { startRoutine(loadMenuLater()); }

Routine Splash::loadMenuLater() {
  co_await WaitForSeconds{4.f};
  Engine::get().loadScene(scenes::MainMenu);
}

// ---------------------------------------------------------------- LoadAfterVideoSplash

void LoadAfterVideoSplash::start() {
  invoke("loadscenefff", 4.3f);
  invoke("loadscene", 4.8f);
}

void LoadAfterVideoSplash::loadscenefff() {
  if (AllAdsFunctions* ads = AllAdsFunctions::Instance()) ads->ShowInterstitailExtra();
}

void LoadAfterVideoSplash::loadscene() { Engine::get().loadScene(scenes::MainMenu); }

// ---------------------------------------------------------------- LoadNextScene

void LoadNextScene::start() {
  loadboolonce = false;
  showPercent = 0.f;
}

void LoadNextScene::update() {
  // All arithmetic in 32-bit float, as the count is specified.
  constexpr float step = 0.09f;
  constexpr float limit = 99.91f;
  showPercent += step;
  if (showPercent > limit) return;
  showPercent += step;
  showPercent += step;
  if (Text* t = loadingShow.get()) t->text = std::to_string(static_cast<int>(std::lround(showPercent))) + "%";
  showPercent += step;
  if (Slider* s = showloadingbar.get()) s->value = static_cast<float>(std::lround(showPercent));
  showPercent += step;
  if (std::lround(showPercent) == 100 && !loadboolonce) {
    const std::string next = destination(Engine::get().activeSceneName());
    if (!next.empty()) Engine::get().loadScene(next);
    loadboolonce = true;
  }
}

std::string LoadNextScene::destination(const std::string& active) {
  using G = GamePlayManagerStatics;
  if (active == scenes::Splash) return scenes::MainMenu;
  if (active == scenes::MainMenu) return scenes::Garage;
  if (active == scenes::Garage) return scenes::LevelSelection;
  if (active == scenes::LevelSelection) return scenes::FinalScene;
  if (active == scenes::FinalScene) {
    if (G::homeclickonLoading) {
      G::homeclickonLoading = false;
      return scenes::MainMenu;
    }
    if (G::loadingreplay) {
      G::loadingreplay = false;
      return scenes::FinalScene;
    }
    const int m = LevelSelectionStatics::modeValue;
    if (m >= 1 && m <= 5 && Engine::get().store().getInt(keys::LevelsCompletedMode(m)) < 10) return scenes::FinalScene;
    return scenes::LevelSelection;
  }
  return {};
}

void LoadNextScene::loadscene() { Engine::get().loadScene(scenes::Garage); }

PATROL_COMPONENT(Splash) {}
PATROL_COMPONENT(LoadAfterVideoSplash) {
  t.op("loadscenefff", &LoadAfterVideoSplash::loadscenefff);
  t.op("loadscene", &LoadAfterVideoSplash::loadscene);
}
PATROL_COMPONENT(LoadNextScene) {
  t.field("loadboolonce", &LoadNextScene::loadboolonce);
  t.field("loadingShow", &LoadNextScene::loadingShow);
  t.field("showPercent", &LoadNextScene::showPercent);
  t.field("showloadingbar", &LoadNextScene::showloadingbar);
  t.op("loadscene", &LoadNextScene::loadscene);
}

}  // namespace patrol
