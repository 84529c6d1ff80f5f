// The fifty courses of content/scenes/parts/courses.json: the layout the gameplay controller
// binds to, zones that meet the zone dispatch's needs, start and respawn points clear of
// danger, difficulty that rises, and a course that builds its road when it is switched on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "gameplay/Course.h"
#include "gameplay/CourseParts.h"
#include "platform/content/Registry.h"
#include "platform/content/SceneLoader.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"

using namespace patrol;

namespace {

// The tags a course's direct children may carry as zones. A new kind of zone has to be added here,
// or ZonesCarryWhatTheDispatchNeeds fails on it.
const std::set<std::string> kZoneTags = {"Crash", "Finish", "Savepoint", "lerpcamtrue", "lerpcamtrueFinish", "disablecarbtn"};

// Loads the courses' own part file, not the whole gameplay scene. The caller owns the result, and
// the objects found in it go when it does.
std::unique_ptr<Scene> loadCourses() {
  SceneLoader loader(PATROL_CONTENT_DIR);
  return loader.loadFile("scenes/parts/courses.json", "Courses");
}

// Mode and level both count from 1, as in the object names: 1 and 3 give Courses/Mode1Level3.
GameObject* courseRoot(Scene& s, int mode, int level) {
  return s.findPath("Courses/Mode" + std::to_string(mode) + "Level" + std::to_string(level));
}

// Gives null for a solid box as well as for no box, so callers need one check to know that an
// object can act as a zone.
BoxCollider* trigger(GameObject* o) {
  auto* b = o->getComponent<BoxCollider>();
  return b && b->isTrigger ? b : nullptr;
}

// Whether a world point lies inside a zone's trigger box (the zone turns about Y only).
bool insideZone(GameObject* zone, const Vec3& p, float margin) {
  // A zone without a trigger box contains nothing. The zone test above all others reports such a
  // zone, so here it simply counts as no hit.
  BoxCollider* b = trigger(zone);
  if (!b) return false;
  // The point is brought into the zone's own axes: the position is taken off first, then the turn
  // is undone, and the box's centre comes off last because it is given in those local axes.
  const Vec3 local = glm::inverse(zone->rotation()) * (p - zone->position()) - b->center;
  // The margin widens the box on every side: a box of 8 x 2 x 4 with a margin of 1.5 reaches 5.5,
  // 2.5 and 3.5 from its centre.
  const Vec3 half = b->size * 0.5f + Vec3(margin);
  return std::abs(local.x) <= half.x && std::abs(local.y) <= half.y && std::abs(local.z) <= half.z;
}

// Looks at direct children only and keeps their order; a tagged object nested deeper is not found.
std::vector<GameObject*> zonesTagged(GameObject* root, const std::string& tag) {
  std::vector<GameObject*> out;
  for (auto& c : root->children())
    if (c->tag() == tag) out.push_back(c.get());
  return out;
}

}  // namespace

TEST(CoursesContent, FiftyInactiveRootsWithTheMarkersInOrder) {
  auto scene = loadCourses();
  GameObject* courses = scene->findPath("Courses");
  ASSERT_TRUE(courses);
  // Exactly fifty children, with all fifty names found below, leaves no room for an extra object.
  ASSERT_EQ(courses->children().size(), 50u);
  const char* markers[] = {"Environment", "VehicleStart", "CameraStart", "CameraCine", "CameraCineStart"};
  for (int m = 1; m <= 5; ++m)
    for (int n = 1; n <= 10; ++n) {
      GameObject* root = courseRoot(*scene, m, n);
      ASSERT_TRUE(root) << m << "/" << n;
      EXPECT_FALSE(root->activeSelf()) << root->name();
      // The markers are checked by index, so inserting another child before or among them breaks
      // the layout even if every name is still there.
      for (size_t i = 0; i < std::size(markers); ++i) {
        ASSERT_TRUE(root->child(i)) << root->name();
        EXPECT_EQ(root->child(i)->name(), markers[i]) << root->name();
      }
      EXPECT_FALSE(root->child(0)->activeSelf()) << root->name() << ": the environment starts switched off";
      // A missing Road object and a Road without its Course both end as null and fail the same
      // assertion. Later tests follow this path without checking it again.
      Course* c = root->findChild("Road") ? root->findChild("Road")->getComponent<Course>() : nullptr;
      ASSERT_TRUE(c) << root->name();
      // The course repeats its mode and level in its own fields, and they have to agree with the
      // name of the root it sits under.
      EXPECT_EQ(c->mode, m);
      EXPECT_EQ(c->level, n);
    }
}

