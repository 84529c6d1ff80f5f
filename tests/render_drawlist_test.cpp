// The 3D front end without a window: a small scene built in code becomes draw lists with
// the right passes, order, culling, levels of detail and static pieces; and the particles
// it draws move in the engine's advance stage, drawn or not.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/Engine.h"
#include "platform/render/DrawList.h"
#include "platform/render/Mesh.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/ReflectionProbe.h"
#include "platform/render/Scene3D.h"

using namespace patrol;

namespace {

// An engine with a main camera at `eye` looking along `forward`, and the game's materials.
struct SceneFixture : ::testing::Test {
  Engine engine;
  MaterialLibrary materials;
  std::unique_ptr<RenderFrontEnd> fe;

  void SetUp() override {
    materials.load(std::string(PATROL_CONTENT_DIR) + "/materials.json", engine.log());
    fe = std::make_unique<RenderFrontEnd>(materials, engine.log());
    camera(Vec3(0, 2, 0), Vec3(0, 0, 1));
  }

  GameObject* camera(Vec3 eye, Vec3 forward, const std::string& name = "Main Camera") {
    GameObject* o = engine.createObject(name);
    if (name == "Main Camera") o->setTag("MainCamera");
    o->setPosition(eye);
    o->setRotation(lookRotation(forward));
    o->addComponent<Camera>();
    return o;
  }

  MeshRenderer* box(const std::string& name, Vec3 at, bool isStatic = false, float alpha = 1.f, const std::string& material = "") {
    GameObject* o = engine.createObject(name);
    o->setPosition(at);
    auto* mr = o->addComponent<MeshRenderer>();
    mr->isStatic = isStatic;
    mr->color.w = alpha;
    mr->material.name = material;
    return mr;
  }

  const FrameDrawList& build() {
    fe->build(engine, 640, 360);
    return fe->frame();
  }

  static std::vector<std::string> names(const FrameDrawList& f, DrawPass p) {
    std::vector<std::string> out;
    for (std::uint32_t i : f.inPass(p)) out.push_back(f.items[i].object->name());
    return out;
  }

