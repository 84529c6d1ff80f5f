// The catalogues: reading PO text, what a shown string becomes in each language (whole words,
// templates of composed text, digit grouping, text without words), the system's choice, and
// the game's own catalogues checked against the English template.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/locale/Locale.h"

using namespace patrol;

namespace {

// A parse failure is recorded but does not stop the test, which goes on with whatever the
// catalogue holds.
locale::Catalogue parsed(const std::string& po) {
  locale::Catalogue c;
  std::string why;
  EXPECT_TRUE(locale::parsePo(po, c, why)) << why;
  return c;
}

// Gives -1 for a code the game does not have, so a result used as an index must come from a known
// code.
int indexOf(const char* code) { return locale::languageIndex(code); }

// A language in force with its catalogue, put back to English at the end.
struct Speaking {
  // The language is state shared by the whole test program, so the destructor's reset keeps one
  // test's catalogue out of the next.
  Speaking(const char* code, const std::string& po) { locale::setLanguage(indexOf(code), parsed(po)); }
  ~Speaking() { locale::setLanguage(0, {}); }
};

// A file that cannot be opened gives an empty string and no error, so callers have to check for
// that themselves.
std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

TEST(LocaleCatalogue, ReadsEntriesAsGettextWritesThem) {
  const locale::Catalogue c = parsed(R"(# a comment
msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"

#: content/scenes/MainMenu.json
msgid "PLAY"
msgstr "JUGAR"

msgid ""
"CANNOT LOAD\n"
"\n"
"A file is \"damaged\":\n"
"{0}"
msgstr "NO SE PUEDE CARGAR\n\nUn archivo está \"dañado\":\n{0}"

#, fuzzy
msgid "EXIT"
msgstr "SALIR?"

msgid "RATE"
msgstr ""
)");
  EXPECT_EQ(c.exact.at("PLAY"), "JUGAR");
  EXPECT_FALSE(c.exact.contains("EXIT")) << "a fuzzy entry is not a translation yet";
  EXPECT_FALSE(c.exact.contains("RATE")) << "an empty msgstr falls back to English";
  // An msgid with a placeholder is kept as a template and not in exact; its literals are the text
  // around the slots, here with the continued lines joined and the escapes decoded.
  ASSERT_EQ(c.templates.size(), 1u);
  EXPECT_EQ(c.templates[0].literals.front(), "CANNOT LOAD\n\nA file is \"damaged\":\n");
  // The ids keep file order and include fuzzy and untranslated entries, but not the header's empty
  // msgid. problems() depends on this, since it also reads its English strings from entries with
  // an empty msgstr.
  EXPECT_EQ(c.ids, (std::vector<std::string>{"PLAY", "CANNOT LOAD\n\nA file is \"damaged\":\n{0}", "EXIT", "RATE"}));
}

TEST(LocaleCatalogue, AMalformedFileNamesItsLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"msgid \"A\"\nmsgstr \"B\n", "line 2: expected a quoted string"},
      {"msgid \"A\"\nmsgstr \"B\\q\"\n", "line 2: an unknown escape \\q"},
      {"\"orphan\"\n", "line 1: a string that belongs to no keyword"},
      {"msgid \"A\"\nmsgtext \"B\"\n", "line 2: an unknown keyword 'msgtext'"},
      {"msgstr \"B\"\n", "line 1: a msgstr before its msgid"},
  };
  for (const auto& k : cases) {
    locale::Catalogue c;
    std::string why;
    EXPECT_FALSE(locale::parsePo(k.text, c, why)) << k.text;
    EXPECT_EQ(why, k.error) << k.text;
    // A file that fails to parse leaves no exact translations behind, so half a catalogue is not
    // taken for a whole one.
    EXPECT_TRUE(c.exact.empty());
  }
}

