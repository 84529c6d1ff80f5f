// The engine core in-process: component lifecycle, delayed calls and routines on game time,
// handles that go stale, deferred destruction, scene replacement and survivors.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>

#include "platform/content/Registry.h"
#include "platform/content/SceneLoader.h"
#include "platform/engine/Engine.h"
#include "support/GameRun.h"

using namespace patrol;

namespace {

// The shared log behind the lifecycle tests: each Probe hook, delayed call and routine step
// appends "label:event", some with "@frame", and the tests compare the text and its order. It is
// global, so it outlives a single test. EngineFixture empties it in SetUp; the SceneFiles tests
// also build probes but never read it. The tests drive an engine by hand, one fixed frame at a
// time, so the frame numbers in the log are exact.
std::vector<std::string> g_events;

// Records what the engine does to it and carries one field of each shape the scene loader tests
// need: a string, a list of references, an array bound element by element and a single reference.
class Probe : public Component {
 public:
  std::string label = "p";
  std::vector<Ref<GameObject>> links;
  std::array<std::string, 2> slot;  // fields "slot1", "slot2"
  Ref<GameObject> other;
  int updates = 0;
  // A one-shot request, so a test can have the routine begin inside the engine's update stage
  // rather than from the test's own code.
  bool stepsFromUpdate = false;  // start `steps` in the next update
  void awake() override { g_events.push_back(label + ":awake"); }
  void onEnable() override { g_events.push_back(label + ":enable"); }
  void start() override { g_events.push_back(label + ":start"); }
  void update() override {
    ++updates;
    if (stepsFromUpdate) {
      // Cleared before the start, otherwise every later update would begin another run of three
      // steps and the count of logged steps would be wrong.
      stepsFromUpdate = false;
      startRoutine(steps(3));
    }
  }
  void onDisable() override { g_events.push_back(label + ":disable"); }
  void onDestroy() override { g_events.push_back(label + ":destroy"); }
  void ping() { g_events.push_back(label + ":ping@" + std::to_string(Engine::get().time().frameCount)); }
  // The code up to co_await runs inside startRoutine, so "blink-start" is logged at once. The rest
  // runs when the given game time has passed, which stretches when timeScale falls.
  Routine blink(float seconds) {
    g_events.push_back(label + ":blink-start");
    co_await WaitForSeconds{seconds};
    g_events.push_back(label + ":blink-end@" + std::to_string(Engine::get().time().frameCount));
  }
  // One step a frame, each waiting for the next frame.
  Routine steps(int n) {
    // The step is logged before the wait, so n steps make n waits, and one more resume after the
    // last step ends the routine without logging.
    for (int i = 0; i < n; ++i) {
      g_events.push_back(label + ":step@" + std::to_string(Engine::get().time().frameCount));
      co_await WaitForNextFrame{};
    }
  }
  // Takes no argument so that it can be registered as an operation and begun by name through
  // invoke.
  void startSteps() { startRoutine(steps(3)); }
};

// The names given here are the ones the tests use in scene JSON and in invoke, so renaming one
// means changing those strings too.
PATROL_COMPONENT(Probe) {
  t.field("label", &Probe::label);
  t.field("links", &Probe::links);
  // Names count from 1 and the array from 0: "slot1" fills slot[0] and "slot2" fills slot[1].
  for (size_t i = 0; i < 2; ++i) t.field("slot" + std::to_string(i + 1), &Probe::slot, i);
  t.field("other", &Probe::other);
  t.op("ping", &Probe::ping);
  t.op("startSteps", &Probe::startSteps);
}

// Each test gets a fresh fixture and so a fresh Engine, with frame count and time scale back at
// their starting values.
struct EngineFixture : ::testing::Test {
  Engine engine;
  void SetUp() override { g_events.clear(); }
  void frames(int n) {
    // A fixed 1/60 s per frame keeps the timing independent of the machine: 30 frames are always
    // half a second before scaling.
    for (int i = 0; i < n; ++i) engine.runFrame(1.0 / 60.0);
  }
  Probe* probe(const std::string& name, GameObject* parent = nullptr, bool active = true) {
    GameObject* o = engine.createObject(name, parent);
    // Activity is set before the component is added, so a probe asked for as inactive is never
    // attached to an active object.
    o->setActive(active);
    auto* p = o->addComponent<Probe>();
    // The label arrives after addComponent, so an event logged during that call would still carry
    // the default "p".
    p->label = name;
    return p;
  }
};

}  // namespace

