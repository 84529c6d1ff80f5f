// One place that knows every piece of process-wide game state and how it starts.
#include "app/ProcessState.h"

#include "ads/AllAdsFunctions.h"
#include "gameplay/Autopilot.h"
#include "gameplay/GamePlayManager.h"
#include "menus/LevelSelection.h"
#include "menus/MainMenu.h"
#include "menus/VehicleSelection.h"
#include "state/Handover.h"

namespace patrol {

void resetProcessState() {
  resetHandover();
  AllAdsFunctions::resetProcessState();
  GamePlayManager::instance.reset();
  MainMenu::instance.reset();
  LevelSelection::instance.reset();
  VehicleSelection::instance.reset();
  Autopilot::get().setOn(false);
}

}  // namespace patrol