  static const DrawItem& item(const FrameDrawList& f, const std::string& name) {
    for (const DrawItem& it : f.items)
      if (it.object->name() == name) return it;
    throw std::runtime_error("no item " + name);
  }
};

using RenderFrontEndTest = SceneFixture;

// The scene's fog for one test (no skybox, so RenderSettings' own range counts).
struct Fog {
  float start0 = RenderSettings::fogNear, end0 = RenderSettings::fogFar;
  MaterialRef sky0 = RenderSettings::skybox;
  Fog(float start, float end) {
    RenderSettings::fogNear = start;
    RenderSettings::fogFar = end;
    RenderSettings::skybox = MaterialRef{};
  }
  ~Fog() {
    RenderSettings::fogNear = start0;
    RenderSettings::fogFar = end0;
    RenderSettings::skybox = sky0;
  }
};

// Solid things near to far (the depth test then rejects hidden pixels before they are
// shaded), see-through things far to near (each blends over what is behind it), each look in
// its own pass.
TEST_F(RenderFrontEndTest, SolidNearToFarSeeThroughFarToNearEachInItsPass) {
  box("Solid30", Vec3(0, 0, 30));
  box("Solid10", Vec3(0, 0, 10));
  box("Solid20", Vec3(0, 0, 20));
  box("Glass5", Vec3(1, 0, 5), false, 0.5f);
  box("Glass25", Vec3(1, 0, 25), false, 0.5f);
  box("Glass15", Vec3(1, 0, 15), false, 1.f, "glass");
  box("Paint12", Vec3(-2, 0, 12), false, 1.f, "chrome");
  box("Paint8", Vec3(-2, 0, 8), false, 1.f, "car_paint");
  box("Floor", Vec3(0, -1, 10), false, 1.f, "mirror_floor");
  const FrameDrawList& f = build();
  EXPECT_EQ(names(f, DrawPass::Moving), (std::vector<std::string>{"Solid10", "Solid20", "Solid30"}));
  EXPECT_EQ(names(f, DrawPass::Reflective), (std::vector<std::string>{"Paint8", "Paint12"}));
  EXPECT_EQ(names(f, DrawPass::Transparent), (std::vector<std::string>{"Glass25", "Glass15", "Glass5"}));
  EXPECT_EQ(names(f, DrawPass::Mirror), (std::vector<std::string>{"Floor"}));
  ASSERT_EQ(f.mirrorRanges.size(), 1u);
  EXPECT_EQ(f.mirrorRanges[0].material->name, "mirror_floor");
  EXPECT_EQ(item(f, "Glass15").pass, DrawPass::Transparent) << "a transparent material";

  // The batches hold exactly the listed items' triangles, in the listed order.
  const auto boxTris = static_cast<size_t>(builtinMesh("box")->indices.size());
  EXPECT_EQ(f.moving.idx.size(), 3 * boxTris);
  EXPECT_EQ(f.transparent.idx.size(), 3 * boxTris);
  EXPECT_EQ(f.reflective.idx.size(), 2 * boxTris);
  const LitVertex& firstMoving = f.moving.verts.front();
  EXPECT_NEAR(firstMoving.z, 10.f, 0.51f) << "the nearest solid box comes first";
  const LitVertex& firstGlass = f.transparent.verts.front();
  EXPECT_NEAR(firstGlass.z, 25.f, 0.51f) << "the farthest see-through box comes first";
}

// A moving thing the only camera cannot see is left out (and says why), unless another view
// may see it this frame; static things stay in the batch and each view skips their pieces.
TEST_F(RenderFrontEndTest, MovingThingsOutOfViewAreCulledUnlessAnotherViewMaySeeThem) {
  box("Ahead", Vec3(0, 0, 20));
  box("Behind", Vec3(0, 0, -20));
  box("StaticBehind", Vec3(0, 0, -200), true);
  box("StaticAhead", Vec3(0, 0, 200), true);
  {
    const FrameDrawList& f = build();
    EXPECT_EQ(item(f, "Ahead").culled, Culled::Visible);
    EXPECT_EQ(item(f, "Behind").culled, Culled::OutsideView);
    EXPECT_EQ(names(f, DrawPass::Moving), std::vector<std::string>{"Ahead"});
    EXPECT_EQ(f.moving.idx.size(), builtinMesh("box")->indices.size());
    EXPECT_EQ(item(f, "StaticBehind").culled, Culled::Visible);
    EXPECT_EQ(f.staticPieces.size(), 2u);
    std::vector<IndexRange> ranges;
    const ViewSetup& v = f.views.at(0).view;
    fe->orderStaticPieces(v, ranges);
    ASSERT_EQ(ranges.size(), 1u) << "the piece behind the camera is skipped";
    const StaticBatchPiece& ahead = f.staticPieces[1];
    EXPECT_GT(ahead.lo.z, 100.f);
    EXPECT_EQ(ranges[0].first, ahead.first);
    EXPECT_EQ(ranges[0].count, ahead.count);
  }
  camera(Vec3(0, 2, 0), Vec3(0, 0, -1), "Rear Camera");
  const FrameDrawList& f = build();
  EXPECT_EQ(f.views.size(), 2u);
  EXPECT_EQ(item(f, "Behind").culled, Culled::Visible) << "a second camera may see it";
}

// A probe asked to render is listed with its six cube faces seen from where it stands (its
// resolution within 16 to 512), and what only it may see is not culled; a probe not asked, or
// one the back end has drawn, is not listed.
TEST_F(RenderFrontEndTest, AProbeAskedToRenderListsItsCubeFacesAndKeepsWhatItSees) {
  box("Behind", Vec3(0, 0, -20));
  GameObject* o = engine.createObject("Probe");
  o->setPosition(Vec3(3, 1, -5));
  auto* probe = o->addComponent<ReflectionProbe>();
  probe->resolution = 4096;
  probe->intensity = 0.7f;
  EXPECT_TRUE(build().probeViews.empty()) << "not asked";
  EXPECT_EQ(item(fe->frame(), "Behind").culled, Culled::OutsideView);

  probe->RenderProbe();
  const FrameDrawList& f = build();
  ASSERT_EQ(f.probeViews.size(), 1u);
  const ProbeViews& pv = f.probeViews[0];
  EXPECT_EQ(pv.probe, probe);
  EXPECT_EQ(pv.size, 512);
  EXPECT_FLOAT_EQ(pv.intensity, 0.7f);
  EXPECT_EQ(item(f, "Behind").culled, Culled::Visible) << "the probe may see it";
  const Vec3 dirs[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (int face = 0; face < 6; ++face) {
    const ViewSetup& v = pv.faces[static_cast<size_t>(face)];
    EXPECT_EQ(v.eye, Vec3(3, 1, -5));
    // The face looks along its axis: a point one metre that way lands in the middle of it.
    const Vec4 clip = v.projection * v.view * Vec4(Vec3(3, 1, -5) + dirs[face], 1.f);
    EXPECT_NEAR(clip.x / clip.w, 0.f, 1e-5f) << "face " << face;
    EXPECT_NEAR(clip.y / clip.w, 0.f, 1e-5f) << "face " << face;
    EXPECT_GT(clip.w, 0.f) << "face " << face << ": in front";
    // 90 degrees square: a point 45 degrees off the axis lands on the face's edge.
    const Vec3 side = face < 2 ? Vec3(0, 0, 1) : Vec3(1, 0, 0);
    const Vec4 edge = v.projection * v.view * Vec4(Vec3(3, 1, -5) + dirs[face] + side, 1.f);
    EXPECT_NEAR(std::abs(edge.x / edge.w) + std::abs(edge.y / edge.w), 1.f, 1e-4f) << "face " << face;
    EXPECT_FALSE(v.drawEffects);
    EXPECT_FALSE(v.drawMirrors);
  }
  probe->pending = false;  // what the back end does when it has drawn the cube
  EXPECT_TRUE(build().probeViews.empty());
}

// Each view draws the static pieces it sees nearest first, one run per stretch that is
// contiguous in the batch; the batch is built again only when the static set changes.
TEST_F(RenderFrontEndTest, StaticPiecesDrawNearestFirstAndRebuildOnlyOnChange) {
  MeshRenderer* near = box("Near", Vec3(0, 0, 10), true);
  box("Middle", Vec3(0, 0, 100), true);
  box("Far", Vec3(0, 0, 200), true);
  build();
  EXPECT_EQ(fe->staticRebuilds(), 1);
  const FrameDrawList& f = build();
  EXPECT_EQ(fe->staticRebuilds(), 1) << "an unchanged static set keeps its batch";
  EXPECT_FALSE(f.staticChanged);
  ASSERT_EQ(f.staticPieces.size(), 3u);  // 64 m squares: z 10, 100, 200

  // From the far end looking back, the far piece is nearest: the batch order runs the other way.
  std::vector<IndexRange> ranges;
  ViewSetup back;
  back.eye = Vec3(0, 2, 260);
  back.view = Camera::viewFromPose(back.eye, lookRotation(Vec3(0, 0, -1)));
  back.projection = glm::perspective(glm::radians(60.f), 16.f / 9.f, 0.3f, 1000.f);
  fe->orderStaticPieces(back, ranges);
  ASSERT_EQ(ranges.size(), 3u);
  EXPECT_EQ(ranges[0].first, f.staticPieces[2].first);
  EXPECT_EQ(ranges[1].first, f.staticPieces[1].first);
  EXPECT_EQ(ranges[2].first, f.staticPieces[0].first);
  // From the near end they are contiguous, nearest first: one run.
  const ViewSetup& v = f.views.at(0).view;
  fe->orderStaticPieces(v, ranges);
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0].count, static_cast<std::uint32_t>(f.staticBatch.idx.size()));

