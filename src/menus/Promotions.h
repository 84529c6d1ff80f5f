#pragma once
// Links out of the game: the promotion key tables, the two fixed promotion targets, the rate
// page of this app and the studio's developer page. The tables are content data
// (content/promotions.json), read once per content folder; every identifier put into a link
// is percent-encoded. The main menu, the garage, the level selection and the gameplay scene
// share these helpers, so the same key opens the same page everywhere.
#include <map>
#include <string>
#include <vector>

namespace patrol::promotions {

enum class Table {
  Shared,          // the seven keys of the main menu, the garage and the gameplay scene
  LevelSelection,  // six of the shared keys plus the level selection's own five
};

struct Catalogue {
  std::string storePage;      // web page of an app: prefix to which the app id is appended
  std::string developerPage;  // developer listing: prefix to which the developer name is appended
  std::string ratePage;       // market-scheme page of an app: prefix for this app's id
  std::string developer;
  std::string promoA, promoB;  // app ids of the two fixed promotion buttons
  std::map<std::string, std::string> shared;          // key -> app id
  std::map<std::string, std::string> levelSelection;  // key -> app id
  std::string error;  // "" when the file was read and judged sound
};

// The catalogue of the engine's content folder (read and checked on first use). A missing or
// bad file gives empty tables and one error log line naming the file, the entry and the field.
const Catalogue& catalogue();
// Reads and checks a promotions file (tests); throws ContentError.
Catalogue parse(const std::string& contentDir, const std::string& file = "promotions.json");

std::string storePageUrl(const std::string& appId);
// The entry's store page, or "" for a key not in the table (whole string, case-sensitive).
std::string urlForKey(Table table, const std::string& key);

// Open through the platform (and the automation's "opened" list). openKey returns false and
// opens nothing for a key not in the table.
bool openKey(Table table, const std::string& key);
void openPromoA();
void openPromoB();
void openRatePage();       // this app's market-scheme page, its id read from the platform now
void openDeveloperPage();  // the studio's developer listing

}  // namespace patrol::promotions
