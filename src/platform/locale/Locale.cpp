/*
 * Turns English interface text into the language in force, using a PO catalogue held in one
 * process-wide record. parsePo() sorts the entries into exact strings and templates; setLanguage()
 * then puts that catalogue in force and empties the answers kept for the previous one. translate()
 * looks in the kept answers first and composes a new one only on a miss: an exact entry, then
 * number grouping, then the best template, else the English itself, noted as missing. Nothing here
 * takes a lock, so calls from several threads would have to be serialised by the caller.
 */
#include "platform/locale/Locale.h"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace patrol::locale {

namespace {

constexpr const char* kNbsp = "\xC2\xA0";  // no-break space: a grouped number never wraps

// Appending here keeps every saved choice; the order is the settings row's.
constexpr std::array<Language, 10> kLanguages{{
    {"en", "ENGLISH", "", 0},  // English keeps its numbers as the game always drew them
    {"es", "ESPAÑOL", ".", 5},
    {"pt_BR", "PORTUGUÊS", ".", 4},
    {"fr", "FRANÇAIS", kNbsp, 4},
    {"de", "DEUTSCH", ".", 4},
    {"it", "ITALIANO", ".", 4},
    {"ru", "РУССКИЙ", kNbsp, 5},
    {"tr", "TÜRKÇE", ".", 4},
    {"pl", "POLSKI", kNbsp, 5},
    {"id", "INDONESIA", ".", 4},
}};

// Changes A to Z only, byte by byte, so UTF-8 sequences pass through and the result does not
// depend on the C locale.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Letters of the scripts the game's catalogues use: ASCII, Latin-1 and Latin Extended, Greek
// and Cyrillic. Arrows, ticks and crosses are not words.
bool hasLetters(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    // A lead byte from C0 to DF starts a two-byte UTF-8 sequence; the code point is five bits of
    // it and six of the next byte: É is C3 89, which gives 0xC9. Arrows and ticks take three
    // bytes, and their later bytes lie below C0, so they do not enter here.
    if (c >= 0xC0 && c < 0xE0 && i + 1 < s.size()) {
      const unsigned cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
      // D7 and F7 are the multiplication and division signs, which sit among the Latin-1 letters.
      if ((cp >= 0xC0 && cp <= 0x24F && cp != 0xD7 && cp != 0xF7) || (cp >= 0x370 && cp <= 0x4FF)) return true;
    }
  }
  return false;
}

