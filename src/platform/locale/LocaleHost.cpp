// The language in force in a running game: the LANGUAGE row's saved choice, or the system's
// when the player made none. Checked once a frame (a read from memory), so a choice on the
// settings panel, or a script's `set Language N`, shows on the next frame. A catalogue that
// cannot be read is a content error naming its file and line; the game then speaks English.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/host/Host.h"
#include "platform/locale/Locale.h"
#include "platform/locale/LocaleSettings.h"
#include "platform/engine/SettingsStore.h"
#include "platform/ui/Ui.h"

namespace patrol {

LocaleSettings& localeSettings() {
  static LocaleSettings s;
  return s;
}

namespace {

constexpr std::streamsize kMaxCatalogueBytes = 1 << 20;

class LocaleSystem : public EngineSystem {
 public:
  explicit LocaleSystem(Engine& e) : engine_(e) {
    system_ = locale::languageFromEnvironment([](const char* v) { return std::getenv(v); });
  }

  void advance() override { apply(); }

  // The language the saved choice asks for, put in force when it changed.
  void apply() {
    const std::string& key = localeSettings().languageKey;
    const int saved = key.empty() ? 0 : engine_.store().getInt(key);
    const int count = static_cast<int>(locale::languages().size());
    const int wanted = saved >= 1 && saved <= count ? saved - 1 : system_;
    if (wanted == applied_) return;
    applied_ = wanted;
    locale::Catalogue catalogue;
    const locale::Language& lang = locale::languages()[static_cast<size_t>(wanted)];
    if (wanted != 0 && !load(lang.code, catalogue)) {
      locale::setLanguage(0, {});
      setTextShown(nullptr);
      return;
    }
    locale::setLanguage(wanted, std::move(catalogue));
    // English draws every label as written: the UI asks nothing of the catalogue then.
    setTextShown(wanted == 0 ? nullptr : &locale::translate);
    engine_.log().info(std::string("language: ") + lang.code + (saved == 0 ? " (the system's)" : " (chosen)"));
  }

 private:
  bool load(const std::string& code, locale::Catalogue& out) {
    const std::string file = "locale/" + code + ".po";
    std::ifstream in(engine_.contentDir + "/" + file, std::ios::binary);
    if (!in) {
      engine_.log().error("content/" + file + ": cannot be read; the game speaks English");
      return false;
    }
    std::string text(static_cast<size_t>(kMaxCatalogueBytes) + 1, '\0');
    in.read(text.data(), kMaxCatalogueBytes + 1);
    text.resize(static_cast<size_t>(in.gcount()));
    if (static_cast<std::streamsize>(text.size()) > kMaxCatalogueBytes) {
      engine_.log().error("content/" + file + ": larger than 1 MiB; the game speaks English");
      return false;
    }
    std::string why;
    if (!locale::parsePo(text, out, why)) {
      engine_.log().error("content/" + file + ": " + why + "; the game speaks English");
      return false;
    }
    return true;
  }

  Engine& engine_;
  int system_ = 0;
  int applied_ = -1;
};

std::unique_ptr<LocaleSystem> g_system;

}  // namespace

PATROL_HOST_INIT(locale) {
  Host::get().addPlugin({"locale", nullptr,
                         [](Engine& e, const HostOptions&) {
                           g_system = std::make_unique<LocaleSystem>(e);
                           e.addSystem(g_system.get());
                           g_system->apply();
                         },
                         [](Engine& e) {
                           if (g_system) e.removeSystem(g_system.get());
                           setTextShown(nullptr);
                           g_system.reset();
                           locale::setLanguage(0, {});
                         }});
  // The language in force, and what the screen shows now that its catalogue lacks: every
  // active label is looked up as the UI would draw it, so a headless run finds them too.
  Host::get().addDumpMember("locale", []() -> nlohmann::json {
    Engine* e = Engine::current();
    if (!e || !g_system) return nullptr;
    e->forEachObject([](GameObject* o) {
      if (!o->activeInHierarchy()) return;
      if (auto* t = o->getComponent<Text>(); t && t->enabled() && t->translate) (void)locale::translate(t->text);
    });
    nlohmann::json missing = nlohmann::json::array();
    for (const std::string& s : locale::missing()) missing.push_back(s);
    return {{"language", locale::languages()[static_cast<size_t>(locale::activeLanguage())].code}, {"missing", missing}};
  });
}

}  // namespace patrol
