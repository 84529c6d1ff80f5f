#pragma once
// The language the game speaks to its players. Every string a player reads stays English in
// the game's own state (scenes, components, dumps, logs); the UI front end asks translate()
// for the words it draws, so a catalogue only changes what is on screen.
//
// A catalogue is a gettext PO file, content/locale/<code>.po, English msgid to msgstr. A msgid
// with placeholders {0}, {1}... is a template for text the game composes ("MODE {0}",
// "Progress is not being saved: {0}"): a shown string that matches its literal parts takes the
// msgstr with each placeholder filled by what stood there, a whole number written with the
// language's digit grouping, a word translated when the catalogue has it. Text without letters
// (a clock, "3 / 10") is drawn as it stands, but for a whole number's grouping.
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace patrol::locale {

struct Language {
  const char* code;        // catalogue name: "es", "pt_BR"
  const char* nativeName;  // as its speakers write it, shown on the settings row
  const char* groupSeparator;  // between groups of three digits ("" none)
  int groupFrom;               // whole numbers of at least this many digits are grouped
};

// English first; the settings store holds 1 + an index here (0: follow the system).
std::span<const Language> languages();
// Index of a POSIX locale name or a browser language tag ("pt_BR.UTF-8", "de-AT", "fr"), or
// -1: an exact code first, then the language alone ("pt" takes "pt_BR").
int languageIndex(std::string_view name);
// The system's choice: LC_ALL, LC_MESSAGES, LANG (the first that is set), English when none
// is known. `env` reads a variable (nullptr when unset).
int languageFromEnvironment(const std::function<const char*(const char*)>& env);

// A whole number's digits with a separator between groups of three, from the right.
std::string groupDigits(std::string_view digits, const Language& lang);

// The placeholders of a msgid or msgstr, in order of appearance ("{0}", "{1}" ...).
std::vector<int> placeholders(std::string_view text);

struct Catalogue {
  struct Template {
    std::vector<std::string> literals;  // between the placeholders; literals.size() == slots.size() + 1
    std::vector<int> slots;             // placeholder number of each gap
    std::string msgstr;
    std::size_t literalLength = 0;
  };
  std::unordered_map<std::string, std::string> exact;
  std::vector<Template> templates;
  // Every msgid in file order, translated or not (the header left out).
  std::vector<std::string> ids;
};

// Reads PO text. Untranslated entries (empty msgstr) and fuzzy ones are left out, so they fall
// back to English. On a malformed file returns false with "line N: reason" in `error`.
bool parsePo(std::string_view text, Catalogue& out, std::string& error);

// The language in force and its catalogue (English needs none).
void setLanguage(int index, Catalogue catalogue);
int activeLanguage();
// What to draw for an English string: the translation, or the English itself. Answers are
// kept, so a steady screen costs a lookup a label.
std::string_view translate(std::string_view english);
// Strings with letters that were drawn in the language in force without a translation, in the
// order first met (for tests; the player sees the English).
const std::vector<std::string>& missing();

}  // namespace patrol::locale