bool isWholeNumber(std::string_view s) {
  // A sign alone is no number: "+" leaves nothing and gives false.
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string grouped(std::string_view number, const Language& lang) {
  std::string_view sign;
  // The sign is set aside so that it is not counted as a digit: for a language that groups from 5,
  // "-1234" has four digits and stays whole.
  if (!number.empty() && (number[0] == '+' || number[0] == '-')) {
    sign = number.substr(0, 1);
    number.remove_prefix(1);
  }
  return std::string(sign) + groupDigits(number, lang);
}

// Together with std::equal_to<> this lets shown be searched by string_view, so a repeated label
// needs no temporary string.
struct Hash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct Active {
  int index = 0;
  Catalogue catalogue;
  // English text to what is drawn for it, untranslated text included; translate() hands out views
  // into these values.
  std::unordered_map<std::string, std::string, Hash, std::equal_to<>> shown;
  // Every translation of the catalogue: text already in the language (a share sheet showing
  // what the game handed it) is drawn as it stands.
  std::unordered_set<std::string> translations;
  // Filled through missingSeen, which keeps out repeats and, unlike shown, is not emptied when the
  // cache is full.
  std::vector<std::string> missing;
  std::unordered_set<std::string> missingSeen;
};

Active& active() {
  static Active a;
  return a;
}

void noteMissing(Active& a, std::string_view s) {
  if (a.missingSeen.emplace(s).second) a.missing.emplace_back(s);
}

// A language's own name is left as written unless the catalogue has an entry for it, and is not
// counted as missing.
bool isLanguageName(std::string_view s) {
  return std::any_of(kLanguages.begin(), kLanguages.end(), [&](const Language& l) { return s == l.nativeName; });
}

// What one placeholder of a template shows.
std::string fill(Active& a, std::string_view value) {
  const Language& lang = kLanguages[static_cast<size_t>(a.index)];
  if (isWholeNumber(value)) return grouped(value, lang);
  // Only exact entries are tried, so a captured word does not start another template match.
  if (auto it = a.catalogue.exact.find(std::string(value)); it != a.catalogue.exact.end()) return it->second;
  return std::string(value);  // a name, an address: as it stands
}

// The best template for `s` (the one whose literal parts cover the most of it), or false.
bool matchTemplate(Active& a, std::string_view s, std::string& out) {
  const Catalogue::Template* best = nullptr;
  std::vector<std::string_view> captures, bestCaptures;
  for (const Catalogue::Template& t : a.catalogue.templates) {
    // Only a longer match can win, so of two equally long templates the earlier in the file is
    // kept.
    if (best && t.literalLength <= best->literalLength) continue;
    const std::string& first = t.literals.front();
    const std::string& last = t.literals.back();
    // Each placeholder must stand for at least one byte, hence one byte a slot on top of the
    // literals. This also ensures that the first and last literals do not overlap in s.
    if (s.size() < t.literalLength + t.slots.size() || !s.starts_with(first) || !s.ends_with(last)) continue;
    captures.clear();
    size_t pos = first.size();
    const size_t end = s.size() - last.size();
    bool ok = true;
    for (size_t k = 1; ok && k + 1 < t.literals.size(); ++k) {
      // Searching from pos + 1 gives the capture at least one byte, and taking the first hit keeps
      // it as short as possible. With "{0} of {1}", the text "3 of 12" has " of " at 1, which
      // captures "3" and leaves "12" for the last gap.
      const size_t at = s.find(t.literals[k], pos + 1);
      if (at == std::string_view::npos || at + t.literals[k].size() > end) {
        ok = false;
        break;
      }
      captures.push_back(s.substr(pos, at - pos));
      pos = at + t.literals[k].size();
    }
    // The last gap must hold something too.
    if (!ok || end <= pos) continue;
    captures.push_back(s.substr(pos, end - pos));
    best = &t;
    bestCaptures = captures;
  }
  if (!best) return false;
  out.clear();
  const std::string& m = best->msgstr;
  for (size_t i = 0; i < m.size();) {
    if (m[i] == '{') {
      const size_t close = m.find('}', i);
      if (close != std::string::npos && close > i + 1 &&
          std::all_of(m.begin() + static_cast<long>(i) + 1, m.begin() + static_cast<long>(close), [](char c) { return c >= '0' && c <= '9'; })) {
        const int n = std::stoi(m.substr(i + 1, close - i - 1));
        // A translation may reorder or repeat placeholders, so the slots are searched by number; a
        // number the msgid lacks draws nothing.
        for (size_t k = 0; k < best->slots.size(); ++k)
          if (best->slots[k] == n) out += fill(a, bestCaptures[k]);
        i = close + 1;
        continue;
      }
    }
    // A brace that opens no numbered placeholder is copied as plain text.
    out += m[i++];
  }
  return true;
}

// The order of the tests matters: an exact entry wins even for text without letters, and text
// without letters, a language's name or an existing translation returns before noteMissing(), so
// none of them is listed as a gap.
std::string compute(Active& a, std::string_view s) {
  if (auto it = a.catalogue.exact.find(std::string(s)); it != a.catalogue.exact.end()) return it->second;
  if (!hasLetters(s)) return isWholeNumber(s) ? grouped(s, kLanguages[static_cast<size_t>(a.index)]) : std::string(s);
  if (isLanguageName(s) || a.translations.contains(std::string(s))) return std::string(s);
  std::string out;
  if (matchTemplate(a, s, out)) return out;
  noteMissing(a, s);
  return std::string(s);
}

// ---- PO reading

bool readQuoted(std::string_view line, std::string& out, std::string& why) {
  // Text is appended to out, so a string continued over several lines builds up in one place. On
  // failure the comma operator stores the reason and returns false, and out may hold part of the
  // line.
  if (line.size() < 2 || line.front() != '"' || line.back() != '"') return why = "expected a quoted string", false;
  for (size_t i = 1; i + 1 < line.size(); ++i) {
    char c = line[i];
    if (c == '"') return why = "an unescaped quote inside a string", false;
    if (c == '\\') {
      // The last byte is the closing quote, so a backslash just before it has nothing to escape.
      if (i + 2 >= line.size()) return why = "a string ends in a backslash", false;
      switch (line[++i]) {
        case 'n': c = '\n'; break;
        case 't': c = '\t'; break;
        case '"': c = '"'; break;
        case '\\': c = '\\'; break;
        default: return why = "an unknown escape \\" + std::string(1, line[i]), false;
      }
    }
    out += c;
  }
  return true;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

void addEntry(Catalogue& c, const std::string& id, const std::string& str, bool fuzzy) {
  if (id.empty()) return;  // the header
  // Recorded before the tests below, so ids also lists entries without a usable translation.
  c.ids.push_back(id);
  if (str.empty() || fuzzy) return;
  const std::vector<int> slots = placeholders(id);
  if (slots.empty()) {
    // A msgid that comes twice keeps its last translation.
    c.exact[id] = str;
    return;
  }
  Catalogue::Template t;
  t.msgstr = str;
  t.slots = slots;
  // Cuts the msgid at its placeholders: "MODE {0}" gives "MODE " and an empty closing literal, one
  // literal more than there are slots.
  size_t pos = 0;
  for (size_t k = 0; k < slots.size(); ++k) {
    const size_t open = id.find('{', pos);
    const size_t close = id.find('}', open);
    t.literals.push_back(id.substr(pos, open - pos));
    pos = close + 1;
  }
  t.literals.push_back(id.substr(pos));
  for (size_t k = 1; k + 1 < t.literals.size(); ++k)
    if (t.literals[k].empty()) return;  // two placeholders side by side cannot be told apart
  // Counted in bytes, since matchTemplate() compares it with s.size().
  for (const std::string& l : t.literals) t.literalLength += l.size();
  c.templates.push_back(std::move(t));
}

}  // namespace

std::span<const Language> languages() { return kLanguages; }

int languageIndex(std::string_view name) {
  // Drops an encoding or modifier: "pt_BR.UTF-8" becomes "pt_BR".
  name = name.substr(0, name.find_first_of(".@"));
  std::string code = lower(name);
  std::replace(code.begin(), code.end(), '-', '_');
  for (size_t i = 0; i < kLanguages.size(); ++i)
    if (code == lower(kLanguages[i].code)) return static_cast<int>(i);
  // With no exact code, "de_at" is cut to "de" and takes the first language whose own code has
  // that leading part.
  const std::string lang = code.substr(0, code.find('_'));
  if (lang.empty()) return -1;
  for (size_t i = 0; i < kLanguages.size(); ++i) {
    const std::string c = lower(kLanguages[i].code);
    if (c.substr(0, c.find('_')) == lang) return static_cast<int>(i);
  }
  return -1;
}

int languageFromEnvironment(const std::function<const char*(const char*)>& env) {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = env(var);
    if (!v || !*v) continue;
    // The first variable that is set decides even when its language is unknown: LC_ALL=C gives
    // English although LANG names French.
    const int i = languageIndex(v);
    return i < 0 ? 0 : i;
  }
  return 0;
}