TEST(LocaleCatalogue, ShownStringsInTheLanguageInForce) {
  const std::string po = R"(
msgid "MODE {0}"
msgstr "MODUS {0}"
msgid "BUY {0}?"
msgstr "{0} KAUFEN?"
msgid "Progress is not being saved: {0}"
msgstr "Fortschritt wird nicht gespeichert: {0}"
msgid "the disk is full"
msgstr "der Speicher ist voll"
msgid "TIME {0}"
msgstr "ZEIT {0}"
msgid "AMBULANCE"
msgstr "KRANKENWAGEN"
msgid "Vehicle {0} / {1}: {2}"
msgstr "Fahrzeug {0} / {1}: {2}"
)";
  // This has to be a named object: a temporary would put English back before the first translate
  // call.
  const Speaking de("de", po);
  const struct {
    const char* english;
    const char* shown;
  } cases[] = {
      {"MODE 3", "MODUS 3"},
      {"BUY AMBULANCE?", "KRANKENWAGEN KAUFEN?"},  // a name in a template is translated too
      {"Progress is not being saved: the disk is full", "Fortschritt wird nicht gespeichert: der Speicher ist voll"},
      {"TIME 0:26.35", "ZEIT 0:26.35"},  // the racing clock in every language
      {"12450", "12.450"},
      {"+3000", "+3.000"},
      {"450", "450"},
      {"3 / 10", "3 / 10"},
      {"0:26.35", "0:26.35"},
      {"Vehicle 2 / 15: AMBULANCE", "Fahrzeug 2 / 15: KRANKENWAGEN"},
      {"DEUTSCH", "DEUTSCH"},  // a language's own name on the LANGUAGE row
      {"WHAT IS THIS", "WHAT IS THIS"},
      {"", ""},
  };
  // "BUY AMBULANCE?" matches "BUY {0}?" with AMBULANCE in the slot; the slot's text is translated
  // by its own entry and put where the German has {0}, giving "KRANKENWAGEN KAUFEN?".
  for (const auto& k : cases) EXPECT_EQ(locale::translate(k.english), k.shown) << k.english;
  // The list is filled by the translate calls above, so it is read after them. Numbers, clock
  // times, the empty string and a language's own name stay out of it.
  EXPECT_EQ(locale::missing(), (std::vector<std::string>{"WHAT IS THIS"})) << "only text with words and no translation is reported";
}

TEST(LocaleCatalogue, DigitGroupingFollowsTheLanguage) {
  const struct {
    const char* code;
    const char* digits;
    const char* grouped;
  } cases[] = {
      {"en", "12450", "12450"},    // English draws its numbers as it always did
      {"de", "1200", "1.200"},     //
      {"es", "1200", "1200"},      // four digits stand together in Spanish
      {"es", "12450", "12.450"},   //
      {"fr", "1200", "1\u00A0200"},  // a no-break space, so a number never wraps
      {"ru", "1200", "1200"},      //
      {"ru", "1234567", "1\u00A0234\u00A0567"},
      {"pt_BR", "999", "999"},
  };
  // Every code in the table must be a known language, because -1 cast to size_t would index far
  // outside the list.
  for (const auto& k : cases)
    EXPECT_EQ(locale::groupDigits(k.digits, locale::languages()[static_cast<size_t>(indexOf(k.code))]), k.grouped) << k.code << " " << k.digits;
}

TEST(LocaleCatalogue, TheSystemsLanguageAsLocaleNamesAndBrowserTagsGiveIt) {
  const struct {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* code;
  } cases[] = {
      {nullptr, nullptr, "pt_BR.UTF-8", "pt_BR"},
      {nullptr, nullptr, "pt_PT.UTF-8", "pt_BR"},  // the language alone, where its country has none
      {nullptr, "de_AT.UTF-8", "fr_FR.UTF-8", "de"},
      {"tr_TR.UTF-8", "de_DE", "fr_FR", "tr"},
      {nullptr, nullptr, "C.UTF-8", "en"},
      {nullptr, nullptr, "ja_JP.UTF-8", "en"},  // unknown: English
      {nullptr, nullptr, nullptr, "en"},
      {"", nullptr, "id_ID", "id"},  // empty counts as unset
  };
  for (const auto& k : cases) {
    // A null stands for an unset variable, as getenv reports it. LC_ALL outranks LC_MESSAGES,
    // which outranks LANG: with LC_MESSAGES de_AT and LANG fr_FR the answer is German.
    const std::map<std::string, const char*> env = {{"LC_ALL", k.lcAll}, {"LC_MESSAGES", k.lcMessages}, {"LANG", k.lang}};
    // at() throws for a name not in the map, so the test also fails if the lookup asks for any
    // other variable.
    const int i = locale::languageFromEnvironment([&](const char* v) { return env.at(v); });
    EXPECT_STREQ(locale::languages()[static_cast<size_t>(i)].code, k.code) << (k.lang ? k.lang : "(none)");
  }
  // Browser tags join language and country with a hyphen, and a country with no entry of its own
  // falls back to the language.
  EXPECT_STREQ(locale::languages()[static_cast<size_t>(indexOf("pl-PL"))].code, "pl");
  EXPECT_STREQ(locale::languages()[static_cast<size_t>(indexOf("ru"))].code, "ru");
  EXPECT_EQ(indexOf("xx"), -1);
}

