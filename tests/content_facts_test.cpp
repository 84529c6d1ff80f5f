// The content agrees with the game's facts (state/Facts.h) and the vehicle table: every mode has
// its course descriptions, its courses bound by the gameplay controller and its panel, locks and
// card in level selection; the garage and the gameplay scene carry one vehicle per row of the
// table; every trial vehicle has its button on the trial panel. A mode, vehicle or trial vehicle
// added to the facts without its content fails here, naming what is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "gameplay/GamePlayManager.h"
#include "menus/LevelSelection.h"
#include "menus/VehicleSelection.h"
#include "platform/content/SceneLoader.h"
#include "platform/vehicle/VehicleTable.h"
#include "state/Facts.h"

using namespace patrol;
namespace fs = std::filesystem;

namespace {

// The caller owns the scene, and the raw pointers the tests take out of it are good only while
// that owner lives, so each test keeps it in a local variable. No engine runs here: the tests look
// at the content as loaded, before any frame.
std::unique_ptr<Scene> loadScene(const std::string& name) {
  return SceneLoader(PATROL_CONTENT_DIR).load(name);
}

// Gives null both when nothing lies at the path and when the object there lacks the component, so
// a single ASSERT_TRUE on the result covers both.
template <class T>
T* componentAt(Scene& s, const std::string& path) {
  GameObject* o = s.findPath(path);
  return o ? o->getComponent<T>() : nullptr;
}

// A load error fails the test but the count is still returned, since a fatal ASSERT cannot be used
// in a function that returns a value. The message is evaluated only when the expectation fails, so
// errors.front() is not reached on an empty list.
size_t tableRows() {
  std::vector<std::string> errors;
  const size_t n = VehicleTable::load(std::string(PATROL_CONTENT_DIR) + "/vehicles.json", errors).size();
  EXPECT_TRUE(errors.empty()) << errors.front();
  return n;
}

std::string modeName(int m) { return "mode " + std::to_string(m); }

}  // namespace

TEST(ContentFacts, EveryModeHasItsCoursesAndItsLevelSelection) {
  const size_t levels = static_cast<size_t>(facts::kLevelsPerMode);
  // The loop goes one past the last mode: that extra round looks for a description file with the
  // next number, which would mean kModes was not raised along with the content.
  for (int m = 1; m <= facts::kModes + 1; ++m) {
    const fs::path file = fs::path(PATROL_CONTENT_DIR) / "courses" / ("mode" + std::to_string(m) + ".json");
    if (m > facts::kModes) {
      EXPECT_FALSE(fs::exists(file)) << file << " describes courses of a mode the game does not have";
      continue;
    }
    ASSERT_TRUE(fs::exists(file)) << modeName(m) << ": no course descriptions (" << file << ")";
    const nlohmann::json doc = nlohmann::json::parse(std::ifstream(file));
    // A document without "levels" counts as an empty list, so it fails here on the size with the
    // file named instead of throwing.
    EXPECT_EQ(doc.value("levels", nlohmann::json::array()).size(), levels) << file;
  }

  auto game = loadScene("FinalScene");
  auto* gm = componentAt<GamePlayManager>(*game, "GameManager");
  ASSERT_TRUE(gm);
  ASSERT_TRUE(game->findPath("Courses"));
  // This counts the direct children, so a stray object under Courses fails as surely as a missing
  // course.
  EXPECT_EQ(game->findPath("Courses")->children().size(), static_cast<size_t>(facts::kModes) * levels)
      << "the courses of the gameplay scene, against modes x levels";
  auto selection = loadScene("LevelSelection");
  auto* ls = componentAt<LevelSelection>(*selection, "Levels");
  ASSERT_TRUE(ls);

  for (int m = 1; m <= facts::kModes; ++m) {
    // Modes are numbered from 1 in names and messages but the member arrays start at 0: mode 2 is
    // index 1.
    const size_t i = static_cast<size_t>(m - 1);
    const std::string mode = modeName(m);
    // Fatal, because the loop below indexes this list up to the number of levels.
    ASSERT_EQ(gm->modelevels[i].size(), levels) << mode << ": GamePlayManager.mode" << m << "levels";
    EXPECT_EQ(gm->_positionInEachLevelMode[i].size(), levels) << mode << ": GamePlayManager._positionInEachLevelMode" << m;
    EXPECT_EQ(gm->_cameraPositionMode[i].size(), levels) << mode << ": GamePlayManager._cameraPositionMode" << m;
    for (size_t n = 0; n < levels; ++n) {
      const GameObject* course = gm->modelevels[i][n].get();
      ASSERT_TRUE(course) << mode << ", level " << n + 1 << ": no course";
      // The name ties each slot to its course: modelevels[1][2] has to hold Mode2Level3, so two
      // courses bound in swapped order fail even though the count is right.
      EXPECT_EQ(course->name(), "Mode" + std::to_string(m) + "Level" + std::to_string(n + 1));
      EXPECT_TRUE(gm->_positionInEachLevelMode[i][n]) << mode << ", level " << n + 1 << ": no vehicle start";
      EXPECT_TRUE(gm->_cameraPositionMode[i][n]) << mode << ", level " << n + 1 << ": no camera start";
    }

    EXPECT_TRUE(ls->levelselectionpanel[i]) << mode << ": LevelSelection.levelselectionpanel" << m << " is not set";
    ASSERT_EQ(ls->ModeLockLevels[i].size(), levels) << mode << ": LevelSelection.Mode" << m << "LockLevels";
    for (size_t n = 0; n < levels; ++n)
      EXPECT_TRUE(ls->ModeLockLevels[i][n]) << mode << ", level " << n + 1 << ": no lock overlay";
    // A lock image is asked for only from the second mode on.
    if (m > 1) {
      EXPECT_TRUE(ls->lvlmodelockimage[i]) << mode << ": LevelSelection.lvl" << m << "modelockimage is not set";
    }
    EXPECT_TRUE(selection->findPath("Canvas/Modes/Mode" + std::to_string(m))) << mode << ": no card Canvas/Modes/Mode" << m;
  }
}