std::string groupDigits(std::string_view digits, const Language& lang) {
  // English, with groupFrom 0, and numbers that are too short come back unchanged: grouping from
  // 5, "1234" stays and "12345" is split.
  if (lang.groupFrom <= 0 || !*lang.groupSeparator || digits.size() < static_cast<size_t>(lang.groupFrom)) return std::string(digits);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A separator goes in where a multiple of three digits is still to come: "1234567" gets one
    // before the 2 and one before the 5.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += lang.groupSeparator;
    out += digits[i];
  }
  return out;
}

std::vector<int> placeholders(std::string_view text) {
  std::vector<int> out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '{') continue;
    size_t j = i + 1;
    int n = 0;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9' && j - i < 4) n = n * 10 + (text[j++] - '0');
    // At most three digits are read, so {999} is a placeholder while {} and {1234} are plain text.
    if (j > i + 1 && j < text.size() && text[j] == '}') {
      out.push_back(n);
      i = j;
    }
  }
  return out;
}

bool parsePo(std::string_view text, Catalogue& out, std::string& error) {
  out = Catalogue{};
  enum class Field { None, Ctxt, Id, Plural, Str, StrOther };
  Field field = Field::None;
  std::string ctxt, id, str;
  bool fuzzy = false, nextFuzzy = false, haveEntry = false;
  int lineNo = 0;
  // Closes the entry being gathered. PO marks no end of an entry, so this runs when the next one
  // starts and once more after the last line.
  auto finish = [&] {
    // Context and msgid are joined by byte 4, as gettext does, so one msgid under two contexts
    // makes two keys.
    if (haveEntry) addEntry(out, ctxt.empty() ? id : ctxt + "\x04" + id, str, fuzzy);
    ctxt.clear();
    id.clear();
    str.clear();
    haveEntry = false;
    fuzzy = false;
  };
  size_t pos = 0;
  while (pos <= text.size()) {
    const size_t nl = text.find('\n', pos);
    const std::string_view raw = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    // Going one past the end stops the loop when the last line has no newline.
    pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    ++lineNo;
    const std::string_view line = trim(raw);
    std::string why;
    auto fail = [&](const std::string& w) {
      error = "line " + std::to_string(lineNo) + ": " + w;
      // A failed parse leaves the catalogue empty, not half filled.
      out = Catalogue{};
      return false;
    };
    if (line.empty()) continue;
    if (line.front() == '#') {
      // The flag stands before its entry, so it waits in nextFuzzy while the previous entry, not
      // yet closed, keeps its own.
      if (line.starts_with("#,") && line.find("fuzzy") != std::string_view::npos) nextFuzzy = true;
      continue;
    }
    if (line.front() == '"') {
      // Continued strings of plural forms have no target: their syntax is checked and the text
      // dropped.
      std::string* target = field == Field::Ctxt ? &ctxt : field == Field::Id ? &id : field == Field::Str ? &str : nullptr;
      std::string ignored;
      if (field == Field::None) return fail("a string that belongs to no keyword");
      if (!readQuoted(line, target ? *target : ignored, why)) return fail(why);
      continue;
    }
    const size_t sp = line.find_first_of(" \t");
    if (sp == std::string_view::npos) return fail("a keyword without a string");
    const std::string_view word = line.substr(0, sp);
    const std::string_view rest = trim(line.substr(sp));
    std::string value;
    if (!readQuoted(rest, value, why)) return fail(why);
    // A msgctxt opens an entry and the msgid after it belongs to the same one; a msgid anywhere
    // else opens its own.
    if (word == "msgctxt" || (word == "msgid" && field != Field::Ctxt)) {
      finish();
      fuzzy = nextFuzzy;
      nextFuzzy = false;
    }
    if (word == "msgctxt") {
      field = Field::Ctxt;
      ctxt = value;
      haveEntry = true;
    } else if (word == "msgid") {
      field = Field::Id;
      id = value;
      haveEntry = true;
    } else if (word == "msgid_plural") {
      field = Field::Plural;
    } else if (word == "msgstr" || word == "msgstr[0]") {
      if (!haveEntry) return fail("a msgstr before its msgid");
      field = Field::Str;
      str = value;
    } else if (word.starts_with("msgstr[")) {
      field = Field::StrOther;
    } else {
      return fail("an unknown keyword '" + std::string(word) + "'");
    }
  }
  finish();
  return true;
}

