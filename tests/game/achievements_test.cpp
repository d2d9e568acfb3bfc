/*
 * Plays the achievements screen through taps and checks what it shows, pays, stores and reports. A
 * test first gives the player a level, score, play days or near misses, then opens the screen,
 * whose goals offer two claim buttons once their threshold is reached. The plain button pays at
 * once; the other pays double, but only after the answer of a rewarded video arrives. Player,
 * store, recorded notices, sounds and events are shared with the stage, so tests clear those
 * records before the step they want to count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/ui/graphics.h"
#include "game/core/NoticeConfig.h"
#include "game/player/PlayerInfoManager.h"
#include "game/ui/ItemAchievement.h"
#include "game/ui/UIManager.h"
#include "game/ui/UI_AchievementPanel.h"
#include "tests/support/screen_stage.h"

namespace {

using game::ItemAchievementData;
using game::NoticeConfig;
using game::UI_AchievementPanel;
using game::UIConfig;
using game::UIManager;

const std::string kTask = "UIRoot/TaskUI/Offset/img_bg/";
const std::string kGoals = kTask + "scrollRect_achievements/Viewport/Content/";

// Goals of the shipped reward file used below, by id (their position in the file).
constexpr int kReachLevel5 = 0;   // coin 20
constexpr int kScore100 = 1;      // coin 20
constexpr int kNearMisses3 = 2;   // coin 20
constexpr int kPlayDays2 = 3;     // coin 20
constexpr int kReachLevel10 = 4;  // coin 30

// A goal's object is found by its id, so Goal(4) ends in item_achievement_4. Tests append the
// child they want, such as /btn_reward.
std::string Goal(int id) {
  return kGoals + "item_achievement_" + std::to_string(id);
}

class Achievements : public test_support::ScreenStage {
 protected:
  void Open() {
    Tap("MapRoot/MainUI/Offset/btn_task");
    // The goals find their children when they start, in the frame after they were made.
    Frames(1);
  }
  void Close() { Tap(kTask + "btn_close"); }
  // The answer is the state of btn_reward alone. A differing btn_reward2 fails the test without
  // stopping it, so the loops over all goals still run to their end.
  bool Offers(int id) const {
    const bool claim = Shown(Goal(id) + "/btn_reward");
    EXPECT_EQ(Shown(Goal(id) + "/btn_reward2"), claim) << "both buttons or neither, goal " << id;
    return claim;
  }
  bool Marked(int id) const { return Shown(Goal(id) + "/img_claimed"); }
  // Counts from the last time spy->events was cleared, not from the last tap.
  int Sent(const std::string& event) const {
    return static_cast<int>(std::count(spy->events.begin(), spy->events.end(), event));
  }
};

TEST_F(Achievements, OpensFromTheHudWithEveryGoalOfTheRewardFileInItsOrder) {
  Open();
  EXPECT_EQ(Errors(), std::vector<std::string>{}) << "nothing the screen looks up is missing";
  EXPECT_EQ(TextAt(kTask + "text_title"), "Achievements");
  EXPECT_EQ(TextAt(kTask + "text_achievements"), "Progress");
  EXPECT_EQ(TextAt(kTask + "text_num"), "0/23");
  // An ASSERT, because the lookups below rely on rows 0 to 22 being there.
  ASSERT_EQ(Find(kGoals)->childCount(), 23u);
  EXPECT_EQ(TextAt(Goal(0) + "/text_desc"), "Reach level 5");
  EXPECT_EQ(TextAt(Goal(0) + "/text_num"), "20");
  EXPECT_EQ(TextAt(Goal(22) + "/text_desc"), "Make 120 near misses");
  EXPECT_EQ(TextAt(Goal(22) + "/text_num"), "160");
  for (int id = 0; id < 23; ++id) {
    EXPECT_FALSE(Offers(id)) << "a fresh player has reached nothing yet, goal " << id;
    EXPECT_FALSE(Marked(id)) << id;
  }
}

// One state of the player and the ids it should be offered. The ids stand in ascending order,
// since the test collects them that way and compares whole lists.
struct Threshold {
  const char* what;
  int level;
  int score;
  int playDays;
  int nearMisses;
  std::vector<int> offered;
};

TEST_F(Achievements, AGoalOffersItsButtonsFromItsThresholdOnAndNotBefore) {
  const Threshold cases[] = {
      {"level 9", 9, 0, 1, 0, {kReachLevel5}},
      {"level 10", 10, 0, 1, 0, {kReachLevel5, kReachLevel10}},
      {"99 points", 1, 99, 1, 0, {}},
      {"100 points", 1, 100, 1, 0, {kScore100}},
      {"two play days and three near misses", 1, 0, 2, 3, {kNearMisses3, kPlayDays2}},
  };
  for (const Threshold& c : cases) {
    // Each case gets a new player. Otherwise the 99 points of one case would count toward the 100
    // of the next.
    game::PlayerInfoManager::ResetInstance();
    Player().Level(c.level);
    Player().AccumulateScore(c.score);
    Player().PlayDays(c.playDays);
    for (int i = 0; i < c.nearMisses; ++i) Player().addNearMiss();
    Open();
    std::vector<int> offered;
    for (int id = 0; id < 23; ++id)
      if (Offers(id)) offered.push_back(id);
    EXPECT_EQ(offered, c.offered) << c.what;
    Close();
  }
  EXPECT_FALSE(UI_AchievementPanel::checkIfCanBeClaimed(0, 0));
  EXPECT_FALSE(UI_AchievementPanel::checkIfCanBeClaimed(5, -100)) << "an unknown kind never";
}

TEST_F(Achievements, TheBarUnderAGoalShowsHowFarItsValueHasComeTowardTheThreshold) {
  Player().Level(3);
  Open();
  EXPECT_EQ(TextAt(Goal(kReachLevel5) + "/img_progress/text_progress"), "3/5");
  const auto* fill =
      Find(Goal(kReachLevel5) + "/img_progress/img_fill")->getComponent<engine::ui::Image>();
  // Level 3 of 5 fills 3 / 5 = 0.6 of the bar.
  EXPECT_NEAR(fill->fillAmount(), 0.6f, 1e-6f);
  Close();
  Player().Level(7);
  Open();
  // Level 7 is past the threshold, and the text stops at 5/5 rather than showing 7/5.
  EXPECT_EQ(TextAt(Goal(kReachLevel5) + "/img_progress/text_progress"), "5/5");
}

TEST_F(Achievements, AClaimPaysOnceStoresTheGoalShowsItsMarkAndSendsItsEventWhereThereIsOne) {
  // This reaches two goals: number 3, which has a claim event, and number 2, which has none.
  Player().PlayDays(2);
  for (int i = 0; i < 3; ++i) Player().addNearMiss();
  Open();
  // Cleared after opening, so the counts below hold only what the claim itself causes.
  audio.played.clear();
  posted.clear();
  Tap(Goal(kPlayDays2) + "/btn_reward");
  EXPECT_EQ(Player().Gold(), 20);
  EXPECT_TRUE(Player().checkClaimed(kPlayDays2));
  EXPECT_EQ(store.getString(game::PlayerInfoManager::KEY_CLAIMED), "3");
  EXPECT_TRUE(Marked(kPlayDays2));
  EXPECT_FALSE(Offers(kPlayDays2));
  EXPECT_EQ(Sent("Claim_3"), 1);
  EXPECT_EQ(Posted(NoticeConfig::NOTICE_ACHIEVEMENT_REWARD), 1);
  EXPECT_EQ(Player().popY, -50) << "the gold tip shows at its lower height";
  EXPECT_EQ(std::count(audio.played.begin(), audio.played.end(), "Audio/hits2"), 1);
  EXPECT_EQ(TextAt(kTask + "text_num"), "1/23");
  EXPECT_NE(TryTap(Goal(kPlayDays2) + "/btn_reward"), "") << "the claimed goal has no button";

  spy->events.clear();
  Tap(Goal(kNearMisses3) + "/btn_reward");
  EXPECT_EQ(Player().Gold(), 40);
  EXPECT_EQ(spy->events, std::vector<std::string>{}) << "goal 2 has no claim event";
  EXPECT_EQ(TextAt(kTask + "text_num"), "2/23");
}

TEST_F(Achievements, ADoubleClaimPaysTwiceForTheGoalThatAskedForTheVideoAndNoOther) {
  Player().Level(10);
  Open();
  Tap(Goal(kReachLevel10) + "/btn_reward2");
  EXPECT_EQ(spy->methods.back(), "SendEvent");
  EXPECT_EQ(Sent("Double_Claim"), 1);
  EXPECT_EQ(Player().Gold(), 0) << "nothing before the video is watched";
  EXPECT_TRUE(Offers(kReachLevel10));
  // Drops the notices of the tap, leaving those that the video's answer brings.
  posted.clear();
  VideoAnswer("onRewardedVideoCompleted");
  // The goal pays 30, so the double claim pays 2 × 30 = 60.
  EXPECT_EQ(Player().Gold(), 60);
  EXPECT_EQ(Player().ClaimedList(), std::vector<int>{kReachLevel10});
  EXPECT_EQ(Posted(NoticeConfig::NOTICE_ACHIEVE_VIDEO_COMPLETE), 1);
  EXPECT_EQ(Posted(NoticeConfig::NOTICE_ACHIEVEMENT_REWARD2), 1);
  EXPECT_EQ(Sent("Claim_4"), 0) << "only goals 1, 3, 5 and 10 send a claim event";
  EXPECT_TRUE(Marked(kReachLevel10));
  EXPECT_TRUE(Offers(kReachLevel5)) << "the other reached goal is untouched";
  EXPECT_FALSE(Marked(kReachLevel5));
}

TEST_F(Achievements, ADoubleClaimOfALargeRewardStopsAtTheLargestGoldInsteadOfWrapping) {
  Player().Level(10);
  // Leaves room for 10 more gold before the largest int.
  Player().Gold(2147483647 - 10);
  Open();
  // A goal paying 2^30 + 5: twice that passes the largest int.
  ItemAchievementData large;
  large.id = large.index = kReachLevel10;
  large.desc = "large";
  large.num = 1073741829;
  // Replaces the data of a row already on screen. The id stays 4, so the claim is still recorded
  // under that goal. Doubling gives 2147483658, which as a 32-bit int would wrap to a negative
  // amount before it is even added to the gold.
  Find(Goal(kReachLevel10))->getComponent<game::ItemAchievement>()->SetData(large);
  Tap(Goal(kReachLevel10) + "/btn_reward2");
  VideoAnswer("onRewardedVideoCompleted");
  EXPECT_EQ(Player().Gold(), 2147483647);
  EXPECT_EQ(store.getInt(game::PlayerInfoManager::KEY_GOLD), 2147483647);
  EXPECT_EQ(Player().ClaimedList(), std::vector<int>{kReachLevel10});
}

TEST_F(Achievements, AVideoClosedUnwatchedPaysNothingAndAGoalClaimedMeanwhilePaysOnlyOnce) {
  Player().Level(5);
  Open();
  Tap(Goal(kReachLevel5) + "/btn_reward2");
  VideoAnswer("onRewardedVideoAdClosed");
  EXPECT_EQ(Player().Gold(), 0);
  EXPECT_TRUE(Offers(kReachLevel5)) << "the goal keeps both buttons";

  // The video is asked for again, and the plain claim is taken before its answer comes. Paying
  // both would give 20 + 40 = 60.
  Tap(Goal(kReachLevel5) + "/btn_reward2");
  Tap(Goal(kReachLevel5) + "/btn_reward");
  VideoAnswer("onRewardedVideoCompleted");
  EXPECT_EQ(Player().Gold(), 20) << "the plain claim was paid; the late video pays no more";
  EXPECT_EQ(Player().ClaimedList(), std::vector<int>{kReachLevel5});
}

TEST_F(Achievements, ReopenedTheScreenShowsClaimedGoalsWithTheirMarkAndNoButtons) {
  Player().Level(10);
  Open();
  Tap(Goal(kReachLevel5) + "/btn_reward");
  Close();
  Open();
  EXPECT_TRUE(Marked(kReachLevel5));
  EXPECT_FALSE(Offers(kReachLevel5));
  EXPECT_TRUE(Offers(kReachLevel10));
  EXPECT_FALSE(Marked(kReachLevel10));
  EXPECT_FALSE(Offers(kScore100));
  EXPECT_FALSE(Marked(kScore100)) << "not reached: neither buttons nor mark";
  EXPECT_EQ(TextAt(kTask + "text_num"), "1/23");

  // Opens the screen while it is already open, without the HUD button. Rows added to the old ones
  // would make 46.
  UIManager::OnOpenUI(UIConfig::UI_ACHIEVEMENT);
  Frames(1);
  EXPECT_EQ(Find(kGoals)->childCount(), 23u) << "opening it again lists every goal once";
  Tap(Goal(kReachLevel10) + "/btn_reward");
  // 20 from level 5 before the reopening and 30 from level 10 after it.
  EXPECT_EQ(Player().Gold(), 50);
}

TEST_F(Achievements, AVideoThatCompletesAfterTheScreenClosedClaimsNothing) {
  Player().Level(5);
  Open();
  Tap(Goal(kReachLevel5) + "/btn_reward2");
  Close();
  Frames(1);
  EXPECT_EQ(Find("UIRoot/TaskUI"), nullptr);
  // With no listener left, the late answer has no goal to reach.
  EXPECT_EQ(game::NoticeDispatcher::GetInstance().ListenerCount(
                NoticeConfig::NOTICE_ACHIEVE_VIDEO_COMPLETE),
            0u);
  VideoAnswer("onRewardedVideoCompleted");
  EXPECT_EQ(Player().Gold(), 0);
  EXPECT_EQ(Player().ClaimedList(), std::vector<int>{});
}

}  // namespace
