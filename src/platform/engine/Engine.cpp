/*
 * Owns the running scene and drives everything in it, one runFrame() at a time: queued work and
 * input, fixed steps, updates, delayed calls, late updates, then cleanup and drawing. Requests to
 * destroy something or load a scene are only noted during the frame and carried out in
 * endOfFrame(), so code may ask for them in the middle of a walk. The per-frame lists hold raw
 * pointers into the object tree; whatever changes the tree must set dirty_, and rebuildList() then
 * makes them anew. Objects marked by keepOnLoad() live in survivors_, outside the scene, and
 * outlast a switch.
 */
#include "platform/engine/Engine.h"

#include <algorithm>
#include <cassert>

#include "platform/os/Os.h"
#include "platform/engine/SettingsStore.h"

namespace patrol {

namespace {

// The systems by index, so that a system added while they are walked (the particles' stage
// joins when the first particle system is enabled, which may happen inside a button's click
// in the input poll) neither moves the walk's storage under it nor is missed.
struct SystemWalk {
  const std::vector<EngineSystem*>& systems;
  struct It {
    const std::vector<EngineSystem*>* v;
    size_t i;
    EngineSystem* operator*() const { return (*v)[i]; }
    It& operator++() {
      ++i;
      return *this;
    }
    // The argument is ignored: the size is read again at each step, so the walk ends only after
    // systems added during it.
    bool operator!=(const It&) const { return i < v->size(); }
  };
  It begin() const { return {&systems, 0}; }
  It end() const { return {&systems, 0}; }
};

}  // namespace

namespace {
Engine* g_engine = nullptr;
void logRefusedLink(const std::string& line) {
  if (g_engine) g_engine->log().error(line);
}
}  // namespace

Engine::Engine() {
  assert(!g_engine && "only one Engine may exist at a time");
  g_engine = this;
  store_ = std::make_unique<MemoryStore>();
  os::setRefusedLinkLog(&logRefusedLink);
}

Engine::~Engine() {
  // Scheduled work goes first, so no routine is left to run against objects being torn down.
  scheduler_.clear();
  if (scene_) {
    for (EngineSystem* s : SystemWalk{systems_}) s->sceneWillUnload(*scene_);
    scene_->destroyAll();
  }
  for (auto& s : survivors_) s->destroyNow();
  survivors_.clear();
  scene_.reset();
  os::setRefusedLinkLog(nullptr);
  // Cleared after the objects are destroyed, because their onDisable() and onDestroy() may still
  // call Engine::get().
  g_engine = nullptr;
}

Engine& Engine::get() {
  assert(g_engine && "no Engine: create one before using scene objects");
  return *g_engine;
}
Engine* Engine::current() { return g_engine; }

void Engine::setStore(std::unique_ptr<SettingsStore> s) { store_ = std::move(s); }

// ---------------------------------------------------------------- scenes

void Engine::loadScene(const std::string& name) { pendingScene_ = name; }

bool Engine::loadSceneNow(const std::string& name) {
  // Drops an earlier request, which would otherwise replace this scene at the end of the frame. A
  // loadScene() made later, in an awake() of the new scene, is kept.
  pendingScene_.clear();
  auto fail = [&](const std::string& reason) {
    log_.error("cannot load scene '" + name + "': " + reason);
    // The count rises with each failure, so a second failure with the same name and reason can
    // still be told from the first.
    loadFailure_ = {name, reason, loadFailure_.count + 1};
    return false;
  };
  if (!sceneFactory_) return fail("no scene factory");
  std::unique_ptr<Scene> next;
  // The new scene is built while the old one is still in place, so a failure here leaves the
  // current scene running.
  try {
    next = sceneFactory_(name);
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  if (!next) return fail("not found");
  setScene(std::move(next));
  // The old scene and the new one's parsed file are freed by now (most of a scene's memory is
  // taken once, at its load).
  os::releaseFreedMemory();
  return true;
}

// The next scene must not be null. Systems hear of the unload while the old objects are still
// alive, and of the new scene only after its active objects have been woken.
void Engine::setScene(std::unique_ptr<Scene> next) {
  if (scene_) {
    for (EngineSystem* s : SystemWalk{systems_}) s->sceneWillUnload(*scene_);
    scene_->destroyAll();
    scene_.reset();
  }
  std::erase_if(survivors_, [](const std::unique_ptr<GameObject>& o) { return !o->isAlive(); });
  scene_ = std::move(next);
  dirty_ = true;
  // Two passes: every object knows whether it is active before any awake() runs, so
  // lookups made in awake() find objects later in the file.
  suspendActivation_ = true;
  for (auto& r : scene_->roots()) {
    r->attachToScene(scene_.get(), true);
    r->refreshActivation();
  }
  suspendActivation_ = false;
  auto notify = [](auto& self, GameObject* o) -> void {
    if (!o->isAlive() || !o->activeInHierarchy()) return;
    for (size_t i = 0; i < o->components().size(); ++i) {
      Component* c = o->components()[i].get();
      // Conditions are tested again at every step because any callback may disable, deactivate or
      // destroy what follows. Each component gets awake() and then onEnable() before the next one
      // is woken, and parents come before children. The flags are set before the calls, so a
      // callback that leads back here cannot run them twice.
      if (!c->isAlive() || !o->activeInHierarchy()) continue;
      if (!c->awoken_) {
        c->awoken_ = true;
        c->awake();
      }
      if (c->isAlive() && c->enabled() && !c->enabledNotified_ && o->activeInHierarchy()) {
        c->enabledNotified_ = true;
        c->onEnable();
      }
    }
    for (size_t i = 0; i < o->children().size(); ++i) self(self, o->children()[i].get());
  };
  // A snapshot: a root marked to survive in its awake() leaves roots() mid-walk, and the
  // next root must still be woken.
  std::vector<Ref<GameObject>> roots;
  for (auto& r : scene_->roots()) roots.emplace_back(r.get());
  for (auto& r : roots)
    if (GameObject* o = r.get()) notify(notify, o);
  for (EngineSystem* s : SystemWalk{systems_}) s->sceneLoaded(*scene_);
}

void Engine::keepOnLoad(GameObject* root) {
  if (root->dontDestroyOnLoad()) return;
  root->setKeepOnLoadFlag();
  if (scene_) {
    // Ownership moves from the scene to survivors_, which setScene() does not destroy; it removes
    // only the dead ones.
    if (auto owned = scene_->detachRoot(root)) {
      owned->attachToScene(nullptr, true);
      survivors_.push_back(std::move(owned));
    }
  }
  dirty_ = true;
}

// ---------------------------------------------------------------- finding

void Engine::forEachObject(const std::function<void(GameObject*)>& fn) const {
  // Visits parents before children, the scene before the survivors, and skips a dead object with
  // its whole subtree. Inactive objects are included, so callers filter them. Indexes are used
  // because fn may add objects, which can move the vectors' storage.
  auto walk = [&](auto& self, GameObject* o) -> void {
    if (!o->isAlive()) return;
    fn(o);
    for (size_t i = 0; i < o->children().size(); ++i) self(self, o->children()[i].get());
  };
  if (scene_)
    for (size_t i = 0; i < scene_->roots().size(); ++i) walk(walk, scene_->roots()[i].get());
  for (size_t i = 0; i < survivors_.size(); ++i) walk(walk, survivors_[i].get());
}

GameObject* Engine::find(const std::string& name) const {
  GameObject* found = nullptr;
  forEachObject([&](GameObject* o) {
    // The walk cannot stop early, so the test on found is what keeps the first match.
    if (!found && o->activeInHierarchy() && o->name() == name) found = o;
  });
  return found;
}

GameObject* Engine::findWithTag(const std::string& tag) const {
  GameObject* found = nullptr;
  forEachObject([&](GameObject* o) {
    if (!found && o->activeInHierarchy() && o->tag() == tag) found = o;
  });
  return found;
}

std::vector<GameObject*> Engine::findGameObjectsWithTag(const std::string& tag) const {
  std::vector<GameObject*> out;
  forEachObject([&](GameObject* o) {
    if (o->activeInHierarchy() && o->tag() == tag) out.push_back(o);
  });
  return out;
}

GameObject* Engine::findPath(const std::string& path) const {
  if (scene_)
    if (GameObject* o = scene_->findPath(path)) return o;
  Scene tmp("");
  for (auto& s : survivors_) {
    const std::string& n = s->name();
    if (path == n) return s.get();
    // The slash test keeps "HUD2/Bar" from matching a root named "HUD". For "HUD/Bar/Fill" the
    // search starts at 4, takes "Bar", moves to 8 and takes "Fill". If a step finds no child, the
    // next survivor is tried.
    if (path.size() > n.size() && path.compare(0, n.size(), n) == 0 && path[n.size()] == '/') {
      GameObject* cur = s.get();
      size_t start = n.size() + 1;
      while (cur && start <= path.size()) {
        size_t slash = path.find('/', start);
        cur = cur->findChild(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
      }
      if (cur) return cur;
    }
  }
  return nullptr;
}

std::vector<Component*> Engine::allComponents() const {
  std::vector<Component*> out;
  forEachObject([&](GameObject* o) {
    for (auto& c : o->components())
      if (c->isAlive()) out.push_back(c.get());
  });
  return out;
}

GameObject* Engine::createObject(const std::string& name, GameObject* parent) {
  auto obj = std::make_unique<GameObject>(name);
  if (parent) return parent->addChild(std::move(obj));
  // With no scene loaded, an empty one is made to own the new root.
  if (!scene_) scene_ = std::make_unique<Scene>("");
  GameObject* o = scene_->addRoot(std::move(obj));
  o->refreshActivation();
  return o;
}

void Engine::destroy(GameObject* obj) {
  // The object stays alive and keeps getting its calls until endOfFrame().
  if (obj && obj->isAlive()) pendingDestroy_.emplace_back(obj);
}
void Engine::destroy(Component* c) {
  if (c && c->isAlive()) pendingDestroyComponents_.emplace_back(c);
}

// ---------------------------------------------------------------- frame

void Engine::addSystem(EngineSystem* s) { systems_.push_back(s); }
void Engine::removeSystem(EngineSystem* s) { std::erase(systems_, s); }

bool Engine::suspended() const {
  for (auto* s : systems_)
    if (s->suspendsGame()) return true;
  return false;
}

void Engine::setFocus(bool f) {
  if (focused == f) return;
  focused = f;
  // Loops over a copied list, so a handler may add components; those get no call for this change.
  for (Component* c : allComponents())
    if (c->isActiveAndEnabled()) c->onApplicationFocus(f);
}

void Engine::rebuildList() {
  if (!dirty_) return;
  dirty_ = false;
  unstarted_.clear();
  fixedList_.clear();
  updateList_.clear();
  lateList_.clear();
  forEachObject([&](GameObject* o) {
    if (!o->activeInHierarchy()) return;
    for (auto& c : o->components())
      if (c->isAlive()) {
        // Disabled components are listed too, since runStep() and runStarts() check that state at
        // the moment of the call.
        Component* p = c.get();
        if (!p->started_) unstarted_.push_back(p);
        if (!p->noFixedUpdate_) fixedList_.push_back(p);
        if (!p->noUpdate_) updateList_.push_back(p);
        if (!p->noLateUpdate_) lateList_.push_back(p);
      }
  });
}

// One pass of a per-frame step over its list; those found to have no such step leave the
// list (unless the structure changed meanwhile: then the next rebuild sorts them out).
template <class Call, class Skip>
void Engine::runStep(std::vector<Component*>& list, Call call, Skip skip) {
  bool dropped = false;
  for (size_t i = 0; i < list.size(); ++i) {
    Component* c = list[i];
    if (skip(c) || !c->isActiveAndEnabled()) continue;
    call(c);
    // The base version of a step sets the flag that skip() reads, so one call is enough to find
    // out. An override must therefore not call the base version, or it will stop being called.
    dropped = dropped || skip(c);
  }
  if (dropped && !dirty_) std::erase_if(list, skip);
}

void Engine::runStarts() {
  rebuildList();
  if (unstarted_.empty()) return;
  bool any = false;
  for (size_t i = 0; i < unstarted_.size(); ++i) {
    Component* c = unstarted_[i];
    if (!c->started_ && c->isActiveAndEnabled()) {
      // Set before the call so that start() cannot run twice. A disabled component stays in the
      // list and starts once it is enabled.
      c->started_ = true;
      any = true;
      c->start();
    }
  }
  // A start() may have changed the structure; then the next rebuild makes both lists anew.
  if (any && !dirty_) std::erase_if(unstarted_, [](Component* c) { return c->started_; });
}

void Engine::runFrame(double realDelta) {
  mainQueue_.drain();
  input_.beginFrame();
  for (EngineSystem* s : SystemWalk{systems_}) s->pollInput(input_);

  // A stall of 0.25 s counts as 0.1 s, so game time falls behind the clock instead of jumping.
  const float real = static_cast<float>(std::clamp(realDelta, 0.0, 0.1));
  time_.unscaledDeltaTime = real;
  time_.realtimeSinceStartup += real;
  ++time_.frameCount;
  if (suspended()) {
    // Covered by a full-screen ad: the game gets no frame and no game time.
    time_.deltaTime = 0.f;
    for (EngineSystem* s : SystemWalk{systems_}) s->advance();
    for (EngineSystem* s : SystemWalk{systems_}) s->render();
    // Leaving here also skips endOfFrame(): destroy and scene requests wait until the game
    // resumes.
    return;
  }

  const float dt = real * std::max(0.f, time_.timeScale);
  time_.fixedAccumulator += dt;
  const float fixedDt = time_.fixedDeltaTime;
  int steps = 0;
  while (time_.fixedAccumulator >= fixedDt && steps < 8) {
    time_.fixedAccumulator -= fixedDt;
    ++steps;
    runStarts();
    time_.deltaTime = fixedDt;
    runStep(fixedList_, [](Component* c) { c->fixedUpdate(); }, [](Component* c) { return c->noFixedUpdate_; });
    for (EngineSystem* s : SystemWalk{systems_}) s->fixedStep(fixedDt);
    // A separate walk, so every system has finished its fixedStep() before the first
    // afterFixedStep().
    for (EngineSystem* s : SystemWalk{systems_}) s->afterFixedStep();
  }
  // Drops time that eight steps could not use up. With a step of 0.02 and timeScale 2, a 0.1 s
  // frame adds 0.2; eight steps take 0.16, and the 0.04 left is cut to 0.02.
  if (steps == 8) time_.fixedAccumulator = std::min<double>(time_.fixedAccumulator, fixedDt);
  // The fraction of a step not yet simulated: 0.005 left of 0.02 gives 0.25.
  time_.interpolation = static_cast<float>(time_.fixedAccumulator / fixedDt);

  time_.deltaTime = dt;
  time_.time += dt;
  runStarts();
  runStep(updateList_, [](Component* c) { c->update(); }, [](Component* c) { return c->noUpdate_; });
  scheduler_.run(time_.time, time_.frameCount);
  // Brings in objects made by updates and delayed calls. Those have not had start() yet, hence the
  // started_ test below.
  rebuildList();
  runStep(lateList_, [](Component* c) {
    if (c->started_) c->lateUpdate();
  }, [](Component* c) { return c->noLateUpdate_; });
  for (EngineSystem* s : SystemWalk{systems_}) s->afterFrame();
  // Before drawing, so destroyed objects are not rendered and a newly loaded scene is shown in
  // this same frame.
  endOfFrame();
  for (EngineSystem* s : SystemWalk{systems_}) s->advance();
  for (EngineSystem* s : SystemWalk{systems_}) s->render();
}

void Engine::endOfFrame() {
  if (!pendingDestroy_.empty() || !pendingDestroyComponents_.empty()) {
    // The queues are emptied first because onDestroy() may call destroy() again; such requests
    // wait for the next endOfFrame().
    auto objs = std::move(pendingDestroy_);
    auto comps = std::move(pendingDestroyComponents_);
    pendingDestroy_.clear();
    pendingDestroyComponents_.clear();
    for (auto& c : comps)
      if (Component* p = c.get()) p->destroyNow();
    for (auto& o : objs)
      if (GameObject* p = o.get()) p->destroyNow();
    // Free what died: dead roots, dead children, dead components.
    auto sweep = [](auto& self, std::vector<std::unique_ptr<GameObject>>& v) -> void {
      std::erase_if(v, [](const std::unique_ptr<GameObject>& o) { return !o->isAlive(); });
      for (auto& o : v) {
        o->removeDeadComponents();
        self(self, const_cast<std::vector<std::unique_ptr<GameObject>>&>(o->children()));
      }
    };
    if (scene_) sweep(sweep, const_cast<std::vector<std::unique_ptr<GameObject>>&>(scene_->roots()));
    sweep(sweep, survivors_);
    // The per-frame lists may still point to what was just freed.
    dirty_ = true;
  }
  if (!pendingScene_.empty()) {
    // A copy is needed: loadSceneNow() takes the name by reference and clears pendingScene_
    // itself.
    const std::string name = pendingScene_;
    pendingScene_.clear();
    loadSceneNow(name);
  }
}

}  // namespace patrol
