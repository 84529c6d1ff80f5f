#pragma once
// The first scene's hand-over to the main menu, and the loading screen.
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
};

}  // namespace patrol
