/*
 * Checks how the player's record is read from the store, changed, written back and mended. Tests
 * put raw keys into a store in memory, build a new PlayerInfoManager through read(), and compare
 * its values with what the store then holds, because reading itself corrects and writes back some
 * keys. The store counts commits to show that changes of several keys land together, and an
 * observer counts notices by id. Keys must be set before read(), and the mending tests also load
 * the level, gun and target documents before they call MakePlayable().
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <map>
#include <utility>

#include "engine/log/log.h"
#include "engine/scene/scene.h"
#include "engine/storage/store.h"
#include "game/boot/GameManager.h"
#include "game/config/GameDataManager.h"
#include "game/core/DataManager.h"
#include "game/core/GameContext.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"
#include "game/player/PlayerInfoManager.h"
#include "game/shooting/PromptManager.h"

using game::NoticeConfig;
using game::PlayerInfoManager;

namespace {

// A store in memory that counts its commits: a change made alone is one, and so is every
// outermost transaction that changed something.
class CountingStore final : public engine::KeyValueStore {
 public:
  std::optional<Value> get(std::string_view key) const override { return values_.get(key); }
  void set(std::string_view key, Value value) override {
    values_.set(key, std::move(value));
    changed();
  }
  void remove(std::string_view key) override {
    values_.remove(key);
    changed();
  }
  void removeAll() override {
    values_.removeAll();
    changed();
  }
  std::vector<Entry> entries() const override { return values_.entries(); }
  bool healthy() const override { return true; }
  int commits = 0;

 protected:
  // exchange() clears the mark for the next transaction, and a transaction that changed nothing
  // adds no commit.
  void commitTransaction() override {
    if (std::exchange(changedInTransaction_, false)) ++commits;
  }

 private:
  // Inside a transaction it only sets a mark, so ten changes there still count as one commit.
  // Outside, each change counts at once.
  void changed() {
    if (inTransaction())
      changedInTransaction_ = true;
    else
      ++commits;
  }
  engine::MemoryStore values_;
  bool changedInTransaction_ = false;
};

class PlayerRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    game::ConnectGameLayers();
    game::GameContext::store = &store;
    game::GameContext::scene = &scene;
    game::GameContext::sequenceHost = &host;
    // A map gives 0 for an id that was never posted, so tests can also expect the absence of a
    // notice.
    game::NoticeDispatcher::GetInstance().SetObserver([this](int id, int) { ++posted[id]; });
    // Fixes the current day, so that play days don't depend on the real clock.
    PlayerInfoManager::SetToday("2026:12:23");
  }
  void TearDown() override { game::ResetSharedState(); }
  // Acts as a restart: the instance is dropped, the store stays, and the notice counts start over,
  // so they cover just this reading. A reference from an earlier read() belongs to the dropped
  // instance and must not be used again.
  PlayerInfoManager& read() {
    PlayerInfoManager::ResetInstance();
    posted.clear();
    PlayerInfoManager::GetInstance().ReadDataFromCache();
    return PlayerInfoManager::GetInstance();
  }
  // Passes scene time in frames; 0.3 seconds are about 18 ticks.
  void run(float seconds) {
    for (float t = 0; t < seconds; t += 1.0f / 60.0f) scene.tick(1.0f / 60.0f);
  }

  CountingStore store;
  engine::Scene scene;
  engine::Behaviour& host = scene.createObject("host").addComponent<engine::Behaviour>();
  std::map<int, int> posted;
};

TEST_F(PlayerRecord, AFreshInstallReadsTheStartingRecordAndWritesItBack) {
  PlayerInfoManager& p = read();
  EXPECT_EQ(p.Gold(), 0);
  EXPECT_EQ(p.Score(), 0);
  EXPECT_EQ(p.Level(), 1);
  EXPECT_EQ(p.Step(), 1);
  EXPECT_EQ(p.GunType(), 1);
  EXPECT_EQ(p.TargetType(), 1);
  EXPECT_EQ(p.GoldLevel(), 0);
  EXPECT_EQ(p.GoldStep(), 1);
  EXPECT_TRUE(p.firstTimeGame());
  EXPECT_TRUE(p.Vibration());
  for (const char* key : {"level", "step", "gunType", "targetType", "goldstep"})
    EXPECT_EQ(store.getInt(key), 1) << key;
  EXPECT_EQ(store.getString("owned_gun_list"), "1");
  EXPECT_EQ(store.getString("owned_target_list"), "1");
  // Gun 1 and target 1 enter their empty lists through an unlock, so each posts its notice once,
  // during the reading.
  EXPECT_EQ(posted[NoticeConfig::NOTICE_UNLOCK_GUN], 1);
  EXPECT_EQ(posted[NoticeConfig::NOTICE_UNLOCK_TARGET], 1);
  EXPECT_FALSE(store.getString("date")) << "the first play day is counted after a short wait";
  run(0.3f);
  EXPECT_EQ(store.getString("date"), "2026:12:23");
  EXPECT_EQ(store.getInt("playdays"), 1);
}

// The missing gun 1 is appended, not sorted in: "2_5" becomes "2_5_1". The target list already has
// its 1, so it stays as it is and posts nothing. A claim text of blanks is an empty list.
TEST_F(PlayerRecord, StoredListsReadAndGainTheFirstGunOnlyWhenMissing) {
  store.setString("owned_gun_list", "2_5");
  store.setString("owned_target_list", "1_4");
  store.setString("claim", "   ");
  PlayerInfoManager& p = read();
  EXPECT_EQ(p.OwnedGunList(), (std::vector<int>{2, 5, 1}));
  EXPECT_EQ(store.getString("owned_gun_list"), "2_5_1");
  EXPECT_EQ(p.OwnedTargetList(), (std::vector<int>{1, 4}));
  EXPECT_EQ(store.getString("owned_target_list"), "1_4");
  EXPECT_EQ(posted[NoticeConfig::NOTICE_UNLOCK_TARGET], 0);
  EXPECT_TRUE(p.ClaimedList().empty());
}

TEST_F(PlayerRecord, AListPartThatIsNotANumberIsSkippedWithAWarning) {
  std::vector<std::string> warnings;
  engine::log::setSink([&](engine::log::Severity s, std::string_view line) {
    if (s == engine::log::Severity::Warning) warnings.emplace_back(line);
  });
  store.setString("owned_gun_list", "1_x_3");
  PlayerInfoManager& p = read();
  // The sink refers to the local vector, so it is taken out before an ASSERT can leave the test.
  engine::log::setSink({});
  EXPECT_EQ(p.OwnedGunList(), (std::vector<int>{1, 3}));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("owned_gun_list"), std::string::npos);
}

TEST_F(PlayerRecord, OutOfRangeValuesReadAsOneAndAreRewritten) {
  store.setInt("level", -3);
  store.setInt("gunType", 0);
  store.setInt("goldlevel", -2);
  PlayerInfoManager& p = read();
  EXPECT_EQ(p.Level(), 1);
  EXPECT_EQ(store.getInt("level"), 1);
  EXPECT_EQ(store.getInt("gunType"), 1);
  // Reading corrects the level and the gun but leaves a negative gold level alone; that is left to
  // MakePlayable().
  EXPECT_EQ(p.GoldLevel(), -2) << "the gold level is not replaced";
}

TEST_F(PlayerRecord, TheFirstGameMarkIsStoredButReadOnlyAtTheNextStart) {
  PlayerInfoManager& p = read();
  p.saveFirstTimeGame();
  EXPECT_EQ(store.getInt("firstGame"), 1);
  // The key is written at once, but the instance keeps the answer it read at its start, so the
  // rest of this run still counts as the first game.
  EXPECT_TRUE(p.firstTimeGame());
  EXPECT_FALSE(read().firstTimeGame());
}

// The basic score is level * 5 / 8 + 5 in whole numbers: level 5 gives 25 / 8 = 3, plus 5 is 8,
// and level 50 gives 31 + 5 = 36. The best score adds ten times that to the score, here 100 + 360
// = 460 for level 50.
TEST_F(PlayerRecord, BasicAndBestScoreFollowTheLevel) {
  const std::pair<int, int> basicByLevel[] = {{1, 5}, {2, 6}, {3, 6},  {4, 7},  {5, 8},
                                              {6, 8}, {7, 9}, {8, 10}, {9, 10}, {50, 36}};
  for (auto [level, basic] : basicByLevel) {
    store.setInt("level", level);
    store.setInt("score", 100);
    PlayerInfoManager& p = read();
    EXPECT_EQ(p.BasicScore(), basic) << "level " << level;
    EXPECT_EQ(p.BestScore(), 100 + 10 * basic) << "level " << level;
  }
}

// The largest level times 5 no longer fits in an int, yet the basic score does: 10737418235 / 8 +
// 5 = 1342177284. Ten times that does not, so the best score stops at the largest int. In the last
// case the sum passes the limit by 40.
TEST_F(PlayerRecord, BestScoreOfTheLargestStoredValuesStaysWithinAnInt) {
  const int most = std::numeric_limits<int>::max();
  const int least = std::numeric_limits<int>::min();
  const struct {
    int level, score, basic, best;
  } cases[] = {{most, most, 1342177284, most},
               {most, 100, 1342177284, most},
               {1, least, 5, 50},  // a score stored below 0 reads as 0
               {1, most - 10, 5, most}};
  for (const auto& c : cases) {
    store.setInt("level", c.level);
    store.setInt("score", c.score);
    PlayerInfoManager& p = read();
    EXPECT_EQ(p.BasicScore(), c.basic) << c.level << " " << c.score;
    EXPECT_EQ(p.BestScore(), c.best) << c.level << " " << c.score;
  }
}

TEST_F(PlayerRecord, ANearMissDoublesTheNextScoreOnceAndTitlesItsTip) {
  PlayerInfoManager& p = read();
  // The flag doubles one score: 7 becomes 14 and the tip gets its title. Showing the tip uses the
  // flag up, so the next 7 counts once and the total is 21.
  game::PromptManager::addNearMissTip();
  p.AddScore(7);
  EXPECT_EQ(p.Score(), 14);
  EXPECT_EQ(p.AccumulateScore(), 14);
  EXPECT_EQ(game::PromptManager::LastPrompt(), "Near Miss \n+14");
  EXPECT_EQ(store.getInt("score"), 14);
  p.AddScore(7);
  EXPECT_EQ(p.Score(), 21);
  EXPECT_EQ(game::PromptManager::LastPrompt(), "+7");
}

TEST_F(PlayerRecord, ScoreWithoutSaveOrPromptOnlyNotifies) {
  PlayerInfoManager& p = read();
  game::PromptManager::addNearMissTip();
  posted.clear();
  p.AddScore(5, {.save = false, .prompt = false});
  // The doubling does not depend on the tip: 5 still counts as 10.
  EXPECT_EQ(p.Score(), 10);
  EXPECT_EQ(posted[NoticeConfig::NOTICE_CHANGE_PLAYER_INFO], 1);
  // The key is absent, not 0: reading a fresh record does not write the score, and save = false
  // keeps this change out of the store.
  EXPECT_FALSE(store.getInt("score"));
  EXPECT_TRUE(game::PromptManager::nearAchieve()) << "no tip was shown, so the flag stays";
}

TEST_F(PlayerRecord, SpendingGoldShowsTheAmountAndEarningAlsoFliesACoin) {
  store.setInt("gold", 100);
  PlayerInfoManager& p = read();
  posted.clear();
  p.AddGold(-90);
  EXPECT_EQ(p.Gold(), 10);
  EXPECT_EQ(store.getInt("gold"), 10);
  EXPECT_EQ(game::PromptManager::LastPrompt(), "-90");
  EXPECT_EQ(posted[NoticeConfig::NOTICE_FLY_GOLD], 0);
  // An amount of 0 is treated as earning, so it shows a plus sign and flies a coin.
  p.AddGold(0);
  EXPECT_EQ(game::PromptManager::LastPrompt(), "+0");
  EXPECT_EQ(posted[NoticeConfig::NOTICE_FLY_GOLD], 1);
}

TEST_F(PlayerRecord, AffordabilityNeedsSomeGoldAndEnoughOfIt) {
  struct Case {
    int gold, cost;
    bool ok;
  };
  // Having exactly the cost is enough, but no gold at all never is, not even for a cost of 0. A
  // refusal posts the play button notice once.
  for (const Case c : {Case{90, 90, true}, Case{89, 90, false}, Case{0, 0, false}}) {
    store.setInt("gold", c.gold);
    PlayerInfoManager& p = read();
    EXPECT_EQ(p.affordable(c.cost), c.ok) << c.gold << " for " << c.cost;
    EXPECT_EQ(posted[NoticeConfig::NOTICE_PLAY_BUTTON], c.ok ? 0 : 1);
  }
}

TEST_F(PlayerRecord, UnlockingTwiceAppendsOnceAndClaimingTwiceStoresBoth) {
  PlayerInfoManager& p = read();
  posted.clear();
  p.UnlockGun(3);
  p.UnlockGun(3);
  EXPECT_EQ(p.OwnedGunList(), (std::vector<int>{1, 3}));
  EXPECT_EQ(store.getString("owned_gun_list"), "1_3");
  EXPECT_EQ(posted[NoticeConfig::NOTICE_UNLOCK_GUN], 1);
  p.saveClaimedID(4);
  // Owned guns are kept unique, while the claim list takes an id as often as it is saved, so it
  // reads "4_4".
  p.saveClaimedID(4);
  EXPECT_EQ(store.getString("claim"), "4_4");
  EXPECT_TRUE(p.checkClaimed(4));
  EXPECT_FALSE(p.checkClaimed(5));
}

TEST_F(PlayerRecord, PlayDaysCountOnlyANewDate) {
  store.setString("date", "2026:12:23");
  store.setInt("playdays", 3);
  EXPECT_EQ(read().PlayDays(), 3) << "the same day again counts nothing";
  store.setString("date", "2026:12:22");
  // With a date in the store the day is counted during the reading, without the wait that a fresh
  // install has.
  EXPECT_EQ(read().PlayDays(), 4);
  EXPECT_EQ(store.getString("date"), "2026:12:23");
  EXPECT_EQ(store.getInt("playdays"), 4);
}

// An earlier date counts a day and is replaced by today. A later one counts nothing and stays, so
// turning the clock back gains nothing. A text that is no real date, such as "2099:99:99" or one
// in another format, is handled like an earlier date.
TEST_F(PlayerRecord, OnlyADateAfterTheLastPlayDayCountsAndAnyStoredDateLoads) {
  // Today is 2026:12:23.
  struct Case {
    const char* stored;
    int playDays;
    const char* dateAfter;
  };
  for (const Case& c : {Case{"2026:12:23", 3, "2026:12:23"}, Case{"2026:12:22", 4, "2026:12:23"},
                        Case{"2025:12:31", 4, "2026:12:23"}, Case{"2026:12:24", 3, "2026:12:24"},
                        Case{"2027:01:01", 3, "2027:01:01"}, Case{"2099:99:99", 4, "2026:12:23"},
                        Case{"23.12.2026", 4, "2026:12:23"}, Case{"yesterday", 4, "2026:12:23"},
                        Case{" ", 4, "2026:12:23"}}) {
    store.setString("date", c.stored);
    store.setInt("playdays", 3);
    EXPECT_EQ(read().PlayDays(), c.playDays) << "stored date \"" << c.stored << "\"";
    EXPECT_EQ(store.getInt("playdays"), c.playDays) << c.stored;
    EXPECT_EQ(store.getString("date"), c.dateAfter) << c.stored;
  }
}

// The first start counts the 23rd and stores it. At the next one today is the 22nd, which is
// before the stored date, so nothing is counted or rewritten, and the remaining starts repeat
// this: 1 + 1 = 2 days.
TEST_F(PlayerRecord, SwitchingTheClockBetweenTwoDatesCountsOneNewDay) {
  store.setString("date", "2026:12:22");
  store.setInt("playdays", 1);
  for (int start = 0; start < 10; ++start) {
    PlayerInfoManager::SetToday(start % 2 == 0 ? "2026:12:23" : "2026:12:22");
    read();
  }
  EXPECT_EQ(store.getInt("playdays"), 2);
  EXPECT_EQ(store.getString("date"), "2026:12:23");
}

TEST_F(PlayerRecord, NearMissesSurviveARestartOnceTheirStepIsSaved) {
  PlayerInfoManager& p = read();
  p.addNearMiss();
  p.addNearMiss();
  EXPECT_EQ(read().NearMiss(), 0) << "a near miss belongs to its step, saved when it ends";
  // read() starts again from 0, and GetInstance() then returns that same instance, so its two near
  // misses are saved together.
  read().addNearMiss();
  PlayerInfoManager::GetInstance().addNearMiss();
  PlayerInfoManager::GetInstance().SaveNearMiss();
  EXPECT_EQ(read().NearMiss(), 2);
}

TEST_F(PlayerRecord, EachChangeOfSeveralKeysIsOneCommitAndJoinsAnOpenOne) {
  PlayerInfoManager& p = read();
  // Measures the difference around one change, so the commits made by read() above don't enter the
  // count.
  const auto commitsOf = [&](auto change) {
    const int before = store.commits;
    change();
    return store.commits - before;
  };
  EXPECT_EQ(commitsOf([&] { p.AddScore(5); }), 1);
  EXPECT_EQ(commitsOf([&] { p.GotoNextLevelAndStep(2, 1); }), 1);
  EXPECT_EQ(commitsOf([&] { p.GotoNextGoldLevelAndStep(1, 2); }), 1);
  EXPECT_EQ(commitsOf([&] { p.SaveDataToCache(); }), 1);
  EXPECT_EQ(commitsOf([&] {
              // The transaction must have a name: it stays open until the lambda ends, and the
              // changes inside join it. A temporary would end on this line, and each call below
              // would commit by itself.
              const auto commit = game::DataManager::Transaction();
              p.AddGold(-90);
              p.UnlockGun(4);
              p.GotoNextLevelAndStep(2, 2);
            }),
            1);
  EXPECT_EQ(store.getString("owned_gun_list"), "1_4");

  // Two separate corrections are due at this start, the level and the new play day, and they must
  // still share one commit.
  store.setString("date", "2026:12:22");
  store.setInt("level", -3);
  store.setInt("playdays", 3);
  EXPECT_EQ(commitsOf([&] { read(); }), 1) << "the start-up writes back in one commit";
  EXPECT_EQ(store.getInt("playdays"), 4);
}

TEST_F(PlayerRecord, GoldScoreAndTheirTotalsStopAtTheLimitInsteadOfWrapping) {
  constexpr int kMost = std::numeric_limits<int>::max();
  store.setInt("gold", kMost);
  store.setInt("score", kMost - 3);
  store.setInt("accumulateGold", kMost - 1);
  store.setInt("level", kMost);
  PlayerInfoManager& p = read();
  EXPECT_EQ(p.BestScore(), kMost);

  p.AddGold(1);
  p.AddScore(7);
  EXPECT_EQ(p.Gold(), kMost);
  EXPECT_EQ(p.Score(), kMost);
  EXPECT_EQ(p.AccumulateScore(), kMost);
  EXPECT_EQ(store.getInt("gold"), kMost);
  // Starting from the largest int, the first step gives 0, the second its negative, which is one
  // above the smallest int, and the third would pass that and stops there.
  p.AddGold(-kMost);
  p.AddGold(-kMost);
  p.AddGold(-kMost);
  EXPECT_EQ(p.Gold(), std::numeric_limits<int>::min());
  EXPECT_EQ(PlayerInfoManager::SaturatingAdd(kMost, kMost), kMost);
}

TEST_F(PlayerRecord, CountsStoredBelowZeroReadAsZeroAndAreRewritten) {
  for (const char* key : {"gold", "score", "accumulateGold", "playdays", "nearmiss"})
    store.setInt(key, -5);
  PlayerInfoManager& p = read();
  EXPECT_EQ(p.Gold(), 0);
  EXPECT_EQ(p.Score(), 0);
  EXPECT_EQ(p.AccumulateScore(), 0);
  EXPECT_EQ(p.NearMiss(), 0);
  for (const char* key : {"gold", "score", "accumulateGold", "nearmiss"})
    EXPECT_EQ(store.getInt(key), 0) << key;
}

// levels is the number of configured levels, level the one being played, and next the expected
// NextLevel().
struct NextLevelCase {
  int levels;
  int level;
  int next;
};

TEST_F(PlayerRecord, TheNextLevelNeverPassesTheLastLevelPlayed) {
  // Clearing level 50 opens the all-done screen, so levels after it are never reached.
  const NextLevelCase cases[] = {
      {60, 12, 13}, {60, 49, 50}, {60, 50, 50}, {60, 51, 50},
      {50, 50, 50}, {30, 29, 30}, {30, 30, 30},
  };
  for (const NextLevelCase& c : cases) {
    // Drops the document of the case before, so the count comes from this one alone.
    game::GameDataManager::ResetInstance();
    std::string levels = R"({"data":[)";
    for (int i = 1; i <= c.levels; ++i)
      levels += (i > 1 ? "," : "") + std::string(R"({"level":)") + std::to_string(i) + "}";
    levels += "]}";
    ASSERT_TRUE(game::GameDataManager::GetInstance().ReadDocument(
        game::GameDataManager::Document::Level, "Config/level", levels));
    PlayerInfoManager& p = read();
    p.Level(c.level);
    // The next level is level + 1, held to the smaller of the configured count and 50: 12 gives
    // 13, but 51 of 60 falls back to 50, and 30 of 30 stays at 30.
    EXPECT_EQ(p.NextLevel(), c.next) << c.level << " of " << c.levels << " levels";
    EXPECT_EQ(PlayerInfoManager::LastLevel(), std::min(c.levels, 50));
  }
}

TEST_F(PlayerRecord, NextLevelStopsAtTheNumberOfLevels) {
  auto& config = game::GameDataManager::GetInstance();
  PlayerInfoManager& p = read();
  // Without the document the number of levels is 0, and the limit holds the next level to 0 as
  // well.
  EXPECT_EQ(p.NextLevel(), 0) << "before the level document is read";
  std::string levels = R"({"data":[)";
  for (int i = 1; i <= 50; ++i)
    levels += (i > 1 ? "," : "") + std::string(R"({"level":)") + std::to_string(i) + "}";
  levels += "]}";
  ASSERT_TRUE(config.ReadDocument(game::GameDataManager::Document::Level, "Config/level", levels));
  p.Level(49);
  EXPECT_EQ(p.NextLevel(), 50);
  p.Level(50);
  EXPECT_EQ(p.NextLevel(), 50);
}

TEST_F(PlayerRecord, LevelProgressIsSavedUnderItsKeys) {
  PlayerInfoManager& p = read();
  p.GotoNextLevelAndStep(4, 2);
  p.GotoNextGoldLevelAndStep(2, 3);
  EXPECT_EQ(store.getInt("level"), 4);
  EXPECT_EQ(store.getInt("step"), 2);
  EXPECT_EQ(store.getInt("goldlevel"), 2);
  EXPECT_EQ(store.getInt("goldstep"), 3);
  // With save off the move happens in memory alone, so the store keeps level 4.
  p.GotoNextLevelAndStep(5, 1, {.notify = false, .save = false});
  EXPECT_EQ(store.getInt("level"), 4);
}

// ================================ mending a record at start-up ================================

/// Levels 1 to `count`, level n with (n mod 3) + 1 steps; bonus levels 1 to 12 of 2 steps; guns
/// and targets 1 and 2.
void LoadContent(int count) {
  auto& config = game::GameDataManager::GetInstance();
  std::string levels = R"({"data":[)";
  for (int n = 1; n <= count; ++n) {
    // Doubled braces are how fmt writes a single literal brace. The comma goes before every entry
    // except the first.
    levels += fmt::format(R"({}{{"level":{},"data":[)", n > 1 ? "," : "", n);
    // Level 1 gets 2 steps, level 2 gets 3, level 3 gets 1, and then the pattern repeats. The
    // cases below rely on this: step 3 is valid at level 2, and level 10 has 2 steps.
    for (int step = 1; step <= n % 3 + 1; ++step)
      levels += fmt::format(R"({}{{"step":{},"obstacle_strategy":1}})", step > 1 ? "," : "", step);
    levels += "]}";
  }
  levels += "]}";
  std::string bonusLevels = R"({"data":[)";
  for (int n = 1; n <= 12; ++n)
    bonusLevels +=
        fmt::format(R"({}{{"level":{},"data":[{{"step":1}},{{"step":2}}]}})", n > 1 ? "," : "", n);
  bonusLevels += "]}";
  using Doc = game::GameDataManager::Document;
  // An ASSERT in a helper leaves only the helper, so a document that fails to load marks the test
  // as failed but does not stop it.
  ASSERT_TRUE(config.ReadDocument(Doc::Level, "Config/level", levels));
  ASSERT_TRUE(config.ReadDocument(Doc::GoldLevel, "Config/goldlevel", bonusLevels));
  ASSERT_TRUE(
      config.ReadDocument(Doc::Gun, "Config/gun", R"({"data":[{"gunType":1},{"gunType":2}]})"));
  ASSERT_TRUE(config.ReadDocument(Doc::Target, "Config/target", R"({"data":[
    {"tar_type":1,"path":"t","position":"0_0_0","scale":"1_1_1","rotation":"0_0_0_1"},
    {"tar_type":2,"path":"t","position":"0_0_0","scale":"1_1_1","rotation":"0_0_0_1"}]})"));
}

// ints and texts replace single keys of a record that is otherwise playable, so a case names only
// what is wrong with it.
struct BadRecordCase {
  const char* name;
  int levels;
  std::map<std::string, int> ints;
  std::map<std::string, std::string> texts;
  /// Level, step, gun and target after mending.
  int level, step, gun, target;
  // What MakePlayable() must return, which is also the number of warnings about mending.
  int fixes;
};

// gtest calls this to show a case by its name instead of its bytes.
void PrintTo(const BadRecordCase& c, std::ostream* os) {
  *os << c.name;
}

class BadRecord : public PlayerRecord, public ::testing::WithParamInterface<BadRecordCase> {};

// Writes a playable record, puts the case's keys over it, reads it and then mends it. The order
// matters: read() raises missing or low numbers to 1 by itself, and MakePlayable() then compares
// the result with the loaded content.
TEST_P(BadRecord, IsMendedToOneThatPlaysAndNothingElseChanges) {
  const BadRecordCase& c = GetParam();
  LoadContent(c.levels);
  store.setInt("gold", 77);
  store.setInt("score", 1234);
  store.setInt("goldlevel", 3);
  store.setInt("goldstep", 2);
  store.setString("claim", "4_5");
  store.setString("owned_gun_list", "1_2");
  store.setString("owned_target_list", "1_2");
  // Written after the defaults above, so that the case's values win.
  for (const auto& [key, value] : c.ints) store.setInt(key, value);
  for (const auto& [key, value] : c.texts) store.setString(key, value);
  std::vector<std::string> warnings;
  engine::log::setSink([&](engine::log::Severity severity, std::string_view line) {
    if (severity == engine::log::Severity::Warning) warnings.emplace_back(line);
  });
  // Taken after the case's keys are in place: a list that names the unknown gun 42 must come
  // through unchanged, although the gun in use is replaced.
  const std::string gunsBefore = *store.getString("owned_gun_list");
  PlayerInfoManager& p = read();

  EXPECT_EQ(p.MakePlayable(), c.fixes);
  engine::log::setSink({});

  EXPECT_EQ(p.Level(), c.level);
  EXPECT_EQ(p.Step(), c.step);
  EXPECT_EQ(p.GunType(), c.gun);
  EXPECT_EQ(p.TargetType(), c.target);
  EXPECT_EQ(store.getInt("level"), c.level);
  EXPECT_EQ(store.getInt("step"), c.step);
  EXPECT_EQ(store.getInt("gunType"), c.gun);
  EXPECT_EQ(store.getInt("targetType"), c.target);
  // Counts just the lines about mending, so another warning from the reading would not upset the
  // number.
  EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                          [](const std::string& line) {
                            return line.find("the saved game is mended") != std::string::npos;
                          }),
            c.fixes);
  EXPECT_EQ(store.getInt("gold"), 77);
  EXPECT_EQ(store.getInt("score"), 1234);
  EXPECT_EQ(store.getInt("goldlevel"), 3);
  EXPECT_EQ(store.getInt("goldstep"), 2);
  EXPECT_EQ(store.getString("claim"), "4_5");
  EXPECT_EQ(store.getString("owned_gun_list"), gunsBefore);
  EXPECT_EQ(store.getString("owned_target_list"), "1_2");
  EXPECT_EQ(p.BasicScore(), c.level * 5 / 8 + 5) << "the step's score follows the level played";
}

// The numbers after the two maps are level, step, gun, target and fixes. Moving to another level
// also resets the step, but that is one fix, so a record with a wrong level, gun and target counts
// 3. Gun 42 is owned but not configured, and gun 2 is configured but not owned; both lead to gun
// 1.
INSTANTIATE_TEST_SUITE_P(
    StartUp, BadRecord,
    ::testing::Values(
        BadRecordCase{"APlayableRecordStaysAsItIs",
                      3,
                      {{"level", 2}, {"step", 3}, {"gunType", 2}, {"targetType", 2}},
                      {},
                      2,
                      3,
                      2,
                      2,
                      0},
        BadRecordCase{
            "AStepTheLevelLacksGoesBackToStep1", 3, {{"level", 1}, {"step", 9}}, {}, 1, 1, 1, 1, 1},
        BadRecordCase{"ALevelPastTheLastGoesToTheLastLevelStep1",
                      3,
                      {{"level", 999}, {"step", 2}},
                      {},
                      3,
                      1,
                      1,
                      1,
                      1},
        BadRecordCase{"ALevelPastTheLastPlayedOneGoesToLevel50",
                      55,
                      {{"level", 53}, {"step", 1}},
                      {},
                      50,
                      1,
                      1,
                      1,
                      1},
        BadRecordCase{"AnUnknownGunGoesToGun1",
                      3,
                      {{"gunType", 42}},
                      {{"owned_gun_list", "1_42"}},
                      1,
                      1,
                      1,
                      1,
                      1},
        BadRecordCase{"AGunNotOwnedGoesToGun1",
                      3,
                      {{"gunType", 2}},
                      {{"owned_gun_list", "1"}},
                      1,
                      1,
                      1,
                      1,
                      1},
        BadRecordCase{"AnUnknownTargetGoesToTarget1", 3, {{"targetType", 99}}, {}, 1, 1, 1, 1, 1},
        BadRecordCase{"EverythingAtOnce",
                      3,
                      {{"level", 999}, {"gunType", 42}, {"targetType", 99}},
                      {},
                      3,
                      1,
                      1,
                      1,
                      3}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(PlayerRecord, ABonusLevelNumberThatWouldStrandThePlayerIsMendedInOneCommit) {
  LoadContent(55);
  struct Case {
    // The mended numbers equal (level - 1) / 5, the bonus levels already passed: level 12 gives 2.
    // A number is kept if it is not negative and still leaves room for those to come: at level 1
    // nine are ahead, so 3 + 9 = 12 stays and 4 + 9 = 13 does not. The largest int is among the
    // cases because such a sum would overflow.
    int level, step, goldLevel;
    /// The bonus level number after mending; the same number when nothing is mended.
    int mended;
  };
  // Nine bonus levels are reached in the game (after levels 5 to 45), and twelve are
  // configured. Level 10 has 2 steps: on its last one with bonus level 2 the bonus level runs.
  for (const Case& c :
       {Case{7, 1, -3, 1}, Case{12, 1, 99, 2}, Case{50, 1, 13, 9},
        Case{20, 1, std::numeric_limits<int>::max(), 3}, Case{1, 1, 4, 0}, Case{1, 1, 3, 3},
        Case{10, 2, 2, 2}, Case{50, 1, 12, 12}, Case{46, 1, 11, 11}, Case{1, 1, 0, 0}}) {
    // The store is carried from case to case, so each one sets these five keys anew.
    store.setInt("level", c.level);
    store.setInt("step", c.step);
    store.setInt("goldlevel", c.goldLevel);
    store.setInt("goldstep", 2);
    store.setInt("gold", 77);
    std::vector<std::string> warnings;
    engine::log::setSink([&](engine::log::Severity severity, std::string_view line) {
      if (severity == engine::log::Severity::Warning) warnings.emplace_back(line);
    });
    PlayerInfoManager& p = read();
    // Taken after the reading, whose own write-back must not count as a commit of the mending.
    const int commitsBefore = store.commits;
    const int fixes = p.MakePlayable();
    // The sink refers to a vector that ends with this round, so it is removed before then.
    engine::log::setSink({});
    const bool mends = c.mended != c.goldLevel;
    const std::string where =
        fmt::format("level {} step {} bonus level {}", c.level, c.step, c.goldLevel);
    EXPECT_EQ(fixes, mends ? 1 : 0) << where;
    EXPECT_EQ(p.GoldLevel(), c.mended) << where;
    EXPECT_EQ(store.getInt("goldlevel"), c.mended) << where;
    // A record that needs no mending must not cause a commit at all.
    EXPECT_EQ(store.commits - commitsBefore, mends ? 1 : 0) << where;
    EXPECT_EQ(warnings.size(), mends ? 1u : 0u) << where;
    if (mends && !warnings.empty()) {
      EXPECT_NE(warnings[0].find("the saved game is mended: bonus level"), std::string::npos);
    }
    EXPECT_EQ(p.Level(), c.level) << where;
    EXPECT_EQ(p.Step(), c.step) << where;
    EXPECT_EQ(store.getInt("goldstep"), 2) << where;
    EXPECT_EQ(store.getInt("gold"), 77) << where;
  }
}

// The record is inside a bonus level when the level is a multiple of 5, the step is its last, and
// the bonus number is level / 5: level 5 has 3 steps, so step 3 with number 1 is inside. Level 10
// with number 1 has not started its bonus level yet. Level 50 has none, because the game ends
// there, so even 50 / 5 = 10 gives false.
TEST_F(PlayerRecord, ABonusLevelIsUnderwayFromItsStartUntilTheNextLevel) {
  LoadContent(55);
  struct Case {
    int level, step, goldLevel;
    bool underway;
  };
  // Level 10 has 2 steps; its bonus level is the second.
  for (const Case& c :
       {Case{10, 2, 2, true}, Case{10, 2, 1, false}, Case{10, 1, 2, false}, Case{11, 3, 2, false},
        Case{5, 3, 1, true}, Case{3, 1, 0, false}, Case{50, 3, 10, false}}) {
    store.setInt("level", c.level);
    store.setInt("step", c.step);
    store.setInt("goldlevel", c.goldLevel);
    EXPECT_EQ(read().InBonusLevel(), c.underway)
        << "level " << c.level << " step " << c.step << " bonus level " << c.goldLevel;
  }
}

}  // namespace