// ---------------------------------------------------------------- the game's catalogues

namespace {

// What is wrong with a catalogue against the English template: a string it lacks, one the game
// no longer has, or placeholders that differ from the English.
std::vector<std::string> problems(const locale::Catalogue& pot, const locale::Catalogue& po) {
  std::vector<std::string> out;
  const std::set<std::string> ids(pot.ids.begin(), pot.ids.end());
  for (const std::string& id : pot.ids) {
    const std::vector<int> slots = locale::placeholders(id);
    if (slots.empty()) {
      // Fuzzy and empty translations never reach exact, so they are reported here as missing too.
      if (!po.exact.contains(id)) out.push_back("no translation of '" + id + "'");
      continue;
    }
    bool found = false;
    for (const auto& t : po.templates) {
      std::string whole = t.literals[0];
      // Rebuilds the English msgid from its pieces, there being one more literal than slots: "BUY
      // ", slot 0 and "?" give "BUY {0}?".
      for (size_t k = 0; k < t.slots.size(); ++k) whole += "{" + std::to_string(t.slots[k]) + "}" + t.literals[k + 1];
      if (whole != id) continue;
      found = true;
      // Multisets let a translation reorder its placeholders, but each must occur as often as in
      // the English.
      std::multiset<int> a(slots.begin(), slots.end());
      const std::vector<int> theirs = locale::placeholders(t.msgstr);
      if (a != std::multiset<int>(theirs.begin(), theirs.end())) out.push_back("'" + id + "': its placeholders differ from the English");
    }
    if (!found) out.push_back("no translation of '" + id + "'");
  }
  // The reverse check: entries whose English text has since changed or gone.
  for (const std::string& id : po.ids)
    if (!ids.contains(id)) out.push_back("'" + id + "' is no longer in the game");
  return out;
}

}  // namespace

TEST(LocaleCatalogue, APlaceholderThatDiffersFromTheEnglishOrAMissingStringIsFound) {
  const locale::Catalogue pot = parsed("msgid \"MODE {0}\"\nmsgstr \"\"\nmsgid \"PLAY\"\nmsgstr \"\"\n");
  EXPECT_TRUE(problems(pot, parsed("msgid \"MODE {0}\"\nmsgstr \"MODO {0}\"\nmsgid \"PLAY\"\nmsgstr \"JUGAR\"\n")).empty());
  EXPECT_EQ(problems(pot, parsed("msgid \"MODE {0}\"\nmsgstr \"MODO {1}\"\nmsgid \"PLAY\"\nmsgstr \"JUGAR\"\n")),
            (std::vector<std::string>{"'MODE {0}': its placeholders differ from the English"}));
  // Problems come in the template's order, with the stale entries last. PLAY has an empty msgstr,
  // so it is missing but not stale.
  EXPECT_EQ(problems(pot, parsed("msgid \"MODE {0}\"\nmsgstr \"MODO\"\nmsgid \"PLAY\"\nmsgstr \"\"\nmsgid \"GO\"\nmsgstr \"YA\"\n")),
            (std::vector<std::string>{"'MODE {0}': its placeholders differ from the English", "no translation of 'PLAY'",
                                      "'GO' is no longer in the game"}));
}

TEST(LocaleCatalogue, EveryLanguageOfTheGameHasEveryStringWithTheEnglishPlaceholders) {
  const std::filesystem::path dir = std::filesystem::path(PATROL_CONTENT_DIR) / "locale";
  const locale::Catalogue pot = parsed(readFile(dir / "patrol.pot"));
  // Catches a template that was not found or was cut short, since readFile would hand over empty
  // text without complaint.
  EXPECT_GT(pot.ids.size(), 100u);
  for (const locale::Language& lang : locale::languages()) {
    // English needs no catalogue of its own: its text is the msgids.
    if (std::string(lang.code) == "en") continue;
    const std::filesystem::path file = dir / (std::string(lang.code) + ".po");
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    locale::Catalogue po;
    std::string why;
    ASSERT_TRUE(locale::parsePo(readFile(file), po, why)) << file << ": " << why;
    // Each problem is a failure that does not end the test, so one run lists them for all
    // languages; only a missing or malformed file stops it.
    for (const std::string& p : problems(pot, po)) ADD_FAILURE() << file.filename().string() << ": " << p;
  }
}