  near->gameObject()->setPosition(Vec3(0, 0, 12));
  EXPECT_TRUE(build().staticChanged);
  EXPECT_EQ(fe->staticRebuilds(), 2);
}

// An item with simpler meshes draws the one for its distance from the eye, and nothing past
// its draw distance.
TEST_F(RenderFrontEndTest, LevelOfDetailFollowsTheDistanceAndEndsAtTheDrawDistance) {
  auto lod = [](const char* prim) { return std::make_shared<MeshData>(*builtinMesh(prim)); };
  struct Case {
    float z;
    int lod;
    Culled culled;
  };
  const Case cases[] = {{20.f, 0, Culled::Visible}, {80.f, 1, Culled::Visible}, {200.f, 2, Culled::Visible}, {400.f, 2, Culled::TooFar}};
  for (const Case& c : cases) {
    MeshRenderer* mr = box("Tree" + std::to_string(static_cast<int>(c.z)), Vec3(0, 0, c.z));
    mr->mesh = "sphere";
    mr->setLods({{lod("cylinder"), 50.f}, {lod("quad"), 150.f}}, 300.f);
  }
  const FrameDrawList& f = build();
  size_t drawn = 0;
  for (const Case& c : cases) {
    const DrawItem& it = item(f, "Tree" + std::to_string(static_cast<int>(c.z)));
    EXPECT_EQ(it.lodCount, 3) << c.z;
    EXPECT_EQ(it.lod, c.lod) << c.z;
    EXPECT_EQ(it.culled, c.culled) << c.z;
    if (c.culled == Culled::Visible) drawn += it.mesh().indices.size();
  }
  EXPECT_EQ(f.moving.idx.size(), drawn) << "each drawn at its chosen mesh, the far one not at all";
}

