#pragma once
// The tilt-steering rows of the settings panel: ON and OFF with a glow behind the one in force
// (saved at once under "TiltSteering", 1 on; off when missing), and the sensitivity, 1 gentle
// to 5 sharp (under "TiltSensitivity"; 3 when missing), shown as five segments lit up to it and
// changed with - and +. Switching tilt on asks the platform for the orientation sensor.
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/ui/Ui.h"

namespace patrol {

class TiltSetting : public Component {
 public:
  Ref<GameObject> onGlow, offGlow;
  std::vector<Ref<Image>> segments;  // lowest first
  Ref<AudioSource> click;            // the panel's click, played only while sound is on
  void start() override;
  void TiltOn();
  void TiltOff();
  void SensitivityDown();
  void SensitivityUp();
  static int sensitivity();  // 1..5

 private:
  void show();
  void clickSound();
};

}  // namespace patrol
