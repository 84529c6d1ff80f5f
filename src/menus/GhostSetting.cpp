/*
 * Stores the player's choice of ghost on or off and lights the matching glow, at scene start and
 * after each press.
 */
#include "menus/GhostSetting.h"

#include "menus/MenuCommon.h"
#include "platform/content/Registry.h"
#include "state/Keys.h"

namespace patrol {

// The key is inverted, with 1 meaning off, so any other stored value lights the ON glow.
void GhostSetting::start() { show(menus::readInt(keys::GhostCar) != 1); }

void GhostSetting::show(bool on) {
  menus::setActive(onGlow, on);
  menus::setActive(offGlow, !on);
}

void GhostSetting::GhostOn() {
  if (AudioSource* s = click.get(); s && menus::readInt(keys::Sound) == 0) s->play();
  menus::writeInt(keys::GhostCar, 0);
  show(true);
}

// The click is tested against the Sound key, where 0 means on.
void GhostSetting::GhostOff() {
  if (AudioSource* s = click.get(); s && menus::readInt(keys::Sound) == 0) s->play();
  menus::writeInt(keys::GhostCar, 1);
  show(false);
}

}  // namespace patrol

using namespace patrol;

PATROL_COMPONENT(GhostSetting) {
  t.field("onGlow", &GhostSetting::onGlow);
  t.field("offGlow", &GhostSetting::offGlow);
  t.field("click", &GhostSetting::click);
  t.op("GhostOn", &GhostSetting::GhostOn);
  t.op("GhostOff", &GhostSetting::GhostOff);
}