TEST_F(EngineFixture, AwakeOnFirstActivationThenEnableStartAndDisable) {
  GameObject* root = engine.createObject("root");
  root->setActive(false);
  GameObject* child = engine.createObject("child", root);
  Probe* p = child->addComponent<Probe>();
  p->label = "c";
  EXPECT_TRUE(g_events.empty()) << "nothing wakes under an inactive parent";
  root->setActive(true);
  // Both events come from setActive itself, as no frame has run yet; start has to wait for the
  // first frame.
  EXPECT_EQ(g_events, (std::vector<std::string>{"c:awake", "c:enable"}));
  frames(1);
  EXPECT_EQ(g_events.back(), "c:start");
  // One frame gives both start and the first update.
  EXPECT_EQ(p->updates, 1);
  root->setActive(false);
  frames(3);
  EXPECT_EQ(g_events.back(), "c:disable");
  EXPECT_EQ(p->updates, 1) << "inactive components get no frames";
  root->setActive(true);
  EXPECT_EQ(g_events.back(), "c:enable") << "awake and start run once only";
  p->setEnabled(false);
  EXPECT_EQ(g_events.back(), "c:disable");
}

TEST_F(EngineFixture, DelayedCallsAndRoutinesRunOnGameTime) {
  Probe* p = probe("p");
  // This makes the frame count 1, which is why a call due 60 frames later is logged as "@61".
  frames(1);
  p->invoke("ping", 0.5f);
  p->startRoutine(p->blink(0.5f));
  EXPECT_EQ(g_events.back(), "p:blink-start") << "a routine runs to its first wait at once";
  engine.time().timeScale = 0.5f;  // 0.5 s of game time now takes 60 frames
  // At half speed a frame is 1/120 s of game time, so 59 frames give about 0.492 s, just short of
  // the 0.5 s both waits need.
  frames(59);
  EXPECT_EQ(g_events.back(), "p:blink-start");
  frames(1);
  ASSERT_GE(g_events.size(), 2u);
  // Both fall due in the same frame, and the order in the log shows that delayed calls run before
  // waiting routines resume.
  EXPECT_EQ(g_events[g_events.size() - 2], "p:ping@61");
  EXPECT_EQ(g_events.back(), "p:blink-end@61");
}