// Each view's test ends at the fog's end (past it everything is drawn plain fog colour): it
// leaves out the static pieces and moving things wholly past it, while what reaches into the
// fog from past it (a hill, the ground) is drawn whole; the projection keeps the camera's far
// clip.
TEST_F(RenderFrontEndTest, ViewTestsEndAtTheFogsEnd) {
  const Fog fog(60.f, 300.f);
  box("StaticInFog", Vec3(0, 0, 250), true);
  box("StaticPastFog", Vec3(0, 0, 400), true);
  box("HillAcrossFogEnd", Vec3(0, 0, 680), true)->gameObject()->setLocalScale(Vec3(200, 40, 800));  // from z 280 to 1080
  box("MovingPastFog", Vec3(0, 0, 400));
  box("MovingInFog", Vec3(0, 0, 290));
  const FrameDrawList& f = build();
  const ViewSetup& v = f.views.at(0).view;
  const Vec4 c = v.projection * v.view * Vec4(0, 2, 900, 1);
  EXPECT_LT(c.z / c.w, 1.f) << "the camera's own far clip (1000 m)";
  EXPECT_EQ(item(f, "MovingPastFog").culled, Culled::OutsideView);
  EXPECT_EQ(item(f, "MovingInFog").culled, Culled::Visible);
  ASSERT_EQ(f.staticPieces.size(), 3u);  // squares by centre: z 250, 400, 680
  std::vector<IndexRange> ranges;
  fe->orderStaticPieces(v, ranges);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0].first, f.staticPieces[0].first) << "the piece inside the fog, nearest first";
  EXPECT_EQ(ranges[1].first, f.staticPieces[2].first) << "the hill reaching into the fog";
}

// Squares whose simpler levels follow the fog: the static batch holds every level of each,
// and each view draws a square at the level for its own distance (the fog's start, 60% of
// its range), so a moving eye never rebuilds the batch.
TEST_F(RenderFrontEndTest, StaticLevelsFollowTheFogPerViewWithoutRebuildingTheBatch) {
  const Fog fog(60.f, 300.f);  // levels switch at 60 m and 204 m
  const std::shared_ptr<const MeshData> meshes[3] = {builtinMesh("box"), builtinMesh("sphere"), builtinMesh("quad")};
  const float squares[] = {30.f, 100.f, 230.f};  // one 64 m square each
  for (float z : squares) {
    MeshRenderer* mr = box("Square" + std::to_string(static_cast<int>(z)), Vec3(0, 0, z), true);
    mr->setFogLods(meshes[1], meshes[2]);
  }
  box("Road", Vec3(0, 0, 150), true);  // one level only: a piece of its own
  struct Case {
    float eyeZ;
    int levels[3];  // of each square; -1: not drawn
  };
  const Case cases[] = {
      {0.f, {0, 1, 2}},
      {-50.f, {1, 1, 2}},
      {-120.f, {1, 2, -1}},  // the far square lies past the fog's end
      {50.f, {-1, 0, 1}},  // the near square is behind the eye
  };
  GameObject* eye = Camera::main()->gameObject();
  for (const Case& c : cases) {
    eye->setPosition(Vec3(0, 2, c.eyeZ));
    const FrameDrawList& f = build();
    EXPECT_EQ(fe->staticRebuilds(), 1) << "eye at " << c.eyeZ;
    ASSERT_EQ(f.staticPieces.size(), 4u);
    const ViewSetup& v = f.views.at(0).view;
    std::vector<IndexRange> ranges;
    fe->orderStaticPieces(v, ranges);
    size_t drawn = 0, expected = meshes[0]->indices.size();  // the road
    for (const IndexRange& r : ranges) drawn += r.count;
    for (int k : c.levels) {
      if (k >= 0) expected += meshes[k]->indices.size();
    }
    EXPECT_EQ(drawn, expected) << "eye at " << c.eyeZ;
    for (size_t s = 0; s < 3; ++s) {
      const std::string name = "Square" + std::to_string(static_cast<int>(squares[s]));
      const DrawItem& it = item(f, name);
      EXPECT_EQ(it.lodCount, 3);
      if (c.levels[s] >= 0) {
        EXPECT_EQ(it.lod, c.levels[s]) << name << ", eye at " << c.eyeZ;
      }
    }
  }
}

