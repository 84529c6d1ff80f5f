// resetProcessState() puts a process that has played back to how a fresh one starts: every
// hand-over static, the links to the live controllers and the ad service, the autopilot.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ads/AllAdsFunctions.h"
#include "app/ProcessState.h"
#include "gameplay/Autopilot.h"
#include "gameplay/GamePlayManager.h"
#include "menus/LevelSelection.h"
#include "menus/MainMenu.h"
#include "menus/VehicleSelection.h"
#include "platform/engine/Engine.h"
#include "state/Handover.h"

using namespace patrol;

TEST(ProcessState, ResetPutsEverythingBackAsAFreshProcessHasIt) {
  resetProcessState();
  for (const StaticInfo& s : handoverStatics()) {
    const nlohmann::json v = s.get();
    EXPECT_TRUE(v == 0 || v == false || v.is_null()) << s.name << " starts at " << v.dump();
  }
  {
    Engine engine;
    engine.log().setEcho(false);
    // A played process: every static raised, the controllers and the service live, the
    // autopilot driving.
    engine.createObject("Checkpoint");
    for (const StaticInfo& s : handoverStatics()) {
      ASSERT_EQ(s.set(s.get().is_null() ? "Checkpoint" : "1"), "") << s.name;
      ASSERT_NE(s.get(), nlohmann::json()) << s.name;
    }
    auto* ads = engine.createObject("Ads")->addComponent<AllAdsFunctions>();
    ASSERT_EQ(AllAdsFunctions::Instance(), ads);
    GameObject* menus = engine.createObject("Menus");
    auto* gm = menus->addComponent<GamePlayManager>();
    gm->setEnabled(false);
    GamePlayManager::instance.reset(gm);
    MainMenu::instance.reset(menus->addComponent<MainMenu>());
    LevelSelection::instance.reset(menus->addComponent<LevelSelection>());
    VehicleSelection::instance.reset(menus->addComponent<VehicleSelection>());
    Autopilot::get().setOn(true);

    resetProcessState();
    for (const StaticInfo& s : handoverStatics()) {
      const nlohmann::json v = s.get();
      EXPECT_TRUE(v == 0 || v == false || v.is_null()) << s.name << " left at " << v.dump();
    }
    EXPECT_FALSE(AllAdsFunctions::_instance) << "no service until one is found again";
    EXPECT_FALSE(GamePlayManager::instance);
    EXPECT_FALSE(MainMenu::instance);
    EXPECT_FALSE(LevelSelection::instance);
    EXPECT_FALSE(VehicleSelection::instance);
    EXPECT_FALSE(Autopilot::get().on());
  }
  resetProcessState();
}