// A wait for the next frame resumes in the frame after the wait, whichever stage it was made
// from: update (before the frame's routine stage), a delayed call, or the routine stage itself.
TEST_F(EngineFixture, AWaitForTheNextFrameResumesInTheNextFrame) {
  struct Case {
    const char* from;
    // A plain function pointer is enough because the lambdas below capture nothing; each gets its
    // probe as the argument.
    void (*begin)(Probe&);
  };
  const Case cases[] = {
      {"update", [](Probe& p) { p.stepsFromUpdate = true; }},
      {"a delayed call", [](Probe& p) { p.invoke("startSteps", 0.f); }},
      {"outside a frame", [](Probe& p) { p.startSteps(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    // The engine and the log are shared by the three cases, so the steps of the case before must
    // go or the count of three would fail.
    g_events.clear();
    Probe* p = probe(std::string("s") + c.from);
    frames(1);
    // The count carries on across cases. It is 1 for the first, giving steps at 2, 3 and 4; then
    // 8, giving 9, 10 and 11; then 15, giving 15, 16 and 17.
    const std::int64_t before = engine.time().frameCount;
    c.begin(*p);
    // More frames than three steps need, so a surplus step would show up in the count.
    frames(5);
    std::vector<std::string> steps;
    for (const auto& e : g_events)
      if (e.find(":step@") != std::string::npos) steps.push_back(e.substr(e.find('@') + 1));
    ASSERT_EQ(steps.size(), 3u);
    // Begun outside a frame it first runs at once (frame `before`); otherwise in frame before + 1.
    const std::int64_t first = std::stoll(steps[0]);
    EXPECT_EQ(first, before + (std::string(c.from) == "outside a frame" ? 0 : 1));
    EXPECT_EQ(std::stoll(steps[1]), first + 1) << "one step a frame";
    EXPECT_EQ(std::stoll(steps[2]), first + 2);
    // The extra frame after this lets the deferred destruction finish before the next case adds
    // its probe.
    engine.destroy(p->gameObject());
    frames(1);
  }
}

TEST_F(EngineFixture, DelayedCallsAndRoutinesDieWithTheirComponent) {
  Probe* p = probe("p");
  frames(1);
  p->invoke("ping", 0.1f);
  p->startRoutine(p->blink(0.1f));
  engine.destroy(p->gameObject());
  frames(1);
  EXPECT_EQ(g_events.back(), "p:destroy");
  // Both waits were for 0.1 s, about 6 frames, so 30 frames go well past the moment they would
  // have fired.
  frames(30);
  EXPECT_EQ(g_events.back(), "p:destroy") << "nothing of a destroyed component runs";
  // The silent log alone would not show a routine still held by the scheduler; this checks that it
  // was dropped as well.
  EXPECT_EQ(engine.scheduler().liveRoutines(), 0u);
}

TEST_F(EngineFixture, RefsGoStaleAndDestructionWaitsForTheFrameEnd) {
  Probe* p = probe("target");
  Ref<GameObject> ref(p->gameObject());
  // Only the object is destroyed below, so this handle shows that references to its components go
  // stale with it.
  Ref<Probe> cref(p);
  engine.destroy(p->gameObject());
  EXPECT_TRUE(ref) << "destruction is deferred to the end of the frame";
  frames(1);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(cref);
  EXPECT_TRUE(ref.isStale());
  EXPECT_EQ(engine.find("target"), nullptr);
}

TEST_F(EngineFixture, FindSeesActiveObjectsOnlyAndSurvivorsOutliveLoads) {
  probe("visible");
  // Inactive and the only holder of the tag, so the lookup by name and the lookup by tag must both
  // come back null.
  probe("hidden", nullptr, false)->gameObject()->setTag("Crash");
  probe("keeper")->gameObject()->markDontDestroyOnLoad();
  EXPECT_NE(engine.find("visible"), nullptr);
  EXPECT_EQ(engine.find("hidden"), nullptr);
  EXPECT_EQ(engine.findWithTag("Crash"), nullptr);
  EXPECT_NE(engine.findPath("hidden"), nullptr) << "paths reach inactive objects";
  engine.setScene(std::make_unique<Scene>("Next"));
  EXPECT_EQ(engine.activeSceneName(), "Next");
  // No frame has run since setScene, so the old scene's objects must be gone at once, not at a
  // frame's end.
  EXPECT_EQ(engine.find("visible"), nullptr);
  EXPECT_NE(engine.find("keeper"), nullptr);
}

TEST_F(EngineFixture, FixedStepsFollowTheTimeScale) {
  struct Counter : Component {
    int steps = 0;
    void fixedUpdate() override { ++steps; }
  };
  auto* c = engine.createObject("c")->addComponent<Counter>();
  frames(60);
  EXPECT_EQ(c->steps, 60);
  engine.time().timeScale = 0.1f;
  frames(60);
  // 60 frames at a tenth of the speed are 0.1 s of game time, or 6 steps of 1/60 s, on top of the
  // 60 already counted.
  EXPECT_EQ(c->steps, 66);
  engine.time().timeScale = 0.f;
  // With time stopped the frames still run but no fixed step may happen.
  frames(60);
  EXPECT_EQ(c->steps, 66);
}

// ------------------------------------------------------------------ scene files

TEST(SceneFiles, TemplatesRepeatAndReferences) {
  Engine engine;
  SceneLoader loader(".");
  // The inner "repeat" over k sits inside a template that is itself repeated over n, so
  // "${n}.${k}" needs both variables at once.
  const json doc = json::parse(R"({
    "templates": { "Row": { "name": "Row${n}", "active": false,
                             "components": [ { "type": "Probe", "label": "row ${n+1}" } ],
                             "children": [ { "name": "Cell${n}", "components": [ { "type": "Probe", "label": "cell ${n*2}" } ],
                                             "children": [ { "repeat": { "var": "k", "from": 1, "to": 2 },
                                                             "object": { "name": "Dot${k}", "components": [ { "type": "Probe", "label": "${n}.${k}" } ] } } ] } ] } },
    "objects": [
      { "name": "Grid", "children": [ { "repeat": { "var": "n", "from": 1, "to": 3 }, "object": { "use": "Row" } } ] },
      { "name": "Watcher", "components": [ { "type": "Probe", "label": "${none}" } ] } ] })");
  // "${none}" names a variable that no repeat or "with" defines; the load must fail rather than
  // leave the text as it stands.
  EXPECT_THROW(loader.loadJson(doc, "grid.json", "G"), ContentError);
  json ok = doc;
  ok["objects"][1]["components"][0]["label"] = "w";
  auto scene = loader.loadJson(ok, "grid.json", "G");
  GameObject* row3 = scene->findPath("Grid/Row3");
  ASSERT_NE(row3, nullptr);
  EXPECT_FALSE(row3->activeSelf());
  // With n = 3, "${n+1}" is worked out as a number, giving "row 4", not "row 3+1".
  EXPECT_EQ(row3->getComponent<Probe>()->label, "row 4");
  // Children are built with the variables in force where they stand, at every depth.
  GameObject* cell = scene->findPath("Grid/Row3/Cell3");
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->getComponent<Probe>()->label, "cell 6");
  GameObject* dot = scene->findPath("Grid/Row2/Cell2/Dot2");
  ASSERT_NE(dot, nullptr);
  EXPECT_EQ(dot->getComponent<Probe>()->label, "2.2");
}

// Objects and lists that follow a data table: a "repeat" over its rows and a field's "each".
TEST(SceneFiles, RepeatsAndListsFollowTheirDataTable) {
  Engine engine;
  const std::filesystem::path dir = test::freshDir("rows");
  // Only the number of rows matters here: the objects are named by index, Row0 to Row2, and the
  // "name" values go unused.
  std::ofstream(dir / "rows.json") << R"({"rows": [{"name": "a"}, {"name": "b"}, {"name": "c"}]})";
  SceneLoader loader(dir.string());
  const json doc = json::parse(R"({
    "templates": {"Holder": {"name": "Holder", "components": [{"type": "Probe", "label": "k${k}", "slot2": "s${k}",
                   "links": {"$data": "rows.json", "pointer": "/rows", "each": "All/Row${index}"}}]}},
    "objects": [
      {"name": "All", "children": [{"repeat": {"var": "i", "over": {"$data": "rows.json", "pointer": "/rows"}}, "object": {"name": "Row${i}"}}]},
      {"name": "Later", "children": [{"repeat": {"var": "i", "from": 1, "over": {"$data": "rows.json", "pointer": "/rows"}}, "object": {"name": "Row${i}"}}]},
      {"use": "Holder", "with": {"k": 7}}]})");
  auto scene = loader.loadJson(doc, "rows-scene.json", "R");
  ASSERT_EQ(scene->findPath("All")->children().size(), 3u);
  // "from": 1 skips the first of three rows but keeps the table's own index, so the children are
  // Row1 and Row2.
  ASSERT_EQ(scene->findPath("Later")->children().size(), 2u);
  EXPECT_EQ(scene->findPath("Later")->child(0)->name(), "Row1");
  auto* p = scene->findPath("Holder")->getComponent<Probe>();
  EXPECT_EQ(p->label, "k7");
  EXPECT_EQ(p->slot[0], "");
  EXPECT_EQ(p->slot[1], "s7");
  ASSERT_EQ(p->links.size(), 3u);
  // "each" makes one path per row from ${index}, and the references must come out in row order as
  // the very objects built under "All".
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(p->links[i].get(), scene->findPath("All/Row" + std::to_string(i)));

  // Each pair is a faulty scene and a part of the message it must give. "/rows/0" points at a
  // single row, an object, where an array is required.
  const char* bad[][2] = {
      {R"({"objects": [{"repeat": {"var": "i", "over": [1, 2]}, "object": {"name": "X"}}]})", "\"over\" needs"},
      {R"({"objects": [{"repeat": {"var": "i", "over": {"$data": "rows.json", "pointer": "/rows/0"}}, "object": {"name": "X"}}]})",
       "\"over\" needs an array"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "links": {"$data": "rows.json", "pointer": "/rows/0", "each": "A"}}]}]})",
       "\"each\" needs"},
  };
  for (const auto& [text, says] : bad) {
    try {
      loader.loadJson(json::parse(text), "rows-bad.json", "B");
      // Reached only if the load did not throw; without it a scene wrongly accepted would pass
      // unnoticed.
      ADD_FAILURE() << text << ": no error";
    } catch (const ContentError& e) {
      EXPECT_NE(std::string(e.what()).find("rows-bad.json"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(says), std::string::npos) << e.what();
    }
  }
}

