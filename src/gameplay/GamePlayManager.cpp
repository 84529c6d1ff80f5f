#include "gameplay/GamePlayManager.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "ads/AllAdsFunctions.h"
#include "gameplay/CompleteFail.h"
#include "gameplay/GhostCar.h"
#include "gameplay/LevelClock.h"
#include "menus/Promotions.h"
#include "platform/analytics/Analytics.h"
#include "platform/content/Registry.h"
#include "platform/content/SceneLoader.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"
#include "platform/engine/SettingsStore.h"
#include "platform/vehicle/Vehicle.h"
#include "state/Cash.h"
#include "state/Facts.h"
#include "state/Keys.h"

namespace patrol {

namespace {

Engine& engine() { return Engine::get(); }
std::int32_t readKey(const std::string& key) { return engine().store().getInt(key); }
void writeKey(const std::string& key, std::int32_t v) { engine().store().setInt(key, v); }
// Progress that only goes forward: a level record, a bonus marker.
void raiseKey(const std::string& key, std::int32_t v) { engine().store().raiseInt(key, v); }
void setTimeScale(float s) { engine().time().timeScale = s; }

// Takes a reference to an object or to a component. For a component such as an AudioSource the
// whole owning object is switched, not the component alone. An empty reference is ignored, so
// callers need no check of their own.
template <class C>
void setActive(const Ref<C>& r, bool on) {
  if (auto* p = r.get()) {
    if constexpr (std::is_same_v<std::decay_t<decltype(*p)>, GameObject>)
      p->setActive(on);
    else if (p->gameObject())
      p->gameObject()->setActive(on);
  }
}

// Element i of a scene-authored array, or null when the array is short or the entry empty.
GameObject* at(const std::vector<Ref<GameObject>>& v, int i) {
  return (i >= 0 && i < static_cast<int>(v.size())) ? v[static_cast<size_t>(i)].get() : nullptr;
}

// A gameplay load builds only the course start() will play ("Courses" picks by this choice):
// the other forty-nine are neither read into objects nor dumped. No choice (no mode chosen)
// builds them all.
[[maybe_unused]] const bool kCourseChoice = [] {
  SceneLoader::setChooser("course", []() -> std::string {
    const int m = LevelSelectionStatics::modeValue;
    const std::int32_t* lvl = facts::isMode(m) ? LevelSelectionStatics::levelOfMode(m) : nullptr;
    if (!lvl) return {};
    return "Mode" + std::to_string(m) + "Level" + std::to_string(facts::isLevel(*lvl) ? *lvl : 1);
  });
  return true;
}();

// Ad calls: a run started past "Splash" has no ad service, and then nothing is shown.
AllAdsFunctions* adService() { return AllAdsFunctions::Instance(); }
// Used when play starts and when it resumes. It passes false for every rectangle slot, including
// those that the pause and outcome panels turn on, so both calls belong together.
void adsDuringPlay() {
  if (AllAdsFunctions* a = adService()) {
    a->showOnebannerAtATime(true, false, false, false, false, false, false);
    a->showOneRectangleAtATime(false, false, false, false, false);
  }
}
void adsOnOutcomePanels() {
  if (AllAdsFunctions* a = adService()) {
    a->showOnebannerAtATime(false, false, false, false, false, false, false);
    a->showOneRectangleAtATime(false, false, false, true, false);
  }
}

}  // namespace

// Looked up anew on each call, so a changed carIndex counts at once. Callers must expect null: the
// index may be out of range or the entry empty.
GameObject* GamePlayManager::drivenCar() const { return at(_cars, carIndex); }

const std::vector<Ref<GameObject>>* GamePlayManager::levelsOfMode(int m) const {
  return facts::isMode(m) ? &modelevels[static_cast<size_t>(m - 1)] : nullptr;
}
const std::vector<Ref<GameObject>>* GamePlayManager::vehicleStartsOfMode(int m) const {
  return facts::isMode(m) ? &_positionInEachLevelMode[static_cast<size_t>(m - 1)] : nullptr;
}
const std::vector<Ref<GameObject>>* GamePlayManager::cameraStartsOfMode(int m) const {
  return facts::isMode(m) ? &_cameraPositionMode[static_cast<size_t>(m - 1)] : nullptr;
}

void GamePlayManager::goLive() {
  instance.reset(this);
  trialGrants_ = rewards::listenTrial([this](int vehicle) {
    if (instance.get() != this) return false;
    swapInTrialVehicle(vehicle);
    return true;
  });
}

void GamePlayManager::swapInTrialVehicle(int index) {
  GameObject* next = at(_cars, index);
  if (!next) throw std::runtime_error("_cars has no vehicle " + std::to_string(index));
  GameObject* driven = drivenCar();
  engine().time().timeScale = 1.f;  // the trial-car panel had all but stopped play
  if (GameObject* panel = gameplayCarsPanel.get()) panel->setActive(false);
  const Vec3 where = driven ? driven->position() : next->position();
  const Quat facing = driven ? driven->rotation() : next->rotation();
  if (driven) driven->setActive(false);
  next->setActive(true);
  next->setPosition(where);
  next->setRotation(facing);
  carIndex = index;
}

GameObject* GamePlayManager::playingCourse() const {
  // Levels count from 1 and the arrays from 0, so level 3 is entry 2. The initial currentLevel of
  // 0 gives index -1, which at() turns into null.
  const auto* levels = levelsOfMode(LevelSelectionStatics::modeValue);
  return levels ? at(*levels, currentLevel - 1) : nullptr;
}

// There is no separate pause flag: the panel's own active state is the record, so showing or
// hiding the panel by other means changes the answer too.
bool GamePlayManager::paused() const { return levelPausePanel && levelPausePanel->activeSelf(); }

// ================================================================ level start

void GamePlayManager::start() {
  lowerTrialFlags();
  goLive();
  setTimeScale(1.f);
  // A level entered through Next after a completion (which muted the game) must be heard.
  engine().listenerVolume = 1.f;
  homeclickonLoading = false;
  loadingreplay = false;
  adsDuringPlay();

  carIndex = readKey(keys::SelectedVehicleIndex);
  if (!drivenCar()) {
    // A damaged or hand-edited store: drive the first vehicle rather than none.
    engine().log().warning("SelectedVehicleIndex " + std::to_string(carIndex) + " is not a vehicle of " +
                           gameObject()->name() + "; driving vehicle 0");
    carIndex = 0;
  }
  checkpointTransform.reset();
  isLevelComplete = false;
  isLevelFailed = false;

  const int m = LevelSelectionStatics::modeValue;
  if (std::int32_t* lvl = LevelSelectionStatics::levelOfMode(m)) {
    currentLevel = *lvl;
    if (!facts::isLevel(currentLevel)) {
      engine().log().warning("level " + std::to_string(currentLevel) + " of mode " + std::to_string(m) +
                             " does not exist; playing level 1");
      currentLevel = 1;
    }
  }
  engine().log().info("CURRENT LEVEL SELECTED--->>> : " + std::to_string(currentLevel));
  spawnPlayerCar();
  checkSettings();
  analytics::logEvent("car_" + std::to_string(readKey(keys::SelectedVehicleIndex)) + "_selected");
}

// Missing pieces are skipped one by one: without a vehicle marker the car stays where it stands,
// without a camera marker the camera does, and a missing course is logged as an error while the
// rest goes on.
void GamePlayManager::spawnPlayerCar() {
  GameObject* car = drivenCar();
  if (car) car->setActive(true);
  if (_camera) _camera->setActive(true);

  const int m = LevelSelectionStatics::modeValue;
  const auto* levels = levelsOfMode(m);
  if (!levels) return;  // opened without a mode: vehicle and camera stay where the scene put them
  const int i = currentLevel - 1;
  GameObject* course = at(*levels, i);
  if (course) {
    course->setActive(true);
  } else {
    engine().log().error(gameObject()->name() + ": mode " + std::to_string(m) + " has no course for level " +
                         std::to_string(currentLevel));
  }
  // The start markers are indexed like the courses, by level number minus one, so the arrays of a
  // mode must be kept in the same order.
  if (GameObject* mark = at(*vehicleStartsOfMode(m), i); mark && car) {
    car->setPosition(mark->position());
    car->setRotation(mark->rotation());
    // The object was moved directly, so the physics body has to take over the new pose; otherwise
    // the two would disagree about where the car is.
    if (auto* rb = car->getComponent<Rigidbody>()) rb->syncFromObject();
  }
  if (GameObject* mark = at(*cameraStartsOfMode(m), i); mark && _camera) {
    _camera->setPosition(mark->position());
    _camera->setRotation(mark->rotation());
  }
  // The course must be active before the dressing step, which looks for its texture targets among
  // active objects.
  pointCinematicCamera(course);
  dressForMode(m, course);
}

// The slow-motion camera poses differ per course, so every vehicle's CompleteFail is pointed
// at the playing course's "CameraCine" (cameraPos) and "CameraCineStart" (cameraPosStart).
// A trial vehicle swapped in later carries the same poses.
void GamePlayManager::pointCinematicCamera(GameObject* course) {
  if (!course) return;
  GameObject* cine = course->findChild("CameraCine");
  GameObject* back = course->findChild("CameraCineStart");
  for (auto& r : _cars) {
    GameObject* car = r.get();
    if (!car) continue;
    if (auto* cf = car->getComponent<CompleteFail>()) {
      // The two poses are replaced independently: a course that has only "CameraCine" leaves
      // cameraPosStart as it was.
      if (cine) cf->cameraPos.reset(cine);
      if (back) cf->cameraPosStart.reset(back);
    }
  }
}

void GamePlayManager::dressForMode(int m, GameObject* course) {
  // Per mode: the course's environment object, replacement textures, skybox, weather, light.
  if (!facts::isMode(m)) return;
  const facts::Dressing& d = facts::mode(m).dressing;
  if (course) {
    // The environment is found by position, not by name: it must stay the first child of the
    // course root. Inserting another child before it would switch the wrong object.
    if (GameObject* env = course->child(0)) env->setActive(d.environment);
  }
  // A negative texture index means that the mode brings no replacement; the objects then keep
  // their textures and mountainsMat its entries.
  if (d.texture >= 0) {
    // The search finds active objects only: the environment object is switched on first.
    mountainsMat.clear();
    for (GameObject* o : engine().findGameObjectsWithTag("mTexturesChange")) mountainsMat.emplace_back(o);
    // An index past the end of mountainsMatChange changes no texture. The objects found are still
    // listed, so the count in the log line below includes them.
    if (d.texture < static_cast<int>(mountainsMatChange.size())) {
      for (auto& r : mountainsMat)
        if (GameObject* o = r.get())
          if (auto* mr = o->getComponent<MeshRenderer>()) mr->mainTexture = mountainsMatChange[static_cast<size_t>(d.texture)];
    }
  }
  if (d.sky < static_cast<int>(skyBoxs.size())) RenderSettings::skybox = skyBoxs[static_cast<size_t>(d.sky)];
  // Negative means no weather object. An index past the end becomes an empty reference, which
  // setActive() ignores, so a short array costs the effect and nothing else.
  if (d.weather >= 0) setActive(d.weather < static_cast<int>(rainsnownothing.size()) ? rainsnownothing[static_cast<size_t>(d.weather)] : Ref<GameObject>(), true);
  if (Light* l = directionalLightSettings.get()) l->intensity = d.light;
  engine().log().info(std::string(d.line) + std::to_string(mountainsMat.size()));
}

// Engine sound is not switched off by deactivating an object as the other sounds are. The driven
// vehicle gets new bounds instead, with zeros in the last pair when sound is off. Only the vehicle
// at carIndex receives them.
void GamePlayManager::applySound(bool on) {
  VehicleController::recreateCurrentSounds();
  if (GameObject* car = drivenCar())
    if (auto* vc = car->getComponent<VehicleController>()) {
      if (on)
        vc->setEngineSoundBounds(0.75f, 1.75f, 0.05f, 0.85f);
      else
        vc->setEngineSoundBounds(0.f, 1.f, 0.f, 0.f);
    }
}

// Both settings are stored inverted: 0 is on and 1 is off. With Sound at 1 the audio object and
// its tick are hidden and the engine bounds drop to zero. A value other than 0 or 1 leaves the
// objects as the scene has them.
void GamePlayManager::checkSettings() {
  const std::int32_t sound = readKey(keys::Sound);
  if (sound == 0 || sound == 1) {
    setActive(soundAudioSource, sound == 0);
    setActive(soundtick, sound == 0);
    applySound(sound == 0);
  }
  const std::int32_t music = readKey(keys::Music);
  if (music == 0 || music == 1) {
    setActive(musicAudioSource, music == 0);
    setActive(musictick, music == 0);
  }
}

// ================================================================ per frame

void GamePlayManager::update() {
  if (Text* t = currentLevelNumber.get()) t->text = "Level : " + std::to_string(currentLevel);
  if (Text* t = totalcoinsonlevelwin.get()) t->text = std::to_string(readKey(keys::TotalEarning));

  // Keys: a back key or Pause (Escape, P, the pad's START) pauses and resumes (and closes the
  // trial-car panel), Respawn (R) respawns, as the on-screen buttons do. Not while the
  // loading screen counts: it covers those buttons.
  if (leaving()) return;
  Input& in = engine().input();
  if (in.backDown() || in.getActionDown("Pause")) {
    if (gameplayCarsPanel && gameplayCarsPanel->activeSelf())
      unlockCarGamePlay(21);
    else if (paused())
      Resume();
    else if (!isLevelComplete && !isLevelFailed)
      Pause();
  }
  if (in.getActionDown("Respawn") && !paused())
    if (GameObject* b = respawnButton.get(); b && b->activeInHierarchy())
      if (auto* btn = b->getComponent<Button>(); btn && btn->interactable) btn->click();
}

void GamePlayManager::onApplicationFocus(bool focused) {
  // An outcome must not be paused: the panel would lie over it, and Resume() would then set full
  // speed and full volume behind the outcome panel.
  if (focused || paused() || isLevelComplete || isLevelFailed) return;
  // Leaving the level or choosing a trial vehicle is not play: nothing to pause.
  if (leaving() || (gameplayCarsPanel && gameplayCarsPanel->activeSelf())) return;
  // Switching to another window is no moment for an interstitial: the panel only, no click.
  pauseLevel(false);
}

// ================================================================ camera flash

void GamePlayManager::ShowCameraFlash() {
  if (GameObject* f = cameraFlash.get()) {
    f->setActive(true);
    if (auto* a = f->getComponent<Animator>()) a->Play("Flash");
  }
  // The hiding step is requested by name, and it is registered under that name at the end of the
  // file; keep the two spellings alike.
  invoke("hideCameraFlash", 0.2f);
}

void GamePlayManager::hideCameraFlash() { setActive(cameraFlash, false); }

// ================================================================ outcome

void GamePlayManager::LevelComplete() {
  if (isLevelComplete) return;
  isLevelComplete = true;
  setActive(LevelCompletePanel, true);
  engine().listenerVolume = 0.f;
  setTimeScale(0.1f);

  // The outcome's writes (record, unlock, bonus marker, bonus, level cash) reach the disk as
  // one commit when this batch ends: a kill at any moment leaves all of them or none.
  bool newBest = false;
  {
    StoreBatch outcome(engine().store());
    const int m = LevelSelectionStatics::modeValue;
    if (facts::isMode(m)) {
      // The level that was played: a selected number outside 1 to 10 was played as level 1.
      const int n = currentLevel;
      const std::string km = keys::LevelsCompletedMode(m);
      auto payBonus = [&](int mode) {
        if (readKey(keys::CashRewarded(mode)) == 0) {
          raiseKey(keys::CashRewarded(mode), 1);
          cash::move(facts::kModeBonus, cash::Reason::ModeBonus, "the mode " + std::to_string(mode) + " bonus");
        }
      };
      if (m < facts::kModes) {
        if (readKey(km) < n) raiseKey(km, n);
        bool finished = true;
        for (int k = m; k >= 1 && finished; --k) finished = readKey(keys::LevelsCompletedMode(k)) == facts::kFinished;
        if (finished) {
          writeKey(keys::Unlockmode(m + 1), 1);
          payBonus(m);
        }
      } else if (readKey(km) < n) {
        raiseKey(km, n);
        if (readKey(km) == facts::kFinished) payBonus(m);
      }
      analytics::logEvent("lvl_mode" + std::to_string(m) + std::to_string(readKey(km)) + "_win");
    }
    for (int k : {3, 2, 1})
      engine().log().info("show level number after 3rd mode 10th level : " +
                          std::to_string(readKey(keys::LevelsCompletedMode(k))));
    {
      const std::string which = "completing level " + std::to_string(currentLevel) +
                                (facts::isMode(m) ? " of mode " + std::to_string(m) : std::string());
      cash::move(engine().random().range(facts::kLevelRewardMin, facts::kLevelRewardMax + 1), cash::Reason::LevelReward, which);
    }
    // The run's time, best time and stars, in the same commit as the outcome.
    if (LevelClock* clock = LevelClock::instance.get()) newBest = clock->recordCompletion(m, currentLevel);
  }
  // The ghost of a new best time only once the record it belongs to is on disk.
  if (newBest)
    if (GhostCar* g = GhostCar::instance.get())
      g->saveBest(LevelSelectionStatics::modeValue, currentLevel, LevelClock::instance->elapsedMs());
  adsOnOutcomePanels();
  if (AllAdsFunctions* a = adService()) a->showReelAdMobInterstital();
}

void GamePlayManager::levelFailed() {
  if (isLevelFailed) return;
  // CrashFeedback reads this flag too and ignores crash zones once it is up. Unlike a completion,
  // a failure leaves time scale, volume and stored progress alone.
  isLevelFailed = true;
  setActive(levelFailPanel, true);
  adsOnOutcomePanels();
  if (AllAdsFunctions* a = adService()) a->showAdMobInterstitalReel();
  const int m = LevelSelectionStatics::modeValue;
  if (facts::isMode(m))
    analytics::logEvent("lvl_mode" + std::to_string(m) + std::to_string(readKey(keys::LevelsCompletedMode(m))) + "_lose");
}

// One number selects the action: 20 opens the vehicle panel, 21 closes it, and the rest are looked
// up as trial vehicles. A number without a slot comes back negative and does nothing, not even a
// click.
void GamePlayManager::unlockCarGamePlay(int IndexC) {
  if (IndexC == 20) {
    // Nearly a standstill: one real second advances game time by 0.0001 s. Choosing a vehicle does
    // not restore the speed in this method; only 21 does.
    setTimeScale(0.0001f);
    BtnClickSound();
    setActive(gameplayCarsPanel, true);
    return;
  }
  if (IndexC == 21) {
    setTimeScale(1.f);
    BtnClickSound();
    setActive(gameplayCarsPanel, false);
    return;
  }
  if (const int k = facts::trialSlot(IndexC); k >= 0) {
    BtnClickSound();
    lowerTrialFlags(k);
    if (AllAdsFunctions* a = adService()) a->ShowRewardedReelADS();
  }
}

// ================================================================ in-level buttons

void GamePlayManager::BtnClickSound() {
  if (AudioSource* s = btnClick.get()) s->play();
}

void GamePlayManager::Pause() {
  // The click is started before pauseLevel() turns the listener down.
  BtnClickSound();
  pauseLevel(true);
}

// The pause panel with its placements; the pause button also asks for a full-screen ad, a
// pause the player did not ask for (the window lost the focus) does not.
void GamePlayManager::pauseLevel(bool fullScreenAd) {
  if (AllAdsFunctions* a = adService()) {
    a->showOnebannerAtATime(false, false, false, false, false, false, false);
    a->showOneRectangleAtATime(false, false, false, false, true);
    if (fullScreenAd) a->showReelAdMobInterstital();
  }
  setActive(levelPausePanel, true);
  // The game is slowed, not stopped: ten real seconds behind the panel are one second of game
  // time. A camera flash of 0.2 s thus still ends, after about two real seconds.
  setTimeScale(0.1f);
  engine().listenerVolume = 0.f;
}

// Undoes what pauseLevel() did, piece by piece: placements, panel, time scale and volume. Anything
// added to the pause needs its counterpart here.
void GamePlayManager::Resume() {
  BtnClickSound();
  adsDuringPlay();
  setActive(levelPausePanel, false);
  setTimeScale(1.f);
  engine().listenerVolume = 1.f;
}

// Acts as the lock for Restart(), mainMenu() and Next(): each tests it first and raises the panel
// last. update() and onApplicationFocus() also stand back while it is up.
bool GamePlayManager::leaving() const { return loadingPanel && loadingPanel->activeSelf(); }

void GamePlayManager::Restart() {
  if (leaving()) return;  // the loading screen is already up: one way out per level run
  BtnClickSound();
  // Set before the panel becomes active, so code that runs on its activation already finds the
  // reason for leaving. start() clears this flag and homeclickonLoading for the next run.
  loadingreplay = true;
  writeKey(keys::Loadingw, 1);
  engine().listenerVolume = 1.f;
  setTimeScale(1.f);
  setActive(loadingPanel, true);
}

void GamePlayManager::mainMenu() {
  if (leaving()) return;
  BtnClickSound();
  homeclickonLoading = true;
  setTimeScale(1.f);
  setActive(loadingPanel, true);
}

void GamePlayManager::Next() {
  // A second press while the loading screen counts would skip a level.
  if (leaving()) return;
  BtnClickSound();
  setTimeScale(1.f);
  // Every mode, mode 5 included, goes on to the level after the one just played.
  std::int32_t* lvl = LevelSelectionStatics::levelOfMode(LevelSelectionStatics::modeValue);
  // The new number is not checked here but by start() when it is read: from 4 the next run plays
  // 5, while a number that is no level is played as level 1.
  if (!lvl) return;
  // A hand-set number at the 32-bit limit stays there rather than wrapping.
  if (*lvl < INT32_MAX) *lvl += 1;
  setActive(loadingPanel, true);
}

// Puts the driven car back at the last checkpoint and holds it there. The release and the
// unlocking of the button are left to makeInteractable(), so the two methods must be changed
// together.
void GamePlayManager::respawnCar(GameObject* button) {
  GameObject* mark = checkpointTransform.get();
  if (!mark) return;
  BtnClickSound();
  if (button)
    if (auto* b = button->getComponent<Button>()) b->interactable = false;
  if (GameObject* car = drivenCar()) {
    car->setPosition(mark->position());
    car->setRotation(mark->rotation());
    // Kinematic keeps the car still on the marker until the routine releases it half a second
    // later. BoostFlame also tests this state, so no flame shows meanwhile.
    if (auto* rb = car->getComponent<Rigidbody>()) rb->setKinematic(true);
  }
  if (GameObject* cam = _camera.get()) cam->setPosition(mark->position() - Vec3(0.f, 0.f, 0.5f));
  startRoutine(makeInteractable(Ref<GameObject>(button)));
}

// Takes the reference by value, because the routine outlives the call that started it and needs
// its own copy across the waits. It is resolved again after them, as the button may be gone by
// then.
Routine GamePlayManager::makeInteractable(Ref<GameObject> btn) {
  co_await WaitForSeconds{0.5f};
  // The vehicle driven now: a trial vehicle swapped in meanwhile is the one released.
  if (GameObject* car = drivenCar())
    if (auto* rb = car->getComponent<Rigidbody>()) rb->setKinematic(false);
  // Added to the first wait this keeps the button locked for 2 s, well past the release of the
  // car, so a press cannot start a second respawn while the first still holds it.
  co_await WaitForSeconds{1.5f};
  if (GameObject* b = btn.get())
    if (auto* button = b->getComponent<Button>()) button->interactable = true;
}

void GamePlayManager::Soundbtnclick() {
  // The tick's visibility is taken as the current setting, not the stored value, so
  // checkSettings() must have matched the two beforehand. A visible tick means on: this press
  // hides it and stores 1.
  const bool wasOn = soundtick && soundtick->activeSelf();
  // Only switching on is confirmed with a click; switching off stays silent.
  if (!wasOn) BtnClickSound();
  setActive(soundtick, !wasOn);
  setActive(soundAudioSource, !wasOn);
  writeKey(keys::Sound, wasOn ? 1 : 0);
  applySound(!wasOn);
}

void GamePlayManager::Musicbtnclick() {
  // Works like the sound toggle, but needs no applySound(): engine sound follows the Sound setting
  // alone.
  const bool wasOn = musictick && musictick->activeSelf();
  if (!wasOn) BtnClickSound();
  setActive(musictick, !wasOn);
  setActive(musicAudioSource, !wasOn);
  writeKey(keys::Music, wasOn ? 1 : 0);
}

void GamePlayManager::hidegameplaytextbutton() {}

// ================================================================ promotion links

void GamePlayManager::adsbtnClicked(std::string abc) { promotions::openKey(promotions::Table::Shared, abc); }
void GamePlayManager::openPromoLinkA() { promotions::openPromoA(); }
void GamePlayManager::openPromoLinkB() { promotions::openPromoB(); }

// ================================================================ registration

PATROL_COMPONENT(GamePlayManager) {
  t.field("btnClick", &GamePlayManager::btnClick);
  t.field("rainsnownothing", &GamePlayManager::rainsnownothing);
  t.field("skyBoxs", &GamePlayManager::skyBoxs);
  t.field("mountainsMatChange", &GamePlayManager::mountainsMatChange);
  t.field("mountainsMat", &GamePlayManager::mountainsMat);
  t.field("directionalLightSettings", &GamePlayManager::directionalLightSettings);
  t.field("_camera", &GamePlayManager::_camera);
  for (int m = 1; m <= facts::kModes; ++m)
    t.field("_cameraPositionMode" + std::to_string(m), &GamePlayManager::_cameraPositionMode, static_cast<size_t>(m - 1));
  t.field("_cars", &GamePlayManager::_cars);
  for (int m = 1; m <= facts::kModes; ++m)
    t.field("_positionInEachLevelMode" + std::to_string(m), &GamePlayManager::_positionInEachLevelMode, static_cast<size_t>(m - 1));
  for (int m = 1; m <= facts::kModes; ++m)
    t.field("mode" + std::to_string(m) + "levels", &GamePlayManager::modelevels, static_cast<size_t>(m - 1));
  t.field("levelFailPanel", &GamePlayManager::levelFailPanel);
  t.field("levelPausePanel", &GamePlayManager::levelPausePanel);
  t.field("LevelCompletePanel", &GamePlayManager::LevelCompletePanel);
  t.field("loadingPanel", &GamePlayManager::loadingPanel);
  t.field("cameraFlash", &GamePlayManager::cameraFlash);
  t.field("respawnButton", &GamePlayManager::respawnButton);
  t.field("currentLevel", &GamePlayManager::currentLevel);
  t.field("carIndex", &GamePlayManager::carIndex);
  t.field("gameplayCarsPanel", &GamePlayManager::gameplayCarsPanel);
  t.field("soundAudioSource", &GamePlayManager::soundAudioSource);
  t.field("musicAudioSource", &GamePlayManager::musicAudioSource);
  t.field("musictick", &GamePlayManager::musictick);
  t.field("soundtick", &GamePlayManager::soundtick);
  t.field("gamePlayText", &GamePlayManager::gamePlayText);
  t.field("gamePlayButton", &GamePlayManager::gamePlayButton);
  t.field("currentLevelNumber", &GamePlayManager::currentLevelNumber);
  t.field("totalcoinsonlevelwin", &GamePlayManager::totalcoinsonlevelwin);

  t.op("spawnPlayerCar", &GamePlayManager::spawnPlayerCar);
  t.op("checkSettings", &GamePlayManager::checkSettings);
  t.op("ShowCameraFlash", &GamePlayManager::ShowCameraFlash);
  t.op("hideCameraFlash", &GamePlayManager::hideCameraFlash);
  t.op("LevelComplete", &GamePlayManager::LevelComplete);
  t.op("levelFailed", &GamePlayManager::levelFailed);
  t.op("unlockCarGamePlay", &GamePlayManager::unlockCarGamePlay);
  t.op("Pause", &GamePlayManager::Pause);
  t.op("Resume", &GamePlayManager::Resume);
  t.op("Restart", &GamePlayManager::Restart);
  t.op("Next", &GamePlayManager::Next);
  t.op("mainMenu", &GamePlayManager::mainMenu);
  t.op("respawnCar", &GamePlayManager::respawnCar);
  t.op("Soundbtnclick", &GamePlayManager::Soundbtnclick);
  t.op("Musicbtnclick", &GamePlayManager::Musicbtnclick);
  t.op("BtnClickSound", &GamePlayManager::BtnClickSound);
  t.op("hidegameplaytextbutton", &GamePlayManager::hidegameplaytextbutton);
  t.op("adsbtnClicked", &GamePlayManager::adsbtnClicked);
  t.op("openPromoLinkA", &GamePlayManager::openPromoLinkA);
  t.op("openPromoLinkB", &GamePlayManager::openPromoLinkB);
}

}  // namespace patrol
