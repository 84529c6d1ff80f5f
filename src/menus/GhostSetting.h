#pragma once
// The ghost switch of the settings panel: ON and OFF buttons with a glow behind the one in
// force, saved at once under "GhostCar" (0 on, also when missing; 1 off).
#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"

namespace patrol {

class GhostSetting : public Component {
 public:
  Ref<GameObject> onGlow, offGlow;
  Ref<AudioSource> click;  // the panel's click, played only while sound is on
  void start() override;
  void GhostOn();
  void GhostOff();

 private:
  void show(bool on);
};

}  // namespace patrol
