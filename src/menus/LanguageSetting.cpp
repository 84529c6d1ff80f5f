/*
 * Steps the settings panel's language button through locale::languages(), storing the choice and
 * relabelling the button with that language's own name.
 */
#include "menus/LanguageSetting.h"

#include "menus/MenuCommon.h"
#include "platform/content/Registry.h"
#include "platform/locale/Locale.h"
#include "state/Keys.h"

namespace patrol {

// Shown afresh whenever the panel opens: a script or another screen may have changed it.
void LanguageSetting::start() { show(locale::activeLanguage()); }
void LanguageSetting::onEnable() { show(locale::activeLanguage()); }

void LanguageSetting::show(int language) {
  if (Text* t = choice.get()) t->text = locale::languages()[static_cast<size_t>(language)].nativeName;
}

void LanguageSetting::NextLanguage() {
  if (AudioSource* s = click.get(); s && menus::readInt(keys::Sound) == 0) s->play();
  const int count = static_cast<int>(locale::languages().size());
  // Wraps to the first language after the last: with 3 languages and index 2 active, next is 0 and
  // the value saved is 1, since the setting holds the index plus one.
  const int next = (locale::activeLanguage() + 1) % count;
  menus::writeInt(keys::Language, next + 1);
  show(next);
}

}  // namespace patrol

using namespace patrol;

PATROL_COMPONENT(LanguageSetting) {
  t.field("choice", &LanguageSetting::choice);
  t.field("click", &LanguageSetting::click);
  t.op("NextLanguage", &LanguageSetting::NextLanguage);
}