TEST(SceneFiles, ErrorsNameTheFileTheObjectAndTheField) {
  Engine engine;
  SceneLoader loader(".");
  struct Case {
    const char* doc;
    const char* expect;
    const char* comment;
  };
  // The expected texts are fragments, matched anywhere in the message. Nested objects are named by
  // their full path, as in 'A/B', and fields by component type and field name.
  const Case cases[] = {
      {R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})", "bad.json: object 'A', field 'Nope'", "unknown type"},
      {R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Probe", "label": 3}]}]}]})",
       "bad.json: object 'A/B', field 'Probe.label': expected a string", "wrong field type"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "colour": "red"}]}]})",
       "object 'A', field 'Probe.colour': unknown field", "unknown field"},
      {R"({"objects": [{"name": "A", "position": [1, 2]}]})", "object 'A', field 'position': expected [x, y, z]", "short vector"},
      {R"({"objects": [{"name": "A", "components": [{"type": "LoadNextScene", "loadingShow": "Nowhere"}]}]})",
       "field 'LoadNextScene.loadingShow': no object at path 'Nowhere'", "dangling reference"},
      {R"({"objects": [{"name": "A", "components": [{"type": "LoadNextScene", "loadingShow": "A"}]}]})",
       "object 'A' has no component of the expected type", "reference to the wrong kind"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Button", "onClick": [{"target": "A", "call": "Probe.nothing"}]}]}]})",
       "has no operation 'nothing'", "button bound to a missing operation"},
      {R"({"objects": [{"nom": "A"}]})", "object without a \"name\"", "missing name"},
      {R"({"objects": {}})", "no \"objects\" array", "wrong top level"},
  };
  for (const Case& c : cases) {
    try {
      loader.loadJson(json::parse(c.doc), "bad.json", "S");
      ADD_FAILURE() << c.comment << ": no error";
    } catch (const ContentError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << c.comment << ": " << e.what();
    }
  }
}