// The engine's advance stage moves particles every frame with no renderer at all (headless),
// from where their object is drawn, and not while the game is suspended.
TEST(AdvanceStage, ParticlesMoveEveryFrameHeadlessFromWhereTheyAreDrawn) {
  Engine engine;
  GameObject* cam = engine.createObject("Main Camera");
  cam->setTag("MainCamera");
  cam->setPosition(Vec3(100, 2, 50));
  cam->addComponent<Camera>();
  GameObject* crash = engine.createObject("Crash");
  crash->setPosition(Vec3(-30, 1, 0));
  auto* sparks = crash->addComponent<ParticleSystem>();  // a burst of 70
  engine.runFrame(1.0 / 60.0);
  ASSERT_EQ(sparks->particles().size(), 70u);
  for (const Particle& p : sparks->particles()) EXPECT_LT(glm::length(p.position - Vec3(-30, 1, 0)), 1.f);
  const Vec3 before = sparks->particles().front().position;
  engine.runFrame(1.0 / 60.0);
  EXPECT_NE(sparks->particles().front().position, before) << "moved on the next frame, nothing drawn";

  struct Cover : EngineSystem {
    bool suspendsGame() const override { return true; }
  } cover;
  engine.addSystem(&cover);
  const Vec3 held = sparks->particles().front().position;
  engine.runFrame(1.0 / 60.0);
  EXPECT_EQ(sparks->particles().front().position, held) << "no game time passes under a full-screen ad";
  engine.removeSystem(&cover);
}

// The particles' stage joins the engine's systems when the first particle system is enabled,
// which may be from inside the engine's walk of its systems (a purchase's confetti switched on
// by a button's click in the input poll): the walk goes on over the grown list and the
// particles move from the next frame.
TEST(AdvanceStage, AParticleSystemEnabledWhileTheSystemsAreWalkedJoinsSafely) {
  Engine engine;
  GameObject* confetti = engine.createObject("Confetti");
  confetti->setActive(false);
  confetti->addComponent<ParticleSystem>()->preset = "confetti";
  struct Click : EngineSystem {
    GameObject* target = nullptr;
    int polls = 0;
    void pollInput(Input&) override {
      if (polls++ == 1) target->setActive(true);
    }
  };
  // Systems after it, and enough of them that the stage's arrival moves the list's storage.
  Click click;
  click.target = confetti;
  engine.addSystem(&click);
  std::vector<std::unique_ptr<EngineSystem>> others;
  for (int i = 0; i < 7; ++i) engine.addSystem(others.emplace_back(std::make_unique<EngineSystem>()).get());
  engine.runFrame(1.0 / 60.0);
  ASSERT_EQ(engine.systems().size(), 8u) << "no particle system enabled yet";
  engine.runFrame(1.0 / 60.0);  // the click: the stage joins inside the walk
  auto* p = confetti->getComponent<ParticleSystem>();
  ASSERT_FALSE(p->particles().empty());
  const Vec3 before = p->particles().front().position;
  engine.runFrame(1.0 / 60.0);
  EXPECT_NE(p->particles().front().position, before);
  for (auto& o : others) engine.removeSystem(o.get());
  engine.removeSystem(&click);
}

}  // namespace