TEST(CoursesContent, ZonesCarryWhatTheDispatchNeeds) {
  auto scene = loadCourses();
  // The Checkpoint component is asked of the zones only when that type is registered in this
  // program.
  const bool haveCheckpoint = Registry::get().find("Checkpoint") != nullptr;
  for (int m = 1; m <= 5; ++m)
    for (int n = 1; n <= 10; ++n) {
      GameObject* root = courseRoot(*scene, m, n);
      int jumps = 0;
      // Adds one for each feature of kind "jump"; the number of camera zones is held against it
      // further down.
      for (const CourseFeature& f : root->findChild("Road")->getComponent<Course>()->features)
        jumps += f.kind == "jump";
      for (auto& c : root->children()) {
        // Children without a tag, such as markers, are no zones, and mTexturesChange is let
        // through without a trigger box.
        if (c->tag().empty() || c->tag() == "mTexturesChange") continue;
        EXPECT_TRUE(kZoneTags.count(c->tag())) << c->path() << " has tag " << c->tag();
        EXPECT_TRUE(trigger(c.get())) << c->path() << ": a zone needs a trigger box";
      }
      const auto finish = zonesTagged(root, "Finish");
      // Fatal, because the lines below use the first entry.
      ASSERT_EQ(finish.size(), 1u) << root->name();
      ASSERT_TRUE(finish[0]->child(0)) << root->name() << ": the finish shows its first child";
      EXPECT_FALSE(finish[0]->child(0)->activeSelf());
      // The respawn point has to be the first child: the next test reads child(0) as the place
      // where the car comes back.
      for (GameObject* cp : zonesTagged(root, "Savepoint")) {
        ASSERT_TRUE(cp->child(0)) << cp->path();
        EXPECT_EQ(cp->child(0)->name(), "Respawn");
        if (haveCheckpoint) {
          const TypeInfo* ti = Registry::get().find("Checkpoint");
          // The component is found by comparing registered type information, not by its C++ class.
          bool has = false;
          for (auto& comp : cp->components()) has = has || comp->typeInfo() == ti;
          EXPECT_TRUE(has) << cp->path() << ": a checkpoint zone carries Checkpoint";
        }
      }
      EXPECT_EQ(zonesTagged(root, "lerpcamtrue").size(), static_cast<size_t>(jumps)) << root->name() << ": one view per jump";
      EXPECT_EQ(zonesTagged(root, "lerpcamtrueFinish").size(), 1u) << root->name();
      // Only levels 1 to 3 of the first mode carry this zone, one each; in every other course it
      // has to be absent.
      EXPECT_EQ(zonesTagged(root, "disablecarbtn").size(), (m == 1 && n <= 3) ? 1u : 0u) << root->name();
      for (auto* tag : {"lerpcamtrue", "lerpcamtrueFinish"})
        for (GameObject* z : zonesTagged(root, tag)) EXPECT_TRUE(z->getComponent<CourseCameraZone>()) << z->path();
    }
}

TEST(CoursesContent, StartsAndRespawnsAreClearOfCrashZones) {
  auto scene = loadCourses();
  for (int m = 1; m <= 5; ++m)
    for (int n = 1; n <= 10; ++n) {
      GameObject* root = courseRoot(*scene, m, n);
      const auto crash = zonesTagged(root, "Crash");
      // The places where a car is put down: the start, and the respawn point of each checkpoint.
      // The name goes along for the failure message.
      std::vector<std::pair<std::string, Vec3>> spots = {{"VehicleStart", root->findChild("VehicleStart")->position()}};
      for (GameObject* cp : zonesTagged(root, "Savepoint")) spots.push_back({cp->path(), cp->child(0)->position()});
      Course* c = root->findChild("Road")->getComponent<Course>();
      for (auto& [name, p] : spots) {
        // where the car stands, and the next 25 m of its line
        const float s0 = c->project(p);
        // The crash boxes are widened by 1.5 m on each side, so even a very thin one is 3 m deep
        // and a step of 2.5 m cannot pass over one met head on. The first round tests the spot
        // itself, which may lie off the driving line; the later ones test points on that line.
        for (float s = s0; s <= s0 + 25.f; s += 2.5f) {
          const Vec3 q = s == s0 ? p : c->worldAt(s, c->lineAt(s), 0.6f);
          for (GameObject* z : crash) EXPECT_FALSE(insideZone(z, q, 1.5f)) << name << " of " << root->name() << " runs into " << z->name();
        }
      }
    }
}