TEST(SceneFiles, PickBuildsOnlyTheChosenChildAndNullsReferencesIntoTheOthers) {
  Engine engine;
  SceneLoader loader(".");
  std::string chosen;
  // The chooser captures the string by reference, so assigning to it changes what the next load
  // picks without registering again.
  SceneLoader::setChooser("test-set", [&] { return chosen; });
  // "Holder" refers into B; "Set" picks one of A, B, C.
  const json doc = json::parse(R"({"objects": [
    {"name": "Set", "pick": "test-set", "children": [
      {"name": "A", "children": [{"name": "Inner"}]}, {"name": "B", "children": [{"name": "Inner"}]}, {"name": "C"}]},
    {"name": "Holder", "components": [{"type": "Probe", "other": "Set/B/Inner"}]}]})");
  struct Case {
    std::string choice;
    std::vector<std::string> built;
    bool refSet;
  };
  const Case cases[] = {
      {"B", {"B"}, true},
      {"A", {"A"}, false},              // the reference into B is null, not an error
      {"", {"A", "B", "C"}, true},      // no choice: all of them
      {"Z", {"A", "B", "C"}, true},     // a choice naming none of them: all of them
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("choice '" + c.choice + "'");
    chosen = c.choice;
    auto scene = loader.loadJson(doc, "pick.json", "P");
    std::vector<std::string> built;
    for (const auto& k : scene->findPath("Set")->children()) built.push_back(k->name());
    EXPECT_EQ(built, c.built);
    EXPECT_EQ(scene->findPath("Holder")->getComponent<Probe>()->other.get() != nullptr, c.refSet);
  }
  // A reference to an object that is in no child at all is still an error.
  chosen = "A";
  json dangling = doc;
  // Set has no child D to leave out, so the path counts as a mistake in the scene and not as the
  // result of a pick.
  dangling["objects"][1]["components"][0]["other"] = "Set/D";
  EXPECT_THROW(loader.loadJson(dangling, "pick.json", "P"), ContentError);
  json bad = doc;
  // "pick" must be a string naming a chooser, so a number is an error.
  bad["objects"][0]["pick"] = 3;
  EXPECT_THROW(loader.loadJson(bad, "pick.json", "P"), ContentError);
  // The chooser is registered through a static call and refers to a local string, so it has to be
  // removed before that string goes out of scope.
  SceneLoader::setChooser("test-set", nullptr);
}

