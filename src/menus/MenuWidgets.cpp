#include "menus/MenuWidgets.h"

#include <algorithm>

#include "menus/MenuCommon.h"
#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "state/Keys.h"

namespace patrol {

void PanelSwitch::Show() { menus::setActive(target, true); }
void PanelSwitch::Hide() { menus::setActive(target, false); }
void PanelSwitch::Toggle() {
  if (GameObject* o = target.get()) o->setActive(!o->activeSelf());
}

void BackKey::update() {
  Input& in = Engine::get().input();
  if (!in.getKeyDown("escape") && !in.getKeyDown("ac back")) return;
  for (auto& r : buttons) {
    Button* b = r.get();
    if (b && b->interactable && b->gameObject()->activeInHierarchy()) {
      b->click();
      return;
    }
  }
}

void ModeProgress::update() {
  if (mode < 1 || mode > 5) return;
  const int done = std::clamp(menus::readInt(keys::LevelsCompletedMode(mode)), 0, 10);
  if (Text* t = label.get()) t->text = std::to_string(done) + " / 10";
  if (Image* i = bar.get()) i->fillAmount = static_cast<float>(done) / 10.f;
}

PATROL_COMPONENT(PanelSwitch) {
  t.field("target", &PanelSwitch::target);
  t.op("Show", &PanelSwitch::Show);
  t.op("Hide", &PanelSwitch::Hide);
  t.op("Toggle", &PanelSwitch::Toggle);
}

PATROL_COMPONENT(BackKey) { t.field("buttons", &BackKey::buttons); }

PATROL_COMPONENT(ModeProgress) {
  t.field("mode", &ModeProgress::mode);
  t.field("label", &ModeProgress::label);
  t.field("bar", &ModeProgress::bar);
}

}  // namespace patrol
