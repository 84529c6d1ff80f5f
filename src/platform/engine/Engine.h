#pragma once
// The engine: owns the clock, the scene, the scheduler, the log, input, the settings store
// and the platform systems (renderer, audio, physics, ads) that hook into the frame.
//
// One frame (runFrame), in order:
//   1. drain the main-thread queue (SDK callbacks posted from other threads)
//   2. input: devices are polled by the systems into Input
//   3. if a system suspends the game (a full-screen ad covers it): advance (no game time
//      passes), render, and stop here
//   4. clock: real delta (clamped) x time scale -> game delta; whole fixed steps of game time:
//      start() for new components, fixedUpdate(), physics step, trigger dispatch
//   5. start() for new components, update()
//   6. due delayed calls and timed routines (game time)
//   7. lateUpdate(), systems' afterFrame()
//   8. deferred destruction, then a pending scene load
//   9. advance: systems' advance(), what moves every frame whether or not anything is drawn
//      (headless too): particles (game time, at the poses the frame is drawn with), the ad
//      networks' clock (real time)
//  10. render: systems' render(): draw and present the frame (nothing drawn headless), sync
//      sound, analytics' clock
// Everything runs on the main thread; only MainThreadQueue::post and Log may be used elsewhere.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/MainThreadQueue.h"
#include "platform/engine/Random.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Scheduler.h"
#include "platform/engine/Time.h"

namespace patrol {

class SettingsStore;
class Engine;

// A platform backend hooked into the frame. Every hook runs on the main thread.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void pollInput(Input&) {}
  virtual void fixedStep(float /*dt*/) {}     // after fixedUpdate(): simulate one step
  virtual void afterFixedStep() {}            // dispatch what the step recorded
  virtual void afterFrame() {}                // after lateUpdate()
  virtual void advance() {}                   // every frame, also suspended and headless, before render()
  virtual void render() {}
  virtual void sceneWillUnload(Scene&) {}
  virtual void sceneLoaded(Scene&) {}
  virtual void objectDestroyed(GameObject&) {}
  // True while something covers the game (a full-screen ad): no frames, no game time.
  virtual bool suspendsGame() const { return false; }
};

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  static Engine& get();
  static Engine* current();

  Time& time() { return time_; }
  Scheduler& scheduler() { return scheduler_; }
  Log& log() { return log_; }
  Random& random() { return random_; }
  MainThreadQueue& mainQueue() { return mainQueue_; }
  Input& input() { return input_; }
  SettingsStore& store() { return *store_; }
  void setStore(std::unique_ptr<SettingsStore> s);

  // --- scenes
  Scene* activeScene() const { return scene_.get(); }
  std::string activeSceneName() const { return scene_ ? scene_->name() : std::string(); }
  // Asks for a load; it replaces the current scene at the end of this frame.
  void loadScene(const std::string& name);
  // Loads at once (start-up, tests). Returns false and logs when the scene cannot be made.
  bool loadSceneNow(const std::string& name);
  const std::string& pendingScene() const { return pendingScene_; }
  // The last load that failed (the scene stayed as it was): the scene asked for and why, the
  // reason naming the content file. `count` rises with every failure.
  struct LoadFailure {
    std::string scene, reason;
    std::uint64_t count = 0;
  };
  const LoadFailure& lastLoadFailure() const { return loadFailure_; }
  using SceneFactory = std::function<std::unique_ptr<Scene>(const std::string& name)>;
  void setSceneFactory(SceneFactory f) { sceneFactory_ = std::move(f); }
  // Installs a scene built in code (tests, benchmarks).
  void setScene(std::unique_ptr<Scene> s);
  const std::vector<std::unique_ptr<GameObject>>& survivors() const { return survivors_; }
  void keepOnLoad(GameObject* root);

  // --- finding (active objects only, scene first, then survivors; scene order)
  GameObject* find(const std::string& name) const;
  GameObject* findWithTag(const std::string& tag) const;
  std::vector<GameObject*> findGameObjectsWithTag(const std::string& tag) const;
  // Path lookup for automation: the scene's roots, then the survivors.
  GameObject* findPath(const std::string& path) const;
  template <class T>
  T* findObjectOfType(bool includeInactive = false) const {
    T* found = nullptr;
    forEachObject([&](GameObject* o) {
      if (found || (!includeInactive && !o->activeInHierarchy())) return;
      found = o->getComponent<T>();
    });
    return found;
  }
  // Depth-first over the scene, then the survivors.
  void forEachObject(const std::function<void(GameObject*)>& fn) const;
  std::vector<Component*> allComponents() const;

  GameObject* createObject(const std::string& name, GameObject* parent = nullptr);
  void destroy(GameObject* obj);
  void destroy(Component* c);

  // --- frame
  void runFrame(double realDelta);
  void addSystem(EngineSystem* s);
  void removeSystem(EngineSystem* s);
  const std::vector<EngineSystem*>& systems() const { return systems_; }
  bool suspended() const;

  // --- process-wide settings the game touches
  float listenerVolume = 1.f;  // global audio listener volume, 0..1
  int screenWidth = 1920, screenHeight = 1080;  // pixels
  int sleepTimeout = -2;  // -1: never sleep; -2: system setting
  bool headless = true;
  bool focused = true;
  std::string contentDir = "content";
  std::string dataDir;
  void setFocus(bool focused);
  void requestQuit() { quit_ = true; }
  void clearQuit() { quit_ = false; }
  bool quitRequested() const { return quit_; }

  // Engine internals: the cached update list is rebuilt after structural changes.
  void markStructureDirty() { dirty_ = true; }
  bool activationSuspended() const { return suspendActivation_; }

 private:
  void rebuildList();
  void runStarts();
  void endOfFrame();
  void doLoad(const std::string& name);

  Time time_;
  Scheduler scheduler_;
  Log log_;
  Random random_;
  MainThreadQueue mainQueue_;
  Input input_;
  std::unique_ptr<SettingsStore> store_;
  std::unique_ptr<Scene> scene_;
  std::vector<std::unique_ptr<GameObject>> survivors_;
  // Handles, not pointers: a scene replaced in between frees what was queued.
  std::vector<Ref<GameObject>> pendingDestroy_;
  std::vector<Ref<Component>> pendingDestroyComponents_;
  std::string pendingScene_;
  LoadFailure loadFailure_;
  SceneFactory sceneFactory_;
  std::vector<EngineSystem*> systems_;
  // Of the live components of active objects, in scene order, rebuilt after structural
  // changes: those not started yet, and those that may need each per-frame step.
  std::vector<Component*> unstarted_;
  std::vector<Component*> fixedList_, updateList_, lateList_;
  template <class Call, class Skip>
  void runStep(std::vector<Component*>& list, Call call, Skip skip);
  bool dirty_ = true;
  bool quit_ = false;
  bool suspendActivation_ = false;
};

}  // namespace patrol
