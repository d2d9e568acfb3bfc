#include <gtest/gtest.h>

#include <map>

#include "engine/log/log.h"
#include "engine/scene/scene.h"
#include "engine/storage/store.h"
#include "game/config/GameDataManager.h"
#include "game/core/GameContext.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"
#include "game/player/PlayerInfoManager.h"
#include "game/shooting/PromptManager.h"

using game::NoticeConfig;
using game::PlayerInfoManager;

namespace {

class PlayerRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    game::GameContext::store = &store;
    game::GameContext::scene = &scene;
    game::GameContext::sequenceHost = &host;
    game::NoticeDispatcher::GetInstance().SetObserver([this](int id, int) { ++posted[id]; });
    PlayerInfoManager::SetToday("2026:12:23");
  }
  void TearDown() override {
    PlayerInfoManager::SetToday("");
    PlayerInfoManager::ResetInstance();
    game::GameDataManager::ResetInstance();
    game::NoticeDispatcher::ResetInstance();
    game::PromptManager::Reset();
    game::GameContext::Reset();
  }
  PlayerInfoManager& read() {
    PlayerInfoManager::ResetInstance();
    posted.clear();
    PlayerInfoManager::GetInstance().ReadDataFromCache();
    return PlayerInfoManager::GetInstance();
  }
  void run(float seconds) {
    for (float t = 0; t < seconds; t += 1.0f / 60.0f) scene.tick(1.0f / 60.0f);
  }

  engine::MemoryStore store;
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
  EXPECT_EQ(posted[NoticeConfig::NOTICE_UNLOCK_GUN], 1);
  EXPECT_EQ(posted[NoticeConfig::NOTICE_UNLOCK_TARGET], 1);
  EXPECT_FALSE(store.getString("date")) << "the first play day is counted after a short wait";
  run(0.3f);
  EXPECT_EQ(store.getString("date"), "2026:12:23");
  EXPECT_EQ(store.getInt("playdays"), 1);
}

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
  EXPECT_EQ(p.GoldLevel(), -2) << "the gold level is not replaced";
}

TEST_F(PlayerRecord, TheFirstGameMarkIsStoredButReadOnlyAtTheNextStart) {
  PlayerInfoManager& p = read();
  p.saveFirstTimeGame();
  EXPECT_EQ(store.getInt("firstGame"), 1);
  EXPECT_TRUE(p.firstTimeGame());
  EXPECT_FALSE(read().firstTimeGame());
}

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

TEST_F(PlayerRecord, ANearMissDoublesTheNextScoreOnceAndTitlesItsTip) {
  PlayerInfoManager& p = read();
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
  p.AddScore(5, true, false, false);
  EXPECT_EQ(p.Score(), 10);
  EXPECT_EQ(posted[NoticeConfig::NOTICE_CHANGE_PLAYER_INFO], 1);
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
  p.AddGold(0);
  EXPECT_EQ(game::PromptManager::LastPrompt(), "+0");
  EXPECT_EQ(posted[NoticeConfig::NOTICE_FLY_GOLD], 1);
}

TEST_F(PlayerRecord, AffordabilityNeedsSomeGoldAndEnoughOfIt) {
  struct Case {
    int gold, cost;
    bool ok;
  };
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
  EXPECT_EQ(read().PlayDays(), 4);
  EXPECT_EQ(store.getString("date"), "2026:12:23");
  EXPECT_EQ(store.getInt("playdays"), 4);
}

TEST_F(PlayerRecord, NearMissesSurviveARestart) {
  read().addNearMiss();
  read().addNearMiss();
  EXPECT_EQ(read().NearMiss(), 2);
}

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
    game::GameDataManager::ResetInstance();
    std::string levels = R"({"data":[)";
    for (int i = 1; i <= c.levels; ++i)
      levels += (i > 1 ? "," : "") + std::string(R"({"level":)") + std::to_string(i) + "}";
    levels += "]}";
    ASSERT_TRUE(game::GameDataManager::GetInstance().ReadDocument(
        game::GameDataManager::Document::Level, "Config/level", levels));
    PlayerInfoManager& p = read();
    p.Level(c.level);
    EXPECT_EQ(p.NextLevel(), c.next) << c.level << " of " << c.levels << " levels";
    EXPECT_EQ(PlayerInfoManager::LastLevel(), std::min(c.levels, 50));
  }
}

TEST_F(PlayerRecord, NextLevelStopsAtTheNumberOfLevels) {
  auto& config = game::GameDataManager::GetInstance();
  PlayerInfoManager& p = read();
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
  p.GotoNextLevelAndStep(5, 1, false, false);
  EXPECT_EQ(store.getInt("level"), 4);
}

}  // namespace
