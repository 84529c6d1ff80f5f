// The planar mirror's geometry: points are mirrored across the plane, and the oblique
// projection puts the mirror plane on the near plane, so nothing behind the mirror is drawn
// into the reflection. And in a headless run the reflection helpers do nothing harmful.
#include <gtest/gtest.h>

#include "platform/render/Scene3D.h"
#include "props/Reflection.h"
#include "support/GameRun.h"

using namespace patrol;

TEST(Mirror, ReflectsAcrossItsPlaneAndClipsAtIt) {
  const Vec4 floor(0, 1, 0, 0);  // y = 0, facing up
  const Mat4 r = MirrorReflection::reflectionMatrix(floor);
  EXPECT_NEAR(glm::length(Vec3(r * Vec4(3, 2, -1, 1)) - Vec3(3, -2, -1)), 0.f, 1e-5f);
  const Vec4 tilted = Vec4(glm::normalize(Vec3(1, 1, 0)), -2.f);
  const Mat4 rt = MirrorReflection::reflectionMatrix(tilted);
  const Vec3 p(5, 1, 3), q = Vec3(rt * Vec4(p, 1));
  EXPECT_NEAR(glm::dot(Vec3(tilted), p) + tilted.w, -(glm::dot(Vec3(tilted), q) + tilted.w), 1e-4f);

  // A camera 3 m up looking down at 30 degrees; the mirror plane becomes its near plane.
  MirrorReflection mirror;
  const Mat4 view = Camera::viewFromPose(Vec3(0, 3, -6), quatFromEuler(Vec3(30, 0, 0)));
  const Mat4 proj = glm::perspective(glm::radians(60.f), 16.f / 9.f, 0.3f, 500.f);
  const Vec4 clip = mirror.cameraSpacePlane(view, Vec3(0), Vec3(0, 1, 0), 1.f);
  const Mat4 oblique = Camera::obliqueProjection(proj, clip);
  auto ndcZ = [&](const Vec3& world) {
    const Vec4 c = oblique * view * Vec4(world, 1.f);
    return c.z / c.w;
  };
  // On the (offset) plane: at the near plane; above it: inside; below it: in front of near (clipped).
  EXPECT_NEAR(ndcZ(Vec3(0, mirror.clipPlaneOffset, 4)), -1.f, 1e-3f);
  EXPECT_NEAR(ndcZ(Vec3(2, mirror.clipPlaneOffset, 9)), -1.f, 1e-3f);
  EXPECT_GT(ndcZ(Vec3(0, 1, 4)), -1.f);
  EXPECT_LT(ndcZ(Vec3(0, -1, 4)), -1.f);
}

TEST(Mirror, ProbesFollowTheCameraBelowTheFloorEvenHeadless) {
  test::GameOptions o;
  o.contentDir = test::freshDir("mirror-content");
  std::filesystem::copy(std::string(PATROL_CONTENT_DIR), o.contentDir, std::filesystem::copy_options::recursive);
  std::filesystem::copy(std::string(PATROL_SOURCE_DIR) + "/tests/content/render/scenes/MirrorRoom.json", o.contentDir + "/scenes/MirrorRoom.json");
  o.scene = "MirrorRoom";
  test::GameRun run = test::runGame("watch Probe\nframes 3\ndump\n", o);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto probe = test::component(run.last(), "ReflectionProbe");
  EXPECT_EQ(probe["requests"], 3);
  EXPECT_EQ(probe["renders"], 0);  // nothing is drawn headless
  EXPECT_EQ(test::component(run.last(), "MirrorReflection")["renders"], 0);
  // The camera stands at (-5.5, 2.6, -6.5): the probe is its image under the floor.
  const auto& at = run.last()["watched"]["Probe"]["position"];
  EXPECT_NEAR(at[0].get<float>(), -5.5f, 1e-4f);
  EXPECT_NEAR(at[1].get<float>(), -2.6f, 1e-4f);
  EXPECT_NEAR(at[2].get<float>(), -6.5f, 1e-4f);
}
