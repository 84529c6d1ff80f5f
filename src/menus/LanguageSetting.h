#pragma once
// The LANGUAGE row of the settings panel: one button that shows the language in force, in its
// own words, and steps to the next one when pressed. The choice is saved at once under
// "Language" and overrides the system's; the screen speaks it from the next frame.
#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/ui/Ui.h"

namespace patrol {

class LanguageSetting : public Component {
 public:
  Ref<Text> choice;        // the button's label
  Ref<AudioSource> click;  // the panel's click, played only while sound is on
  void start() override;
  void onEnable() override;
  void NextLanguage();

 private:
  void show(int language);
};

}  // namespace patrol
