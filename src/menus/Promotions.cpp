/*
 * Reads the promotions file into a catalogue and builds every outgoing link from it. parse checks
 * each entry and throws on the first bad one; catalogue() catches that, logs it and keeps an empty
 * catalogue, so the open functions find no entry and do nothing. A plugin start hook calls
 * catalogue() early, and later calls reuse the cached result until the engine's content folder
 * changes.
 */
#include "menus/Promotions.h"

#include <memory>

#include "platform/content/FieldTraits.h"
#include "platform/content/SceneLoader.h"
#include "platform/engine/Engine.h"
#include "platform/host/Host.h"
#include "platform/os/Os.h"

namespace patrol::promotions {

namespace {

// Tests contains before indexing, because reading a missing key from a const json object is
// undefined. Missing, non-string and empty values all end in the same error, so a returned text is
// never empty.
std::string text(const json& doc, const std::string& file, const std::string& object, const char* field) {
  if (!doc.contains(field) || !doc[field].is_string() || doc[field].get<std::string>().empty())
    throw ContentError(file, object, field, "expected a non-empty string");
  return doc[field].get<std::string>();
}

// An app id: a dotted name of letters, digits and underscores ("com.studio.game").
void checkAppId(const std::string& id, const std::string& file, const std::string& object, const std::string& field) {
  // The empty test comes first because front and back need at least one character.
  bool ok = !id.empty() && id.front() != '.' && id.back() != '.';
  // The cast matters: isalnum is undefined for negative values, which a plain char can hold for
  // non-ASCII bytes. As an example, "com.studio-game" fails on its hyphen.
  for (char c : id) ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_');
  if (!ok) throw ContentError(file, object, field, "'" + id + "' is not an app identifier (letters, digits, '_' and '.')");
}

std::map<std::string, std::string> keyTable(const json& j, const std::string& file, const std::string& object) {
  if (!j.is_object()) throw ContentError(file, object, "", "expected an object of key -> app id");
  std::map<std::string, std::string> out;
  for (auto& [k, v] : j.items()) {
    if (k.empty()) throw ContentError(file, object, k, "empty promotion key");
    if (!v.is_string()) throw ContentError(file, object, k, "expected an app id string");
    checkAppId(v.get<std::string>(), file, object, k);
    out[k] = v.get<std::string>();
  }
  return out;
}

// A link prefix to which an identifier is appended: it must make a link the game opens, of the
// scheme its entry needs ("https" for store and developer pages, "market" for the rate page).
void checkLinkPrefix(const std::string& prefix, const char* scheme, const std::string& file, const char* field) {
  // Position 0 is required, so the scheme must open the text and not merely occur in it.
  if (prefix.rfind(std::string(scheme) + "://", 0) != 0)
    throw ContentError(file, "", field, "'" + prefix + "' is not a " + scheme + ":// address");
  // A bare prefix is not yet a full link, so a sample identifier is appended to judge the form
  // that will really be opened.
  if (const std::string why = os::whyLinkRefused(prefix + "id"); !why.empty())
    throw ContentError(file, "", field, "'" + prefix + "' is not a link the game opens: " + why);
  // The identifier is appended directly after the prefix, so without the closing '=' it would not
  // become the value of the query key. The scheme test above already ensures that the prefix is
  // not empty.
  if (prefix.back() != '=') throw ContentError(file, "", field, "'" + prefix + "' must end with the query key and '=' (\"?id=\")");
}

}  // namespace

Catalogue parse(const std::string& contentDir, const std::string& file) {
  const json doc = SceneLoader(contentDir).readJson(file);
  if (!doc.is_object()) throw ContentError(file, "", "", "expected a JSON object");
  Catalogue c;
  c.storePage = text(doc, file, "", "storePage");
  c.developerPage = text(doc, file, "", "developerPage");
  c.ratePage = text(doc, file, "", "ratePage");
  c.developer = text(doc, file, "", "developer");
  checkLinkPrefix(c.storePage, "https", file, "storePage");
  checkLinkPrefix(c.developerPage, "https", file, "developerPage");
  checkLinkPrefix(c.ratePage, "market", file, "ratePage");
  c.promoA = text(doc, file, "", "promoA");
  checkAppId(c.promoA, file, "", "promoA");
  c.promoB = text(doc, file, "", "promoB");
  checkAppId(c.promoB, file, "", "promoB");
  if (!doc.contains("shared")) throw ContentError(file, "shared", "", "missing the shared key table");
  // Must be filled before the level selection is read, which looks its shared keys up in this
  // table.
  c.shared = keyTable(doc["shared"], file, "shared");
  if (!doc.contains("levelSelection") || !doc["levelSelection"].is_object())
    throw ContentError(file, "levelSelection", "", "expected {\"shared\": [keys], \"own\": {key: app id}}");
  const json& ls = doc["levelSelection"];
  if (!ls.contains("shared") || !ls["shared"].is_array())
    throw ContentError(file, "levelSelection", "shared", "expected an array of shared keys");
  for (size_t i = 0; i < ls["shared"].size(); ++i) {
    const json& k = ls["shared"][i];
    const std::string field = "shared[" + std::to_string(i) + "]";
    if (!k.is_string()) throw ContentError(file, "levelSelection", field, "expected a key string");
    auto it = c.shared.find(k.get<std::string>());
    if (it == c.shared.end()) throw ContentError(file, "levelSelection", field, "'" + k.get<std::string>() + "' is not a shared key");
    // Copies the app id from the shared table, so the file names the id once and both tables open
    // the same page. Listing a key twice only writes the same entry again.
    c.levelSelection[it->first] = it->second;
  }
  if (!ls.contains("own")) throw ContentError(file, "levelSelection", "own", "missing the level selection's own keys");
  for (auto& [k, v] : keyTable(ls["own"], file, "levelSelection.own")) {
    // An own key may not override one taken from the shared list. The test looks at the level
    // selection's table only, so a shared key that was not listed there can still be given its own
    // app id.
    if (c.levelSelection.count(k)) throw ContentError(file, "levelSelection.own", k, "key already listed among the shared keys");
    c.levelSelection[k] = v;
  }
  return c;
}

const Catalogue& catalogue() {
  static std::string loadedFrom;
  static std::unique_ptr<Catalogue> cached;
  const std::string& dir = Engine::get().contentDir;
  // Changing the content folder replaces the cached object, so a reference returned earlier must
  // not be kept across such a change.
  if (!cached || loadedFrom != dir) {
    // The empty catalogue and its folder are stored before parsing. If parse throws, the
    // assignment never happens and the empty one stays, so later calls neither read the file again
    // nor repeat the log line.
    cached = std::make_unique<Catalogue>();
    loadedFrom = dir;
    try {
      *cached = parse(dir);
    } catch (const std::exception& e) {
      cached->error = e.what();
      Engine::get().log().error(std::string("promotion links are off: ") + e.what());
    }
  }
  return *cached;
}

// After a failed load the prefix is empty and the result would be the bare id, so the callers here
// first make sure that they have an entry.
std::string storePageUrl(const std::string& appId) { return catalogue().storePage + os::percentEncode(appId); }

std::string urlForKey(Table table, const std::string& key) {
  const Catalogue& c = catalogue();
  const auto& t = table == Table::Shared ? c.shared : c.levelSelection;
  auto it = t.find(key);
  // An empty string stands for an unknown key, which openKey turns into false without opening
  // anything.
  return it == t.end() ? std::string() : storePageUrl(it->second);
}

bool openKey(Table table, const std::string& key) {
  const std::string url = urlForKey(table, key);
  if (url.empty()) return false;
  os::openURL(url);
  return true;
}

void openPromoA() {
  // parse rejects an empty promoA, so it is empty only when the load failed; the guards in the
  // three functions below work the same way.
  if (!catalogue().promoA.empty()) os::openURL(storePageUrl(catalogue().promoA));
}

void openPromoB() {
  if (!catalogue().promoB.empty()) os::openURL(storePageUrl(catalogue().promoB));
}

void openRatePage() {
  if (!catalogue().ratePage.empty()) os::openURL(catalogue().ratePage + os::percentEncode(os::applicationIdentifier()));
}

void openDeveloperPage() {
  if (!catalogue().developer.empty()) os::openURL(catalogue().developerPage + os::percentEncode(catalogue().developer));
}

// The links are checked when the game starts, so a bad file is reported then (one line),
// not at the first tap on a promotion.
PATROL_HOST_INIT(promotions) {
  Plugin p;
  p.name = "promotions";
  // The result is dropped on purpose: the call is made to fill the cache and to log a failure.
  p.start = [](Engine&, const HostOptions&) { catalogue(); };
  Host::get().addPlugin(std::move(p));
}

}  // namespace patrol::promotions
