// Links out of the game: the promotion key tables, the fixed promotions, rate and more apps,
// and sharing through the in-game "Share Via" chooser.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "menus/Promotions.h"
#include "menus_support.h"
#include "platform/content/FieldTraits.h"
#include "platform/engine/Engine.h"
#include "platform/os/Os.h"

using namespace patrol;
using namespace patrol::test;
using namespace patrol::test::menus;

namespace {
// Written out here instead of being read from promotions.json, so that a changed store address in
// the file makes the link tests fail.
const std::string kStore = "https://play.google.com/store/apps/details?id=";
std::string page(const std::string& id) { return kStore + id; }

// The shipped promotions.json with `edit` merged in, read: the error it is refused with
// ("" and a failure when it is accepted).
std::string refusalOf(const std::string& edit) {
  // none
  nlohmann::json doc = nlohmann::json::parse(std::ifstream(std::string(PATROL_CONTENT_DIR) + "/promotions.json"));
  // A merge patch combines objects key by key and replaces other values whole. {"storePage": 3}
  // changes that one field, an empty array empties the list it lands on, and an empty object
  // leaves the existing entries as they were.
  doc.merge_patch(nlohmann::json::parse(edit));
  const std::string dir = freshDir("promotions");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before parse reads it.
  std::ofstream(dir + "/promotions.json") << doc.dump();
  // Only ContentError counts as a refusal; another exception type leaves this function and fails
  // the calling test.
  try {
    promotions::parse(dir);
  } catch (const ContentError& e) {
    return e.what();
  }
  // ADD_FAILURE lets the function go on and return a string; the ASSERT macros cannot be used in a
  // function that returns a value.
  ADD_FAILURE() << "accepted " << edit;
  return "";
}

}  // namespace

TEST(Promotions, ShippedTablesHaveTheirShape) {
  const promotions::Catalogue c = promotions::parse(PATROL_CONTENT_DIR);
  // Sets drop duplicates, so comparing their size with the table's size shows how many keys share
  // a page.
  std::set<std::string> sharedApps, lsApps;
  ASSERT_EQ(c.shared.size(), 7u);
  for (auto& [k, id] : c.shared) sharedApps.insert(id);
  EXPECT_EQ(sharedApps.size(), 7u) << "seven different apps";
  ASSERT_EQ(c.levelSelection.size(), 11u);
  for (auto& [k, id] : c.levelSelection) lsApps.insert(id);
  EXPECT_EQ(lsApps.size(), 10u) << "two of the eleven keys open one page";
  // The level selection table holds its shared entries and its own ones together. Six of its
  // eleven keys come from the shared table, which has seven.
  int sharedInLs = 0;
  for (auto& [k, id] : c.levelSelection)
    if (c.shared.count(k)) {
      ++sharedInLs;
      EXPECT_EQ(c.shared.at(k), id) << k << " opens the same app in both tables";
    }
  EXPECT_EQ(sharedInLs, 6);
  // Our own studio's apps, none of them this game, the fixed promotions distinct from the tables.
  std::set<std::string> all = lsApps;
  all.insert(sharedApps.begin(), sharedApps.end());
  // This has to run before the two fixed promotions are inserted on the next line; afterwards both
  // would be found in the set whatever the tables hold.
  EXPECT_FALSE(all.count(c.promoA) || all.count(c.promoB) || c.promoA == c.promoB);
  all.insert({c.promoA, c.promoB});
  for (auto& id : all) {
    // rfind with position 0 can match only at the start, so a result of 0 means that the id begins
    // with the prefix.
    EXPECT_EQ(id.rfind("com.bluesirenstudio.", 0), 0u) << id;
    EXPECT_NE(id, os::applicationIdentifier());
  }
  // Lookups are case-sensitive, so the keys are held to lower-case letters and digits. The cast is
  // needed because islower and isdigit are undefined for a negative char.
  for (auto& [k, id] : c.levelSelection)
    for (char ch : k) EXPECT_TRUE(std::islower(static_cast<unsigned char>(ch)) || std::isdigit(static_cast<unsigned char>(ch))) << k;
}