TEST(CoursesContent, DifficultyRisesThroughEachModeAndFromModeToMode) {
  // Length, jumps, obstacles and how tight the bends are, weighed into one figure.
  auto scene = loadCourses();
  // Starting at zero means the first mode needs only a positive average.
  double lastModeMean = 0.0;
  for (int m = 1; m <= 5; ++m) {
    // The previous score starts afresh in each mode, so the first level of a mode may be easier
    // than the last level of the one before; between modes only the averages are compared.
    double sum = 0.0, last = 0.0;
    for (int n = 1; n <= 10; ++n) {
      Course* c = courseRoot(*scene, m, n)->findChild("Road")->getComponent<Course>();
      double len = 0.0;
      // Adds up the straight pieces between neighbouring points on the ground plane. Height is
      // left out, so a climb does not make a course longer.
      for (size_t i = 1; i < c->points.size(); ++i) {
        const Vec3 d = c->points[i] - c->points[i - 1];
        len += std::hypot(d.x, d.z);
      }
      int jumps = 0, obstacles = 0;
      float gaps = 0.f;
      for (const CourseFeature& f : c->features) {
        if (f.kind == "jump") {
          ++jumps;
          gaps += f.w;
        }
        // Each of these four kinds weighs the same, and other kinds add nothing; jumps are weighed
        // separately.
        obstacles += f.kind == "barricade" || f.kind == "parked" || f.kind == "traffic" || f.kind == "drop";
      }
      // A narrower road scores higher. A course of 600 m, 12 m wide, with one jump of w 8 and four
      // obstacles gives 6 + 2 + 2.4 + 4 + 4 = 18.4.
      const double score = len / 100.0 + 2.0 * jumps + 0.3 * gaps + 1.0 * obstacles + (16.0 - c->width);
      // Two neighbouring levels may score the same, while the averages of the modes have to rise
      // strictly.
      EXPECT_GE(score, last) << "mode " << m << " level " << n << " is easier than the level before it";
      last = score;
      sum += score;
    }
    EXPECT_GT(sum / 10.0, lastModeMean) << "mode " << m << " is on average no harder than the mode before";
    lastModeMean = sum / 10.0;
  }
}

TEST(CoursesContent, SwitchingACourseOnBuildsItsRoadBarriersAndSolids) {
  Engine engine;
  // Set before the course is switched on, since the check for Scenery further down depends on it.
  engine.headless = true;
  engine.setScene(loadCourses());
  GameObject* root = engine.findPath("Courses/Mode1Level3");
  ASSERT_TRUE(root);
  EXPECT_EQ(Course::active(), nullptr) << "no course plays until one is switched on";
  root->setActive(true);
  Course* c = Course::active();
  ASSERT_TRUE(c);
  // The Course sits on the Road child, so the object that was switched on is its parent.
  EXPECT_EQ(c->gameObject()->parent(), root);
  ASSERT_TRUE(c->built());
  GameObject* road = c->gameObject();
  // one jump: the road is in two pieces either side of the water
  ASSERT_TRUE(road->findChild("Road1"));
  ASSERT_TRUE(road->findChild("Road2"));
  EXPECT_FALSE(road->findChild("Road3"));
  // The pieces need colliders as well as being there: a piece of road with no MeshCollider would
  // pass the name checks above.
  for (auto* name : {"Road1", "Road2", "BarrierSolid"}) EXPECT_TRUE(road->findChild(name)->getComponent<MeshCollider>()) << name;
  int solids = 0, expected = 0;
  // Counts the names that begin with "Solid". BarrierSolid has the word at its end and is not
  // counted.
  for (auto& ch : road->children()) solids += ch->name().rfind("Solid", 0) == 0;
  // Only barricades and parked vehicles are expected as solids; traffic and drops count as
  // obstacles in the difficulty test but not here.
  for (const CourseFeature& f : c->features) expected += f.kind == "barricade" || f.kind == "parked";
  EXPECT_EQ(solids, expected);
  EXPECT_FALSE(road->findChild("Scenery")) << "headless runs build nothing that only shows";
  // the vehicle starts on the centre line, 10 m along, facing along the road
  const Vec3 start = root->findChild("VehicleStart")->position();
  EXPECT_NEAR(c->project(start), 10.f, 0.05f);
  // Both directions have length 1, so their dot product is 1 only when they point the same way; a
  // start facing backwards would give -1.
  EXPECT_NEAR(glm::dot(forwardOf(root->findChild("VehicleStart")->rotation()), c->forwardAt(10.f)), 1.f, 1e-3f);
  EXPECT_TRUE(c->roadAt(5.f));
  // Starts false, so a course whose jump has gone missing fails too instead of passing unchecked.
  bool overWater = false;
  for (const CourseFeature& f : c->features)
    if (f.kind == "jump") overWater = !c->roadAt((f.s0 + f.s1) * 0.5f);
  EXPECT_TRUE(overWater) << "no road under the middle of the jump";
}