TEST(SceneFiles, SyntaxErrorsGiveLineAndColumn) {
  Engine engine;
  const std::string dir = ::testing::TempDir() + "/scenefiles";
  std::filesystem::create_directories(dir + "/scenes");
  std::ofstream(dir + "/scenes/Broken.json") << "{\n  \"objects\": [\n    { \"name\": \"A\", }\n  ]\n}\n";
  SceneLoader loader(dir);
  try {
    loader.load("Broken");
    ADD_FAILURE() << "no error";
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("scenes/Broken.json"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("line 3"), std::string::npos) << e.what();
  }
  // Names that climb out of the content directory must end in a ContentError, both for scenes and
  // for plain JSON files.
  EXPECT_THROW(loader.load("../etc"), ContentError);
  EXPECT_THROW(loader.readJson("../outside.json"), ContentError);
}

TEST_F(EngineFixture, DestroyQueuedBeforeASceneIsReplacedIsHarmless) {
  // Found by fuzzing: a destroy asked for, then the scene replaced before the frame's end.
  Probe* p = probe("doomed");
  // Both the object and its component are queued, and the scene that owns them goes before the
  // queue is worked through. The frames that follow must cope with entries whose targets no longer
  // exist.
  engine.destroy(p->gameObject());
  engine.destroy(p);
  engine.setScene(std::make_unique<Scene>("Other"));
  frames(2);
  EXPECT_EQ(engine.activeSceneName(), "Other");
}