TEST(Promotions, BadFilesNameTheFileTheEntryAndTheField) {
  // expect is a part of the error text, not the whole of it.
  struct Case {
    const char* edit;  // JSON merged over a good file
    const char* expect;
  };
  // Each edit spoils one entry: a wrong type, an id with a space, a listed key that the shared
  // table lacks, a key that is both shared and own, and an id made of path parts. For a list the
  // error gives the position as well, as in shared[0].
  const Case cases[] = {
      {R"({"storePage": 3})", "promotions.json: object '', field 'storePage'"},
      {R"({"shared": {"tow": "com.studio.tow truck"}, "levelSelection": {"shared": [], "own": {}}})", "object 'shared', field 'tow'"},
      {R"({"levelSelection": {"shared": ["nosuch"], "own": {}}})", "field 'shared[0]': 'nosuch' is not a shared key"},
      {R"({"levelSelection": {"shared": ["bus"], "own": {"bus": "com.studio.bus"}}})", "object 'levelSelection.own', field 'bus'"},
      {R"({"promoB": "../../x"})", "field 'promoB'"},
  };
  for (const Case& c : cases) {
    const std::string error = refusalOf(c.edit);
    EXPECT_NE(error.find(c.expect), std::string::npos) << error;
  }
  // Text that is not valid JSON cannot come out of a merge, so this file is written by hand. The
  // parser's own error must also arrive as a ContentError.
  const std::string dir = freshDir("promotions");
  std::ofstream(dir + "/promotions.json") << "{\n  \"shared\": {,\n}";
  EXPECT_THROW(promotions::parse(dir), ContentError);
}

TEST(Promotions, KeysOpenTheirStorePagesPerController) {
  // scene is where the game starts, and call is the component whose adsbtnClicked receives the
  // key.
  struct Case {
    const char* scene;
    const char* call;
    const char* key;
    const char* page;  // "" nothing opens
  };
  // The same key may open a page from one controller and nothing from another: parking works in
  // the main menu but not in the level selection. rally and rally1 are the two keys that lead to
  // one page.
  const Case cases[] = {
      {"MainMenu", "MainMenu", "towtruck", "com.bluesirenstudio.towtruckrescue"},
      {"MainMenu", "MainMenu", "parking", "com.bluesirenstudio.parkingmaster"},
      {"MainMenu", "MainMenu", "monster", ""},   // the level selection's own key
      {"MainMenu", "MainMenu", "TowTruck", ""},  // case-sensitive
      {"MainMenu", "MainMenu", "", ""},
      {"Garage", "VehicleSelection", "heli", "com.bluesirenstudio.rescuehelicopter"},
      {"Garage", "VehicleSelection", "closeadspanel", ""},
      {"Garage", "VehicleSelection", "train", ""},
      {"LevelSelection", "LevelSelection", "towtruck", "com.bluesirenstudio.towtruckrescue"},
      {"LevelSelection", "LevelSelection", "rally", "com.bluesirenstudio.offroadrally"},
      {"LevelSelection", "LevelSelection", "rally1", "com.bluesirenstudio.offroadrally"},
      {"LevelSelection", "LevelSelection", "parking", ""},  // the one shared key it lacks
      {"LevelSelection", "LevelSelection", "closeadspanel", ""},
  };
  for (const Case& c : cases) {
    // The key is quoted in the script so that an empty one still arrives as an argument.
    GameRun run = runGame(std::string("frames 1\ncall ") + c.call + ".adsbtnClicked \"" + c.key + "\"\nframes 1\ndump\n", inScene(c.scene));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto links = opened(run);
    if (*c.page) {
      // Stops the test when the count is wrong, because the next line reads the first link.
      ASSERT_EQ(links.size(), 1u) << c.call << " " << c.key;
      EXPECT_EQ(links[0], page(c.page));
    } else {
      EXPECT_TRUE(links.empty()) << c.call << " '" << c.key << "' opened " << (links.empty() ? "" : links[0]);
    }
    EXPECT_EQ(clickPlays(run.last()), 0) << "promotion keys make no click";
  }
}

