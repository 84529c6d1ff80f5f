/*
 * Keeps the tilt switch and its sensitivity in the saved settings and draws the panel from them.
 * Each button handler plays the click, writes its key and then calls show, which reads the keys
 * back, so the write has to come before the redraw.
 */
#include "menus/TiltSetting.h"

#include <algorithm>

#include "menus/MenuCommon.h"
#include "platform/content/Registry.h"
#include "platform/os/Motion.h"
#include "state/Keys.h"

namespace patrol {

namespace {
const Vec4 kLit{1.f, 0.772f, 0.192f, 1.f};     // the highlight gold
const Vec4 kDim{0.141f, 0.192f, 0.31f, 1.f};   // a button's navy
const Vec4 kOffLit{0.55f, 0.59f, 0.69f, 1.f};  // lit, while tilt is off
}  // namespace

// A stored 0 counts as unset and gives 3; other values are forced into range, so 9 reads as 5 and
// -2 as 1. The handlers write 1 to 5, which keeps 0 free for "unset".
int TiltSetting::sensitivity() {
  const int s = menus::readInt(keys::TiltSensitivity);
  return s == 0 ? 3 : std::clamp(s, 1, 5);
}

void TiltSetting::start() { show(); }

void TiltSetting::show() {
  const bool on = menus::readInt(keys::TiltSteering) == 1;
  menus::setActive(onGlow, on);
  menus::setActive(offGlow, !on);
  const int s = sensitivity();
  // With s = 3, segments 0 to 2 are lit and 3 and 4 stay navy.
  for (std::size_t i = 0; i < segments.size(); ++i)
    if (Image* img = segments[i].get()) img->color = static_cast<int>(i) < s ? (on ? kLit : kOffLit) : kDim;
}

void TiltSetting::clickSound() {
  // The sound key is inverted: 0 means on.
  if (AudioSource* s = click.get(); s && menus::readInt(keys::Sound) == 0) s->play();
}

void TiltSetting::TiltOn() {
  clickSound();
  menus::writeInt(keys::TiltSteering, 1);
  os::requestMotionSensor();
  show();
}

void TiltSetting::TiltOff() {
  clickSound();
  menus::writeInt(keys::TiltSteering, 0);
  show();
}

void TiltSetting::SensitivityDown() {
  clickSound();
  // Steps from the effective value, so with nothing stored one press saves 2.
  menus::writeInt(keys::TiltSensitivity, std::max(1, sensitivity() - 1));
  show();
}

void TiltSetting::SensitivityUp() {
  clickSound();
  menus::writeInt(keys::TiltSensitivity, std::min(5, sensitivity() + 1));
  show();
}

}  // namespace patrol

using namespace patrol;

PATROL_COMPONENT(TiltSetting) {
  t.field("onGlow", &TiltSetting::onGlow);
  t.field("offGlow", &TiltSetting::offGlow);
  t.field("segments", &TiltSetting::segments);
  t.field("click", &TiltSetting::click);
  t.op("TiltOn", &TiltSetting::TiltOn);
  t.op("TiltOff", &TiltSetting::TiltOff);
  t.op("SensitivityDown", &TiltSetting::SensitivityDown);
  t.op("SensitivityUp", &TiltSetting::SensitivityUp);
}