// Views that translate() returned earlier point into shown, which is emptied here, so they must
// not be used afterwards. An index out of range selects English.
void setLanguage(int index, Catalogue catalogue) {
  Active& a = active();
  if (index < 0 || index >= static_cast<int>(kLanguages.size())) index = 0;
  a.index = index;
  a.catalogue = std::move(catalogue);
  a.translations.clear();
  // Holds exact entries only; text composed from a template is not recognised as translated.
  for (const auto& [id, str] : a.catalogue.exact) a.translations.insert(str);
  a.shown.clear();
  a.missing.clear();
  a.missingSeen.clear();
}

int activeLanguage() { return active().index; }

// The view returned points at the kept answer or, for English, at the caller's own text. Adding
// entries leaves it valid but clearing shown does not, so copy the text if it must outlive later
// calls.
std::string_view translate(std::string_view english) {
  Active& a = active();
  if (a.index == 0 || english.empty()) return english;
  auto it = a.shown.find(english);
  if (it == a.shown.end()) {
    // Composed text (a clock, a count) changes every frame: keep the answers bounded.
    if (a.shown.size() > 2048) a.shown.clear();
    it = a.shown.emplace(std::string(english), compute(a, english)).first;
  }
  return it->second;
}

const std::vector<std::string>& missing() { return active().missing; }

}  // namespace patrol::locale
