// Every move of the cash goes through cash::move: one ledger line per move with the real change
// and the new total, saturation at the 32-bit limits, and the listeners the UI hangs its cash
// toasts on.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/SettingsStore.h"
#include "state/Cash.h"
#include "state/Keys.h"

namespace patrol::test {
namespace {

// cash::move and cash::listen take no engine, yet their effects show up in this engine's store and
// log, so the member has to stay even for a test that never names it. GoogleTest builds a new
// fixture for each test, so balances and ledger lines do not carry over from one test to the next.
struct CashFixture : ::testing::Test {
  Engine engine;
  void SetUp() override { engine.log().setEcho(false); }
  std::vector<std::string> ledger() {
    std::vector<std::string> out;
    // The trailing space belongs to the prefix: a line about a longer key that merely starts with
    // TotalEarning is left out.
    for (const std::string& l : engine.log().all())
      if (l.rfind("TotalEarning ", 0) == 0) out.push_back(l);
    return out;
  }
};

// All cases run on one engine, so the ledger keeps growing and each case measures only its own
// addition to it.
TEST_F(CashFixture, EachMoveWritesOneLedgerLineWithTheRealChangeAndTheNewTotal) {
  struct Case {
    const char* name;
    std::int32_t before, amount;
    cash::Reason reason;
    const char* what;
    std::int32_t after, change;
    const char* line;
  };
  // Saturation example: from INT_MAX - 1000 a credit of 3000 has room for 1000, so both the move
  // and its line say 1000. The sign printed follows the reason rather than the number: a purchase
  // of 0 reads -0, a reward of 0 reads +0.
  const Case cases[] = {
      {"a level reward", 0, 457, cash::Reason::LevelReward, "completing level 3 of mode 1", 457, 457,
       "TotalEarning +457 for completing level 3 of mode 1 -> 457"},
      {"a bonus near the limit saturates", INT_MAX - 1000, 3000, cash::Reason::ModeBonus, "the mode 1 bonus", INT_MAX, 1000,
       "TotalEarning +1000 for the mode 1 bonus -> 2147483647"},
      {"a credit at the limit changes nothing and says +0", INT_MAX, 450, cash::Reason::LevelReward,
       "completing level 10 of mode 1", INT_MAX, 0, "TotalEarning +0 for completing level 10 of mode 1 -> 2147483647"},
      {"a purchase spends its price", 2000, 2000, cash::Reason::Purchase, "vehicle 1", 0, -2000,
       "TotalEarning -2000 for vehicle 1 -> 0"},
      {"a purchase given as a negative amount spends the same", 5000, -1200, cash::Reason::Purchase, "vehicle 2", 3800, -1200,
       "TotalEarning -1200 for vehicle 2 -> 3800"},
      {"a free vehicle still reads as a spend", 10, 0, cash::Reason::Purchase, "vehicle 3", 10, 0,
       "TotalEarning -0 for vehicle 3 -> 10"},
      {"a video reward", 5, 100, cash::Reason::VideoReward, "a rewarded video", 105, 100,
       "TotalEarning +100 for a rewarded video -> 105"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.store().setInt(keys::TotalEarning, c.before);
    // Counted after the starting balance is set, so only what the move itself logs can make the
    // difference.
    const size_t linesBefore = ledger().size();
    const cash::Move m = cash::move(c.amount, c.reason, c.what);
    EXPECT_EQ(engine.store().getInt(keys::TotalEarning), c.after);
    EXPECT_EQ(cash::balance(), c.after);
    EXPECT_EQ(m.balance, c.after);
    EXPECT_EQ(m.amount, c.change);
    const auto lines = ledger();
    // An assertion that stops the test, because back() on an empty ledger would be undefined.
    ASSERT_EQ(lines.size(), linesBefore + 1) << "one line per move";
    EXPECT_EQ(lines.back(), c.line);
  }
}

// The balance runs 0, 450, 150, 250; the last 3000 arrives after the subscription's block has
// closed and must go unheard.
TEST_F(CashFixture, ListenersHearEveryMoveAfterTheStoreHasItAndStopWithTheirSubscription) {
  // These outlive the subscription, whose callback writes to them by reference.
  std::vector<cash::Move> heard;
  std::vector<std::int32_t> storeWhenHeard;
  std::vector<size_t> ledgerWhenHeard;
  {
    // The callback samples store and ledger at the moment it is called; checking them afterwards
    // could not prove the order.
    cash::Subscription s = cash::listen([&](const cash::Move& m) {
      heard.push_back(m);
      storeWhenHeard.push_back(engine.store().getInt(keys::TotalEarning));
      ledgerWhenHeard.push_back(ledger().size());
    });
    EXPECT_TRUE(s.active());
    cash::move(450, cash::Reason::LevelReward, "completing level 1 of mode 1");
    cash::move(300, cash::Reason::Purchase, "vehicle 5");
    cash::Subscription moved = std::move(s);  // a subscription moves with its owner
    EXPECT_FALSE(s.active());
    cash::move(100, cash::Reason::VideoReward, "a rewarded video");
  }
  cash::move(3000, cash::Reason::ModeBonus, "the mode 1 bonus");  // nobody listens any more
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard[0].amount, 450);
  EXPECT_EQ(heard[0].reason, cash::Reason::LevelReward);
  EXPECT_EQ(heard[0].what, "completing level 1 of mode 1");
  EXPECT_EQ(heard[1].amount, -300);
  EXPECT_EQ(heard[1].reason, cash::Reason::Purchase);
  EXPECT_EQ(heard[2].amount, 100);
  EXPECT_EQ(heard[2].balance, 250);
  EXPECT_EQ(storeWhenHeard, (std::vector<std::int32_t>{450, 150, 250}));
  EXPECT_EQ(ledgerWhenHeard, (std::vector<size_t>{1, 2, 3})) << "the line is written before the listeners hear";
}

TEST_F(CashFixture, AListenerThatDropsAnotherDuringAMoveIsSafe) {
  int firstHeard = 0, secondHeard = 0;
  // Declared before first so that first's callback can capture it, but filled later: the test
  // relies on first being called ahead of second.
  cash::Subscription second;
  cash::Subscription first = cash::listen([&](const cash::Move&) {
    ++firstHeard;
    second.reset();
  });
  second = cash::listen([&](const cash::Move&) { ++secondHeard; });
  cash::move(10, cash::Reason::LevelReward, "completing level 1 of mode 1");
  // Now second is already empty, so this move also covers a reset with nothing left to drop.
  cash::move(10, cash::Reason::LevelReward, "completing level 1 of mode 1");
  EXPECT_EQ(firstHeard, 2);
  EXPECT_EQ(secondHeard, 0) << "dropped before its turn";
}

}  // namespace
}  // namespace patrol::test
