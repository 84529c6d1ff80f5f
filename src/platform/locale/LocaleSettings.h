#pragma once
// What the game hands the language choice (the platform knows none of the game's keys): the
// settings-store key of the LANGUAGE row, set once at start-up by the game
// (src/state/PlatformSettings.cpp). It holds 0 to follow the system, else 1 + an index of
// locale::languages(). Unset, the game follows the system.
#include <string>

namespace patrol {

struct LocaleSettings {
  std::string languageKey;
};

LocaleSettings& localeSettings();

}  // namespace patrol