TEST(ContentFacts, TheGarageAndTheGameplaySceneCarryEveryVehicleOfTheTable) {
  const size_t rows = tableRows();
  // With an empty table the size checks below would pass on empty lists, so no rows at all stops
  // the test here.
  ASSERT_GT(rows, 0u);

  auto garage = loadScene("Garage");
  auto* vs = componentAt<VehicleSelection>(*garage, "Garage");
  ASSERT_TRUE(vs);
  // The three lists run in parallel, one entry per table row, so a new vehicle has to be added to
  // each of them.
  EXPECT_EQ(vs->vehicleList.size(), rows) << "VehicleSelection.vehicleList";
  EXPECT_EQ(vs->prices.size(), rows) << "VehicleSelection.prices";
  EXPECT_EQ(vs->vehicleInfo_List.size(), rows) << "VehicleSelection.vehicleInfo_List";
  GameObject* models = garage->findPath("Showroom/Turntable/Vehicles");
  ASSERT_TRUE(models);
  EXPECT_EQ(models->children().size(), rows) << "the turntable's models";
  for (size_t i = 0; i < vs->vehicleList.size(); ++i) {
    ASSERT_TRUE(vs->vehicleList[i]) << "vehicle " << i << ": no model";
    // The number in the name has to equal the position in the list, so a reordered garage fails
    // even with the right number of models.
    EXPECT_EQ(vs->vehicleList[i]->name(), "Vehicle" + std::to_string(i));
    EXPECT_EQ(vs->vehicleList[i]->activeSelf(), i == 0) << "vehicle " << i << ": only the first is shown at first";
  }

  auto game = loadScene("FinalScene");
  auto* gm = componentAt<GamePlayManager>(*game, "GameManager");
  ASSERT_TRUE(gm);
  // Fatal, because the loop runs to the number of rows, not to the size of this list.
  ASSERT_EQ(gm->_cars.size(), rows) << "GamePlayManager._cars";
  for (size_t i = 0; i < rows; ++i) {
    ASSERT_TRUE(gm->_cars[i]) << "vehicle " << i << ": no car in the gameplay scene";
    EXPECT_EQ(gm->_cars[i]->name(), "Car" + std::to_string(i));
  }
}

TEST(ContentFacts, EveryTrialVehicleHasItsButtonOnTheTrialPanel) {
  const size_t rows = tableRows();
  auto game = loadScene("FinalScene");
  GameObject* cars = game->findPath("Canvas/TrialCarsPanel/Card/Cars");
  ASSERT_TRUE(cars);
  // Each trial vehicle is looked up by its own button below, so as long as the listed numbers
  // differ, this count also rules out a leftover button.
  EXPECT_EQ(cars->children().size(), facts::kTrialVehicles.size()) << "the trial panel's buttons";
  auto* area = cars->getComponent<RectTransform>();
  auto* card = cars->parent()->getComponent<RectTransform>();
  ASSERT_TRUE(area && card);
  for (int v : facts::kTrialVehicles) {
    // The cast turns a negative number into a huge one, so that fails this check too.
    EXPECT_LT(static_cast<size_t>(v), rows) << "trial vehicle " << v << " is not a row of the vehicle table";
    // The button is named after the vehicle's number in the table, not after its place in the
    // trial list.
    auto* b = componentAt<Button>(*game, "Canvas/TrialCarsPanel/Card/Cars/Trial" + std::to_string(v));
    ASSERT_TRUE(b) << "trial vehicle " << v << ": no button Trial" << v;
    // Exactly one action: a second would run on the same press, and none would make the reads of
    // onClick[0] below invalid.
    ASSERT_EQ(b->onClick.size(), 1u);
    EXPECT_EQ(b->onClick[0].operation, "unlockCarGamePlay");
    EXPECT_EQ(b->onClick[0].arg.i, v);
    // The button lies on the panel's card (centred anchors: positions from the middle).
    auto* r = b->gameObject()->getComponent<RectTransform>();
    ASSERT_TRUE(r);
    // The button's offset is relative to the Cars area, so the area's own offset is added to get
    // its place on the card.
    const Vec2 centre = area->anchoredPosition + r->anchoredPosition, half = card->sizeDelta * 0.5f;
    for (int axis = 0; axis < 2; ++axis) {
      // Taking the absolute value checks both edges at once. A button 160 wide centred at x = -200
      // reaches 280 from the middle, so the card has to be at least 560 wide.
      EXPECT_LE(std::abs(centre[axis]) + r->sizeDelta[axis] * 0.5f, half[axis])
          << "trial vehicle " << v << ": its button lies off the panel's card";
    }
  }
}
