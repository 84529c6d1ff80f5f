/*
 * Summarises a live UI object as JSON, adding a key for each Text, Button, Image or Slider
 * component it has.
 */
#include "platform/content/FieldTraits.h"
#include "platform/ui/Ui.h"

namespace patrol {

json describeObjectRef(const GameObject* obj) {
  // A null or dead object gives JSON null before its members are read.
  if (!obj || !obj->isAlive()) return nullptr;
  json j = {{"path", obj->path()}, {"active", obj->activeSelf()}, {"visible", obj->activeInHierarchy()}};
  if (auto* t = obj->getComponent<Text>()) j["text"] = t->text;
  if (auto* b = obj->getComponent<Button>()) j["interactable"] = b->interactable;
  if (auto* i = obj->getComponent<Image>()) j["fill"] = i->fillAmount;
  if (auto* s = obj->getComponent<Slider>()) j["value"] = s->value;
  return j;
}

}  // namespace patrol