TEST(Promotions, ClosePanelKeyReturnsToTheExitDialog) {
  // The bus button opens a real link first, then the closing key goes through the same method as
  // the promotion keys. In the main menu that key switches panels instead of opening a page.
  GameRun run = runGame("frames 1\npress Canvas/Main/Exit\npress Canvas/Exit/Card/MoreGames\npress Canvas/Promotions/Card/Promo_bus\n"
                        "call MainMenu.adsbtnClicked \"closeadspanel\"\ndump\n",
                        inScene("MainMenu"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Comparing the whole list shows that the closing key added no link of its own.
  EXPECT_EQ(opened(run), std::vector<std::string>{page("com.bluesirenstudio.coachbusdriver")});
  EXPECT_FALSE(visible(ref(run.last(), "MainMenu", "adsPanel")));
  EXPECT_TRUE(visible(ref(run.last(), "MainMenu", "exitPanel")));
}

TEST(Promotions, FixedPromotionsRateAndMoreApps) {
  // The three dumps separate the groups: the two fixed promotions, then rate and more apps, then
  // privacy.
  GameRun menu = runGame("frames 1\npress Canvas/Main/PromoA\npress Canvas/Main/PromoB\ndump\npress Canvas/Main/Rate\npress Canvas/Main/MoreApps\n"
                         "dump\npress Canvas/Main/Privacy\ndump\n",
                         inScene("MainMenu"));
  ASSERT_EQ(menu.exitCode, 0) << menu.err;
  EXPECT_EQ(clickPlays(menu.dumps[0]), 0) << "the fixed promotions make no click";
  EXPECT_EQ(menu.dumps[0]["opened"], nlohmann::json::array({page("com.bluesirenstudio.highwaypursuit"), page("com.bluesirenstudio.prisonbus")}));
  // The rate link uses the market scheme and carries this game's own id. The spaces in the
  // developer's name must arrive as %20.
  EXPECT_EQ(menu.dumps[1]["opened"], nlohmann::json::array({"market://details?id=com.bluesirenstudio.patrol",
                                                            "https://play.google.com/store/apps/developer?id=Blue%20Siren%20Studio"}));
  // Click counts add up over the run while the list of opened links starts afresh with each dump.
  // The total is 2 after rate and more apps, then 3 after privacy, whose list of links is empty.
  EXPECT_EQ(clickPlays(menu.dumps[1]), 2);
  EXPECT_TRUE(menu.dumps[2]["opened"].empty()) << "privacy only clicks";
  EXPECT_EQ(clickPlays(menu.dumps[2]), 3);

  GameRun levels = runGame("frames 1\npress Canvas/Modes/Promos/PromoA\npress Canvas/Modes/Promos/PromoB\ndump\n", inScene("LevelSelection"));
  ASSERT_EQ(levels.exitCode, 0) << levels.err;
  EXPECT_EQ(levels.last()["opened"], menu.dumps[0]["opened"]) << "the same two targets on every screen";
}

TEST(Promotions, ABadTableTurnsTheLinksOffWithOneClearError) {
  // Tries three different routes to a link: a key from the table, a fixed promotion and the rate
  // page. One bad entry in the shared table must close all three, and the game must still run to a
  // normal exit.
  GameRun run = runGame("frames 1\ncall MainMenu.adsbtnClicked \"towtruck\"\ncall LevelSelection.openPromoLinkA\ncall MainMenu.rateUs\nframes 1\ndump\n",
                        inScene("Links", {}, menusContent() + "/badpromo"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(opened(run).empty());
  EXPECT_TRUE(run.logged("promotions.json: object 'shared', field 'towtruck'")) << run.err;
}

TEST(Share, ShareButtonOpensTheChooserWithTheScenesTexts) {
  GameRun run = runGame("frames 1\npress Canvas/Main/Share\nframes 1\ndump\n", inScene("MainMenu"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The dump records what was handed over for sharing; the chooser's own panel and title are
  // checked separately below.
  const auto& shared = run.last()["shared"];
  ASSERT_EQ(shared.size(), 1u);
  EXPECT_EQ(shared[0]["title"], "Share Via");
  EXPECT_EQ(shared[0]["subject"], "Patrol: City Police Chase");
  EXPECT_NE(shared[0]["body"].get<std::string>().find("com.bluesirenstudio.patrol"), std::string::npos);
  EXPECT_TRUE(visible(ref(run.last(), "ShareChooser", "panel")));
  EXPECT_EQ(ref(run.last(), "ShareChooser", "titleText")["text"], "Share Via");
}

TEST(Share, ChooserSendsAnEncodedMailOrCopiesTheText) {
  GameRun mail = runGame("frames 1\npress Canvas/Main/Share\nframes 1\npress Canvas/Share/Card/Email\nframes 1\ndump\n", inScene("MainMenu"));
  ASSERT_EQ(mail.exitCode, 0) << mail.err;
  const auto links = opened(mail);
  ASSERT_EQ(links.size(), 1u);
  // Only the start is compared, since the body goes on after it. The colon, the spaces and the
  // apostrophe must be percent-encoded; a space has to be %20, because a plus sign in a mailto
  // link stands for itself.
  EXPECT_EQ(links[0].rfind("mailto:?subject=Patrol%3A%20City%20Police%20Chase&body=I%27m%20chasing%20", 0), 0u) << links[0];
  // The store link inside the body must be encoded too, or its own question mark and equals sign
  // would mix with those of the mail link.
  EXPECT_NE(links[0].find("https%3A%2F%2Fplay.google.com%2Fstore%2Fapps%2Fdetails%3Fid%3Dcom.bluesirenstudio.patrol"), std::string::npos);
  EXPECT_FALSE(visible(ref(mail.last(), "ShareChooser", "panel")));

  // The first dump catches the notice right after the copy; 2.1 s later it must have hidden
  // itself.
  GameRun copy = runGame("frames 1\npress Canvas/Main/Share\nframes 1\npress Canvas/Share/Card/Copy\nframes 1\ndump\nseconds 2.1\ndump\n",
                         inScene("MainMenu"));
  ASSERT_EQ(copy.exitCode, 0) << copy.err;
  const auto chooser = component(copy.dumps[0], "ShareChooser");
  EXPECT_NE(chooser["copiedText"].get<std::string>().find("Join the patrol"), std::string::npos);
  EXPECT_FALSE(visible(chooser["panel"]));
  EXPECT_TRUE(visible(chooser["copiedNotice"]));
  EXPECT_FALSE(visible(component(copy.dumps[1], "ShareChooser")["copiedNotice"]));
  // Copying stays inside the game, so no mail link or page may open.
  EXPECT_TRUE(opened(copy).empty());
}

TEST(Share, ChooserCancelsByCloseOutsideOrBack) {
  // Canvas/Share is the area around the card, so pressing it counts as a click outside. The escape
  // key is held for one frame and then released, to give a single key press.
  for (const char* how : {"press Canvas/Share/Card/Close\n", "press Canvas/Share\n", "input key:escape 1\nframes 1\ninput key:escape 0\n"}) {
    GameRun run = runGame(std::string("frames 1\npress Canvas/Main/Share\nframes 1\n") + how + "frames 1\ndump\n", inScene("MainMenu"));
    ASSERT_EQ(run.exitCode, 0) << how << run.err;
    EXPECT_FALSE(visible(ref(run.last(), "ShareChooser", "panel"))) << how;
    EXPECT_TRUE(opened(run).empty()) << how;
    // The main menu must still be there, which shows that escape closed the chooser without also
    // acting on the menu behind it.
    EXPECT_TRUE(visible(ref(run.last(), "MainMenu", "mainmenupanel"))) << how;
  }
}

TEST(Share, ConstructedTextsAreSharedUnderTheChooserTitle) {
  GameRun run = runGame("frames 1\ncall ShareAppLink.shareText\ndump\n", inScene("Links", {}, menusContent()));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Comparing the whole array also fixes the number of shares at one and allows no further fields.
  EXPECT_EQ(run.last()["shared"],
            nlohmann::json::parse(R"([{"title": "Share Via", "subject": "eg. subject", "body": "eg. body text"}])"));
}

TEST(Promotions, LinksOtherThanTheStoreMarketAndMailAreRefusedWhenTheFileIsRead) {
  struct Case {
    const char* edit;  // JSON merged over the shipped file
    const char* expect;
  };
  const Case cases[] = {
      {R"({"storePage": "file:///etc/passwd?id="})", "field 'storePage': 'file:///etc/passwd?id=' is not a https:// address"},
      {R"({"storePage": "javascript:alert(1)//?id="})", "field 'storePage': 'javascript:alert(1)//?id=' is not a https:// address"},
      {R"({"developerPage": "--help https://play.google.com/store/apps/developer?id="})", "field 'developerPage'"},
      {R"({"storePage": "http://play.google.com/store/apps/details?id="})", "field 'storePage'"},
      {R"({"storePage": "https://evil.example/store/apps/details?id="})", "https links go to play.google.com only, not to 'evil.example'"},
      {R"({"storePage": "https://play.google.com@evil.example/?id="})", "not to 'play.google.com@evil.example'"},
      {R"({"storePage": "https://play.google.com:8080/?id="})", "field 'storePage'"},
      {R"({"storePage": "https://play.google.com/store apps?id="})", "a character a link cannot hold unencoded"},
      {R"({"ratePage": "https://play.google.com/store/apps/details?id="})", "field 'ratePage': 'https://play.google.com/store/apps/details?id=' is not a market:// address"},
      {R"({"ratePage": "market://search?q="})", "a market: link must open a details page"},
      {R"({"storePage": "https://play.google.com/store/apps/details?id"})", "must end with the query key and '='"},
  };
  for (const Case& c : cases) {
    const std::string error = refusalOf(c.edit);
    // The edited fields all sit at the top level of the file, so the object name in the error is
    // empty.
    EXPECT_NE(error.find("promotions.json: object '', "), std::string::npos) << error;
    EXPECT_NE(error.find(c.expect), std::string::npos) << error;
  }

  // The running game: one line at start naming the file and the entry, and no link opens.
  const std::string content = freshDir("content-promotions");
  // The game needs a complete content folder to start, so the whole tree is copied and the shipped
  // files stay untouched. The target must be fresh, because this copy throws when a file already
  // exists there.
  std::filesystem::copy(PATROL_CONTENT_DIR, content, std::filesystem::copy_options::recursive);
  nlohmann::json doc = nlohmann::json::parse(std::ifstream(std::string(PATROL_CONTENT_DIR) + "/promotions.json"));
  // Only the store address is spoiled. The rate page keeps its good value, yet rateUs below must
  // not open it either, since one bad entry turns off the whole file.
  doc["storePage"] = "file:///etc/passwd?id=";
  std::ofstream(content + "/promotions.json") << doc.dump();
  GameRun run = runGame("frames 1\ncall MainMenu.openPromoLinkA\ncall MainMenu.rateUs\ncall MainMenu.adsbtnClicked \"towtruck\"\ndump\n",
                        inScene("MainMenu", {}, content));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(opened(run).empty());
  int lines = 0;
  // Adds 1 for each log line that mentions the file. The script tries three links, so a total of 1
  // means that the error is not repeated for each attempt.
  for (auto& l : run.logLines()) lines += l.find("promotions.json") != std::string::npos;
  EXPECT_EQ(lines, 1);
  EXPECT_TRUE(run.logged("promotion links are off: promotions.json: object '', field 'storePage': 'file:///etc/passwd?id='"));
}

TEST(Promotions, OnlyStoreMarketAndMailLinksReachThePlatform) {
  struct Case {
    const char* url;
    bool opens;
  };
  const Case cases[] = {
      {"https://play.google.com/store/apps/details?id=com.bluesirenstudio.bus", true},
      {"market://details?id=com.bluesirenstudio.patrol", true},
      {"mailto:?subject=Patrol&body=Join%20the%20patrol", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"--new-window", false},
      {"https://evil.example/", false},
      {"", false},
  };
  // No game process is started here: openURL is called directly, and the engine supplies the log
  // that the refusals are counted in.
  Engine engine;
  engine.log().setEcho(false);
  for (const Case& c : cases) {
    // Taking the list empties it, so a link opened by one case is not counted in the next.
    os::takeOpened();
    // The log keeps growing over the cases, so each one is measured by the difference from this
    // count.
    const size_t before = engine.log().count();
    os::openURL(c.url);
    EXPECT_EQ(os::takeOpened().size(), c.opens ? 1u : 0u) << c.url;
    // An accepted link adds no line and a refused one adds exactly one; the empty address counts
    // as a refusal as well.
    EXPECT_EQ(engine.log().count() - before, c.opens ? 0u : 1u) << c.url << ": one line for a refusal";
  }
}
