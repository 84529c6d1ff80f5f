/*
 * Moves the game from scene to scene, on timers or behind a loading screen. Splash and
 * LoadAfterVideoSplash wait a fixed time and then load the main menu. LoadNextScene counts up in
 * update(), asks destination() what follows the active scene and requests it once. If the engine
 * then reports a new failure for that scene, the screen shows the reason for a while, then returns
 * to the scene that asked or closes itself.
 */
#include "flow/Flow.h"

#include <cmath>

#include "ads/AllAdsFunctions.h"
#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SettingsStore.h"
#include "state/Handover.h"
#include "state/Facts.h"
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
  // Without an ad service the ad is skipped, and the separately scheduled loadscene still runs.
  if (AllAdsFunctions* ads = AllAdsFunctions::Instance()) ads->ShowInterstitailExtra();
}

void LoadAfterVideoSplash::loadscene() { Engine::get().loadScene(scenes::MainMenu); }

// ---------------------------------------------------------------- LoadNextScene

void LoadNextScene::start() {
  loadboolonce = false;
  showPercent = 0.f;
}

void LoadNextScene::update() {
  Engine& engine = Engine::get();
  const Engine::LoadFailure& failure = engine.lastLoadFailure();
  if (wentBack_) {
    // Going back failed as well: the screen closes and the player stays where they were.
    if (failure.count != failuresBefore_) closeScreen();
    return;
  }
  // While the error shows, counting is suspended; goBack() runs on the 180th update after
  // showLoadError() set this to 0.
  if (errorFrames_ >= 0) {
    if (++errorFrames_ >= kErrorFrames) goBack();
    return;
  }
  // The changed count proves the failure is newer than the request; the scene name alone could
  // match an earlier failure.
  if (loadboolonce && !issued_.empty() && failure.count != failuresBefore_ && failure.scene == issued_) {
    showLoadError(failure.reason);
    return;
  }
  // All arithmetic in 32-bit float, as the count is specified.
  constexpr float step = 0.09f;
  constexpr float limit = 99.91f;
  showPercent += step;
  // After the load frame the count stands near 99.90, so the next step gives about 99.99 and
  // updates stop here.
  if (showPercent > limit) return;
  showPercent += step;
  showPercent += step;
  if (Text* t = loadingShow.get()) t->text = std::to_string(static_cast<int>(std::lround(showPercent))) + "%";
  showPercent += step;
  if (Slider* s = showloadingbar.get()) s->value = static_cast<float>(std::lround(showPercent));
  showPercent += step;
  // Frame 221 ends near 99.45, which rounds to 99; frame 222 ends near 99.90, which rounds to 100
  // and triggers the load. The flag is set even when there is no destination, so the question is
  // asked once.
  if (std::lround(showPercent) == 100 && !loadboolonce) {
    const std::string next = destination(engine.activeSceneName());
    if (!next.empty()) {
      issued_ = next;
      askedFrom_ = engine.activeSceneName();
      // Taken before loadScene, so that even a failure during the call counts as new.
      failuresBefore_ = failure.count;
      engine.loadScene(next);
    }
    loadboolonce = true;
  }
}

// The engine has logged the failure (one line naming the file); the screen says it too.
void LoadNextScene::showLoadError(const std::string& reason) {
  errorFrames_ = 0;
  GameObject* panel = gameObject();
  hidden_.clear();
  // Runs before the label is created, so the label is not hidden too. Only active children are
  // remembered, so closeScreen() does not switch on ones that were already off.
  for (size_t i = 0; i < panel->children().size(); ++i) {
    GameObject* c = panel->children()[i].get();
    if (c->activeSelf()) {
      hidden_.emplace_back(c);
      c->setActive(false);
    }
  }
  GameObject* label = Engine::get().createObject("LoadError", panel);
  auto* rect = label->addComponent<RectTransform>();
  rect->anchorMin = Vec2(0.08f, 0.5f);
  rect->anchorMax = Vec2(0.92f, 0.5f);
  rect->sizeDelta = Vec2(0.f, 420.f);
  auto* text = label->addComponent<Text>();
  text->fontSize = 40;
  text->color = Vec4(1.f, 0.72f, 0.62f, 1.f);
  // Long reasons are cut to 237 characters plus three dots, 240 in all.
  const std::string shown = reason.size() > 240 ? reason.substr(0, 237) + "..." : reason;
  text->text = "CANNOT LOAD\n\nA game file is damaged:\n" + shown;
  errorLabel_ = Ref<GameObject>(label);
}

// Back to the scene that asked, freshly loaded; when that is the scene that failed, the
// loading screen closes instead and leaves the player where they were.
void LoadNextScene::goBack() {
  errorFrames_ = -1;
  // The two names match when FinalScene was reloading itself, for example on a replay.
  if (askedFrom_.empty() || askedFrom_ == issued_) {
    closeScreen();
    return;
  }
  wentBack_ = true;
  // A fresh baseline, so the failure already shown is not mistaken for a failure of the way back.
  failuresBefore_ = Engine::get().lastLoadFailure().count;
  Engine::get().loadScene(askedFrom_);
}

// Ready to count again if the player tries once more.
void LoadNextScene::closeScreen() {
  if (GameObject* label = errorLabel_.get()) Engine::get().destroy(label);
  errorLabel_ = Ref<GameObject>();
  // The references may have gone empty since the children were hidden, hence the test on each.
  for (auto& h : hidden_)
    if (GameObject* c = h.get()) c->setActive(true);
  hidden_.clear();
  errorFrames_ = -1;
  // Left set, this would make update() return early on every later frame.
  wentBack_ = false;
  issued_.clear();
  loadboolonce = false;
  showPercent = 0.f;
  gameObject()->setActive(false);
}

std::string LoadNextScene::destination(const std::string& active) {
  using G = GamePlayManagerStatics;
  if (active == scenes::Splash) return scenes::MainMenu;
  if (active == scenes::MainMenu) return scenes::Garage;
  if (active == scenes::Garage) return scenes::LevelSelection;
  if (active == scenes::LevelSelection) return scenes::FinalScene;
  if (active == scenes::FinalScene) {
    // Not a pure query: a flag is cleared as it is used, so calling this twice can give two
    // answers. Home wins over replay, and if both are set the replay flag stays set for the next
    // call.
    if (G::homeclickonLoading) {
      G::homeclickonLoading = false;
      return scenes::MainMenu;
    }
    if (G::loadingreplay) {
      G::loadingreplay = false;
      return scenes::FinalScene;
    }
    const int m = LevelSelectionStatics::modeValue;
    // A valid mode with fewer than kFinished levels completed goes on to FinalScene; a finished or
    // invalid mode falls through to level selection.
    if (facts::isMode(m) && Engine::get().store().getInt(keys::LevelsCompletedMode(m)) < facts::kFinished) return scenes::FinalScene;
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
// The private error state is not registered; only these four fields and one operation are.
PATROL_COMPONENT(LoadNextScene) {
  t.field("loadboolonce", &LoadNextScene::loadboolonce);
  t.field("loadingShow", &LoadNextScene::loadingShow);
  t.field("showPercent", &LoadNextScene::showPercent);
  t.field("showloadingbar", &LoadNextScene::showloadingbar);
  t.op("loadscene", &LoadNextScene::loadscene);
}

}  // namespace patrol
