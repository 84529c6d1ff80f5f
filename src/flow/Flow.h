#pragma once
// The first scene's hand-over to the main menu, and the loading screen.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/ui/Ui.h"

namespace patrol {

// Loads "MainMenu" 4 s of game time after the scene starts, through a timed routine.
class Splash : public Component {
 public:
  void start() override;

 private:
  Routine loadMenuLater();
};

// A full-screen ad at 4.3 s and the main menu at 4.8 s, as delayed calls.
class LoadAfterVideoSplash : public Component {
 public:
  void start() override;
  void loadscenefff();
  void loadscene();
};

// The loading screen: counts 0.45 a frame (five steps of 0.09) from its activation and, at a
// rounded 100 (the 222nd frame), loads the scene that follows the active one. Frames, not time.
class LoadNextScene : public Component {
 public:
  bool loadboolonce = false;
  Ref<Text> loadingShow;
  float showPercent = 0.f;
  Ref<Slider> showloadingbar;

  void start() override;
  void update() override;
  void loadscene();
  // The scene to load after the loading screen in the active scene; "" for none.
  static std::string destination(const std::string& activeScene);

  // A load that fails (a damaged content file) shows why on the loading screen for this many
  // frames, then goes back to the scene that showed the loading screen.
  static constexpr int kErrorFrames = 180;

 private:
  void showLoadError(const std::string& reason);
  void goBack();
  void closeScreen();
  std::string issued_;         // the scene whose load this screen asked for ("" none yet)
  std::string askedFrom_;      // the scene that showed the loading screen
  std::uint64_t failuresBefore_ = 0;
  int errorFrames_ = -1;       // frames the error has been shown; -1 none
  bool wentBack_ = false;      // the way back was asked for (it may fail too)
  Ref<GameObject> errorLabel_;
  std::vector<Ref<GameObject>> hidden_;  // the panel's own children, hidden under the error
};

}  // namespace patrol