TEST(CoursesContent, KeyframesReadStraightBetweenKeysAndHoldAtTheEnds) {
  // Two keys share the distance 20, which makes a jump in value from 4 to 8. At 15 the value is
  // halfway from 2 to 4, so 3; at 25 it is halfway from 8 to 0, so 4. If the earlier key at 20
  // counted there, 25 would read 2.
  BulkList<Vec2> keys{{{10.f, 2.f}, {20.f, 4.f}, {20.f, 8.f}, {30.f, 0.f}}};
  struct Case {
    float s, want;
  } cases[] = {
      {-5.f, 2.f},  // before the first key: its value
      {10.f, 2.f}, {15.f, 3.f},
      {25.f, 4.f},  // after a repeated distance, the later key wins
      {40.f, 0.f},  // past the last key: its value
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(keyframeAt(keys, c.s, -1.f), c.want) << "s=" << c.s;
  // With no keys at all the last argument comes back, which is how a caller supplies its default.
  EXPECT_FLOAT_EQ(keyframeAt(BulkList<Vec2>{}, 3.f, -1.f), -1.f);
}

TEST(CoursesContent, ABrokenCourseIsReportedAndLeftUnbuilt) {
  Engine engine;
  engine.headless = true;
  engine.setScene(std::make_unique<Scene>("Test"));
  SceneLoader loader(PATROL_CONTENT_DIR);
  // Each entry spoils one thing in an otherwise small course, and the reason is the piece of text
  // the log has to contain, with the index where the fault lies in a list entry.
  struct Case {
    const char* fields;
    const char* reason;
  } cases[] = {
      {R"("points": [[0,0,0]])", "Course.points"},
      {R"("points": [[0,0,0],[0,0,50]], "width": 0.5)", "Course.width"},
      {R"("points": [[0,0,0],[0,0,50]], "speed": [[20,5],[10,5]])", "Course.speed"},
      {R"("points": [[0,0,0],[0,0,50]], "sections": [[30,10]])", "Course.sections[0]"},
      {R"("points": [[0,0,0],[0,0,50]], "features": [{"kind": "volcano", "s": 20}])", "Course.features[0]: unknown kind"},
      {R"("points": [[0,0,0],[0,0,50]], "features": [{"kind": "jump", "s": 20, "h": 500}])", "Course.features[0]"},
  };
  for (const Case& k : cases) {
    const std::string spec = std::string(R"({"name": "Bad", "components": [{"type": "Course", )") + k.fields + "}]}";
    // These faults do not stop the loader: the object is still made, and the course itself has to
    // be invalid and unbuilt. Bad par times are different and make the loader throw, as a later
    // test shows.
    GameObject* o = loader.instantiate(nlohmann::json::parse(spec), nullptr);
    ASSERT_TRUE(o) << k.fields;
    Course* c = o->getComponent<Course>();
    EXPECT_FALSE(c->valid()) << k.fields;
    EXPECT_FALSE(c->built()) << k.fields;
    bool named = false;
    // The object's name and the reason have to stand in the same log line; two lines with one each
    // do not count.
    for (auto& line : engine.log().takeNew()) named = named || (line.find("Bad") != std::string::npos && line.find(k.reason) != std::string::npos);
    EXPECT_TRUE(named) << "the log names the object and " << k.reason;
    // The object is removed and a frame is run before the next case, which uses the same name
    // "Bad" again.
    engine.destroy(o);
    engine.runFrame(1.0 / 60.0);
  }
}

TEST(CoursesContent, EveryCourseCarriesParTimesThatRankItsStars) {
  auto scene = loadCourses();
  for (int m = 1; m <= 5; ++m)
    for (int n = 1; n <= 10; ++n) {
      const Course* c = courseRoot(*scene, m, n)->findChild("Road")->getComponent<Course>();
      const CoursePar& par = c->parTimes();
      // Fatal, because times that are not set would make the comparisons below meaningless.
      ASSERT_TRUE(par.set()) << "mode " << m << " level " << n << " has no par times";
      EXPECT_LT(par.threeStar, par.twoStar) << "mode " << m << " level " << n;
      // no course is driven at more than 35 m/s on average, nor par set slower than 8 m/s
      const float finish = c->finishDistance();
      // The shorter time is held against the fastest believable drive and the longer one against
      // the slowest. For a finish at 700 m, three stars need a time above 20 s and two stars one
      // below 87.5 s.
      EXPECT_GT(par.threeStar, finish / 35.f) << "mode " << m << " level " << n;
      EXPECT_LT(par.twoStar, finish / 8.f) << "mode " << m << " level " << n;
    }
  // The limits belong to the better rank: exactly 40 s still earns three stars and 40.05 s drops
  // to two. However slow it is, a finish keeps one star.
  struct Case {
    float seconds;
    int stars;
  } cases[] = {{30.f, 3}, {40.f, 3}, {40.05f, 2}, {50.f, 2}, {50.1f, 1}, {900.f, 1}};
  // The two-star time comes first and the three-star time second, the same order as in the
  // content's "par" pair.
  const CoursePar par{50.f, 40.f};
  for (const Case& k : cases) EXPECT_EQ(par.starsFor(k.seconds), k.stars) << k.seconds << " s";
  EXPECT_EQ(CoursePar{}.starsFor(10.f), 1) << "without par times a finish earns one star";
}

TEST(CoursesContent, BadParTimesAreRefusedNamingFileObjectAndField) {
  SceneLoader loader(PATROL_CONTENT_DIR);
  const char* bad[] = {
      R"("par": 40)",              // not a pair
      R"("par": [40])",            // one time
      R"("par": [50, 40, 30])",    // three
      R"("par": ["50", 40])",      // not numbers
      R"("par": [50, 0])",         // no time at all
      R"("par": [5000, 40])",      // over an hour
      R"("par": [40, 50])",        // three stars slower than two
  };
  for (const char* fields : bad) {
    // The fields go into a whole scene document whose object is inactive. The document is handed
    // over in memory, so the file name given to loadJson is only what the error has to repeat.
    const nlohmann::json doc = nlohmann::json::parse(std::string(R"({"objects": [{"name": "Track", "active": false, "components": [{"type": "Course", )") +
                                                     R"("points": [[0,0,0],[0,0,50]], )" + fields + "}]}]}");
    // Getting past the load counts as a failure. An exception of another type is not caught here
    // and fails the test as well.
    try {
      loader.loadJson(doc, "scenes/parts/track.json", "T");
      ADD_FAILURE() << fields << " was accepted";
    } catch (const ContentError& e) {
      EXPECT_EQ(e.file, "scenes/parts/track.json") << fields;
      EXPECT_EQ(e.object, "Track") << fields;
      EXPECT_EQ(e.field, "Course.par") << fields;
    }
  }
  // The same document with a proper pair has to load, which shows that the refusals above come
  // from the par times and not from the rest of the document.
  const nlohmann::json good = nlohmann::json::parse(
      R"({"objects": [{"name": "Track", "active": false, "components": [{"type": "Course", "points": [[0,0,0],[0,0,50]], "par": [50.5, 41.2]}]}]})");
  auto scene = loader.loadJson(good, "scenes/parts/track.json", "T");
  const Course* c = scene->findPath("Track")->getComponent<Course>();
  EXPECT_FLOAT_EQ(c->parTimes().twoStar, 50.5f);
  EXPECT_FLOAT_EQ(c->parTimes().threeStar, 41.2f);
}

// The course tool's similarity report over the fifty courses: no two levels of a mode are near
// copies. The old first mode, whose levels 3 and 4 opened with the same straight, river jump and
// bend, is the fixture that shows the report catches them.
TEST(CoursesContent, NoTwoLevelsOfAModeAreNearCopies) {
  // The shell gives a non-zero status when python3 cannot be run, so machines without it skip the
  // test instead of failing.
  if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  const std::string tool = std::string("python3 ") + PATROL_SOURCE_DIR + "/tools/courses/build_courses.py --similarity";
  // The arguments are appended straight to the command, so they have to begin with a space. Normal
  // output and errors both land in one file, which each run overwrites. Of the returned status
  // only zero or not zero matters.
  auto run = [&](const std::string& args, std::string& out) {
    const std::string file = ::testing::TempDir() + "/similarity.txt";
    const int rc = std::system((tool + args + " > " + file + " 2>&1").c_str());
    std::ifstream in(file);
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return rc;
  };
  std::string report;
  EXPECT_EQ(run("", report), 0) << report;
  for (int m = 1; m <= 5; ++m) EXPECT_NE(report.find("mode " + std::to_string(m) + ": similarity"), std::string::npos) << report;
  // Ten levels make 10 x 9 / 2 = 45 pairs, and five modes make 225. The count shows that every
  // pair was compared, so the clean result is not due to skipped levels.
  EXPECT_NE(report.find("pairs within a mode: 225"), std::string::npos) << report;

  // Here the tool has to end with a non-zero status; without this run, a report that never finds
  // anything would pass.
  EXPECT_NE(run(std::string(" --courses ") + PATROL_SOURCE_DIR + "/tests/content/courses_near_copies", report), 0) << report;
  EXPECT_NE(report.find("mode 1: levels 3 and 4 are near copies"), std::string::npos) << report;
}

// The course tool keeps a jump's landing zone clear: an obstacle on the gap, the deck, the slope
// down or the 15 m past its foot is refused with the reason, as one on the run-up is; past that
// the layout is built. A 4.5 m jump whose lip is at 374 m and whose slope ends at 437 m.
TEST(CoursesContent, TheCourseToolRefusesAnObstacleInAJumpsLandingZone) {
  if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  // The four places go along the road. 330 m lies before the lip at 374 m. 390 m lies between the
  // lip and the end of the slope at 437 m. 450 m is 13 m past that end, still within the 15 m kept
  // clear up to 452 m. 470 m is beyond it and has to be accepted.
  struct Case {
    const char* obstacle;
    const char* answer;  // what the tool says, "ok" when it builds the layout
  } cases[] = {
      {"P330:3.5", "sits on the jump at 374 m or its run-up"},
      {"P390:-3.5", "stands in the landing zone of the jump at 374 m (to 452 m"},
      {"P450:3.5", "stands in the landing zone"},
      {"P470:3.5", "ok"},
  };
  for (const Case& c : cases) {
    const std::string file = ::testing::TempDir() + "/landing.txt";
    // The script catches only the tool's own CourseError and prints it, so a refused layout and a
    // built one both exit with zero. The answer is read from the text; any other Python error
    // gives a non-zero status and stops the test at the assertion below.
    const std::string py = std::string("import sys; sys.path.insert(0, '") + PATROL_SOURCE_DIR +
                           "/tools/courses'); import build_courses as b\n"
                           "try:\n  b.build_course(1, 3, {'road': 'S200 S160 J4.5 S200', 'obstacles': '" + c.obstacle +
                           "'}, 'fixture', {'Checkpoint': True, 'ParticleSystem': True}); print('ok')\n"
                           "except b.CourseError as e: print(e)\n";
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before python3 starts.
    std::ofstream(::testing::TempDir() + "/landing.py") << py;
    ASSERT_EQ(std::system(("python3 " + ::testing::TempDir() + "/landing.py > " + file + " 2>&1").c_str()), 0);
    std::ifstream in(file);
    const std::string out{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(out.find(c.answer), std::string::npos) << c.obstacle << ": " << out;
  }
}

// The tool itself judges whether the generated file matches. A change to the descriptions
// therefore has to come with a fresh run of the tool; editing the generated file by hand is no
// substitute.
TEST(CoursesContent, GeneratedFileIsUpToDateWithTheDescriptions) {
  if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  const std::string cmd = std::string("python3 ") + PATROL_SOURCE_DIR + "/tools/courses/build_courses.py --check";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << "run tools/courses/build_courses.py and commit the result";
}
