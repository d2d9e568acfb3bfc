/*
 * Plays the shop screen in a staged scene, tapping nodes by path and letting frames pass, then
 * compares what the player has, what is stored and what the screen shows. The fixture opens the
 * shop from the HUD and turns entry nodes into lists of ids, so a test can compare a whole page in
 * one line. Notices, sounds and platform calls pile up in shared recorders, which tests clear just
 * before the tap they are about. Gold and owned lists live in one shared player, so they carry
 * over between the cases of a looped test unless it resets them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/ui/graphics.h"
#include "engine/ui/sprite.h"
#include "game/core/NoticeConfig.h"
#include "game/player/PlayerInfoManager.h"
#include "game/ui/ShopItem.h"
#include "game/ui/UIManager.h"
#include "game/ui/UI_ShopPanel.h"
#include "tests/support/screen_stage.h"

namespace {

using game::NoticeConfig;
using game::UIConfig;
using game::UIManager;

// The paths end in a slash so that a child's name can be appended directly. The two lists are also
// looked up with the slash left on, to count their entries.
const std::string kShop = "UIRoot/Shop/Offset/img_bg/";
const std::string kGuns = kShop + "gunroot/scrollrect/Viewport/Content/";
const std::string kTargets = kShop + "targetroot/scrollrect/Viewport/Content/";

// Ids start at 1, so GunEntry(4) ends in "Content/item_shop_gun_4".
std::string GunEntry(int id) {
  return kGuns + "item_shop_gun_" + std::to_string(id);
}
std::string TargetEntry(int id) {
  return kTargets + "item_shop_target_" + std::to_string(id);
}

// Fixture for the shop tests. Its helpers read the scene and the recorders at the moment of the
// call, so a result is only as fresh as the last tap or frame.
class Shop : public test_support::ScreenStage {
 protected:
  // Goes through the HUD button rather than the UI manager. Tests that open the shop in a loop tap
  // btn_close at the end of each pass.
  void Open() {
    Tap("MapRoot/MainUI/Offset/btn_prop");
    // The entries find their children when they start, in the frame after they were made.
    Frames(1);
  }
  // The target entries are made by the tap on the tab, after the frame Open() has let pass, so
  // they need a frame of their own to start.
  void OpenTargets() {
    Open();
    Tap(kShop + "toggle_group/toggle_target");
    Frames(1);
  }
  // Adds to what the player already has and takes nothing away. Gun 1 is owned from the start, and
  // naming it again does not list it twice: Own({1, 2, 3, 4, 5}) leaves exactly five guns.
  static void Own(const std::vector<int>& guns) {
    for (int id : guns) Player().UnlockGun(id);
  }
  // The ids come out ascending, not in the order the entries lit up; Picks() gives that order. The
  // upper bound of 6 is the number of configured guns and has to grow with them. The same image
  // marks a running random pick and a gun chosen by hand.
  std::vector<int> Highlighted() const {
    std::vector<int> ids;
    for (int id = 1; id <= 6; ++id)
      if (Shown(GunEntry(id) + "/img_randomPick")) ids.push_back(id);
    return ids;
  }
  // The tag of this notice is the id of the picked gun. Order and repeats are kept, so the last
  // element is the final pick.
  std::vector<int> Picks() const {
    std::vector<int> tags;
    for (const auto& [notice, tag] : posted)
      if (notice == NoticeConfig::RANDOM_PICK_BOX) tags.push_back(tag);
    return tags;
  }
  bool Sent(const std::string& event) const {
    return std::count(spy->events.begin(), spy->events.end(), event) > 0;
  }
  bool Blocked() const { return Shown("UIRoot/Shop/blockInput"); }
  bool NewGunShown() const { return Shown("UIRoot/Shop/newGun"); }
  // The sprite on the new gun's panel, by its resource.
  std::shared_ptr<const engine::ui::Sprite> NewGunIcon() const {
    // Sprites are compared as shared pointers, so a match with GunIcon() means the very same
    // loaded object, not one that looks alike.
    const engine::Object* icon = canvas.findPath("UIRoot/Shop/newGun/img_icon");
    return icon ? icon->getComponent<engine::ui::Image>()->sprite() : nullptr;
  }
  std::shared_ptr<const engine::ui::Sprite> GunIcon(int id) {
    return resources.load<engine::ui::Sprite>("Textures/ui/gun_" + std::to_string(id));
  }
};

// Nothing is unlocked beforehand, so this also fixes a new player's state: gun 1 is owned and guns
// 2 to 6 are locked.
TEST_F(Shop, OpensFromTheHudOnTheGunTabWithItsCaptionsPricesAndNoEntryHighlighted) {
  Open();
  EXPECT_EQ(Errors(), std::vector<std::string>{}) << "nothing the shop looks up is missing";
  EXPECT_TRUE(Shown(kShop + "gunroot"));
  EXPECT_FALSE(Shown(kShop + "targetroot"));
  EXPECT_EQ(TextAt(kShop + "toggle_group/toggle_gun/img_normal/text_gun"), "Weapons");
  EXPECT_EQ(TextAt(kShop + "toggle_group/toggle_target/text_target"), "Targets");
  EXPECT_EQ(TextAt(kShop + "gunroot/btn_unlock/Text"), "Random Unlock");
  EXPECT_EQ(TextAt(kShop + "gunroot/btn_unlock/text_num"), "90");
  EXPECT_EQ(TextAt(kShop + "gunroot/btn_watch/Text"), "30");
  EXPECT_EQ(TextAt(kShop + "targetroot/text_num"), "90");
  EXPECT_FALSE(Shown(kShop + "toggle_group/toggle_gun/tab_idle")) << "the gun tab looks chosen";
  EXPECT_TRUE(Shown(kShop + "toggle_group/toggle_target/tab_idle"));

  ASSERT_EQ(Find(kGuns)->childCount(), 6u) << "one entry a configured gun";
  EXPECT_TRUE(Shown(GunEntry(1) + "/img_icon"));
  EXPECT_FALSE(Shown(GunEntry(1) + "/img_lock"));
  for (int id = 2; id <= 6; ++id) {
    EXPECT_FALSE(Shown(GunEntry(id) + "/img_icon")) << "a locked gun is a mystery, " << id;
    EXPECT_TRUE(Shown(GunEntry(id) + "/img_lock")) << id;
  }
  EXPECT_EQ(Highlighted(), std::vector<int>{}) << "not even the gun in play";
}

TEST_F(Shop, TheTargetTabBuildsItsListTheFirstTimeAndSwitchingBackAndForthBuildsNothingNew) {
  Open();
  EXPECT_EQ(Find(kTargets)->childCount(), 0u) << "no target list until its tab is shown";
  Tap(kShop + "toggle_group/toggle_target");
  EXPECT_FALSE(Shown(kShop + "gunroot"));
  EXPECT_TRUE(Shown(kShop + "targetroot"));
  EXPECT_TRUE(Shown(kShop + "toggle_group/toggle_gun/tab_idle"));
  EXPECT_FALSE(Shown(kShop + "toggle_group/toggle_target/tab_idle"));
  // The count is right straight after the tap, but the captions are not read until a frame has
  // passed, because entries find their children when they start.
  EXPECT_EQ(Find(kTargets)->childCount(), 8u);
  Tap(kShop + "toggle_group/toggle_gun");
  EXPECT_TRUE(Shown(kShop + "gunroot"));
  EXPECT_FALSE(Shown(kShop + "targetroot"));
  Tap(kShop + "toggle_group/toggle_target");
  // A list built again on the second visit would show 16 entries here.
  EXPECT_EQ(Find(kTargets)->childCount(), 8u);
  EXPECT_EQ(Find(kGuns)->childCount(), 6u);
  Frames(1);
  EXPECT_EQ(TextAt(TargetEntry(4) + "/btn_reward/layout_h/text_num"), "20");
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

// A case in which the unlock must do nothing. The cases share one player, so the owned lists have
// to grow from case to case: guns unlocked for one are still there in the next.
struct RefusedUnlock {
  const char* what;
  int gold;
  std::vector<int> owned;
};

TEST_F(Shop, TheRandomGunUnlockChargesAndUnlocksNothingWithoutTheGoldOrWithNothingLocked) {
  const RefusedUnlock cases[] = {
      {"89 gold", 89, {1}},
      {"no gold at all", 0, {1, 2, 3, 4, 5}},
      {"every gun owned", 500, {1, 2, 3, 4, 5, 6}},
  };
  for (const RefusedUnlock& c : cases) {
    Own(c.owned);
    Player().Gold(c.gold);
    // A copy, so that the comparison after the tap is with the old list and not with the player's
    // current one.
    const std::vector<int> before = Player().OwnedGunList();
    Open();
    posted.clear();
    Tap(kShop + "gunroot/btn_unlock");
    // Thirty frames outlast one highlight of 20, which gives a pick run that should not have begun
    // time to show up.
    Frames(30);
    EXPECT_EQ(Player().Gold(), c.gold) << c.what;
    EXPECT_EQ(Player().OwnedGunList(), before) << c.what;
    EXPECT_FALSE(Blocked()) << c.what;
    EXPECT_EQ(Picks(), std::vector<int>{}) << c.what;
    // The events are not cleared between cases, so one sent in an earlier case would fail the
    // later ones too.
    EXPECT_FALSE(Sent("Click_Unlcok_Weapon")) << c.what;
    Tap(kShop + "btn_close");
  }
}

TEST_F(Shop, WithOneGunLeftLockedAndGold90ItIsUnlockedAtOnceWithoutAHighlight) {
  Own({1, 2, 3, 4, 5});
  Player().Gold(90);
  Open();
  posted.clear();
  Tap(kShop + "gunroot/btn_unlock");
  // No frame passes between the tap and these checks, so the charge (90 - 90 = 0), the saved list
  // and the entry's new look must all be done within the tap itself.
  EXPECT_EQ(Player().Gold(), 0);
  EXPECT_EQ(Player().OwnedGunList(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(store.getString(game::PlayerInfoManager::KEY_OWNED_GUN_LIST), "1_2_3_4_5_6");
  EXPECT_EQ(Picks(), std::vector<int>{});
  EXPECT_FALSE(Blocked());
  EXPECT_TRUE(Shown(GunEntry(6) + "/img_icon"));
  EXPECT_FALSE(Shown(GunEntry(6) + "/img_lock"));
  EXPECT_TRUE(Sent("Click_Unlcok_Weapon"));
}

// With guns 1 to 3 owned, the candidates are 4, 5 and 6. Which one wins is random, so the test
// checks the rules of the run and takes the winner from the recorded picks.
TEST_F(Shop, ThreeLockedGunsAreHighlightedTwentyFramesEachAndTheLastOneHighlightedIsWon) {
  Own({1, 2, 3});
  Player().Gold(100);
  Open();
  posted.clear();
  std::vector<std::uint64_t> pickedAt;
  // This observer notes the frame of each pick as well. It must go on filling posted, since
  // Picks() reads from there.
  game::NoticeDispatcher::GetInstance().SetObserver([&](int id, int tag) {
    posted.emplace_back(id, tag);
    if (id == NoticeConfig::RANDOM_PICK_BOX) pickedAt.push_back(scene->clock().frameCount);
  });
  // TryTap gives an empty string when the tap lands and otherwise a text naming what stood in the
  // way, which lets the next tap be expected to fail.
  ASSERT_EQ(TryTap(kShop + "gunroot/btn_unlock"), "");
  EXPECT_TRUE(Blocked());
  EXPECT_NE(TryTap(kShop + "btn_close").find("blockInput"), std::string::npos)
      << "the input block covers the shop while the picks run";

  // Three picks of 20 frames take about 60, so the limit of 200 merely ends a run that never
  // unblocks.
  for (int frame = 0; frame < 200 && Blocked(); ++frame) {
    Frames(1);
    const std::vector<int> lit = Highlighted();
    // Asked again because the run may have ended in the frame just played; by then the gold is
    // charged and the highlight is gone.
    if (Blocked()) {
      EXPECT_EQ(Player().Gold(), 100) << "nothing is charged before the last pick";
      EXPECT_EQ(lit.size(), 1u) << "one pick lit at a time";
    }
  }
  const std::vector<int> picks = Picks();
  // Stops the test here if the count is wrong, as picks.back() below needs a list that is not
  // empty.
  ASSERT_EQ(picks.size(), 3u);
  // A gun may come back later in the run, just not straight away: 5, 4, 5 passes and 5, 5, 4 does
  // not.
  for (std::size_t i = 0; i < picks.size(); ++i) {
    EXPECT_GE(picks[i], 4) << "only locked guns are picked";
    if (i > 0) {
      EXPECT_NE(picks[i], picks[i - 1]) << "never the same gun twice in a row";
      EXPECT_EQ(pickedAt[i] - pickedAt[i - 1], 20u) << "each pick shows for 20 frames";
    }
  }
  EXPECT_FALSE(Blocked());
  EXPECT_EQ(Player().Gold(), 10);
  EXPECT_EQ(Player().OwnedGunList().size(), 4u);
  // A newly unlocked gun goes to the end of the owned list. If the last pick is 5, the list
  // becomes 1, 2, 3, 5.
  EXPECT_EQ(Player().OwnedGunList().back(), picks.back());
  EXPECT_FALSE(Shown(GunEntry(picks.back()) + "/img_lock"));
  EXPECT_TRUE(Shown(GunEntry(picks.back()) + "/img_icon"));
  EXPECT_EQ(Highlighted(), std::vector<int>{});
}

TEST_F(Shop, AGunWonByTheRandomUnlockIsShownWithAButtonThatPutsItInPlayAtOnce) {
  // Leaving gun 6 alone locked makes the win certain, so its icon and id can be written out below.
  Own({1, 2, 3, 4, 5});
  Player().Gold(90);
  Frames(10);
  Open();
  EXPECT_FALSE(NewGunShown()) << "nothing is shown before a gun is won";
  Tap(kShop + "gunroot/btn_unlock");
  ASSERT_TRUE(NewGunShown());
  EXPECT_EQ(NewGunIcon(), GunIcon(6));
  EXPECT_NE(TryTap(kShop + "btn_close").find("newGun"), std::string::npos)
      << "the panel stands over the shop";
  EXPECT_EQ(Player().GunType(), 1) << "winning a gun does not choose it";

  // The whole list of sounds is compared below, so those of opening and unlocking have to go
  // first.
  audio.played.clear();
  Tap("UIRoot/Shop/newGun/btn_use");
  EXPECT_FALSE(NewGunShown());
  EXPECT_EQ(Player().GunType(), 6);
  EXPECT_EQ(store.getInt(game::PlayerInfoManager::KEY_GUN_TYPE), 6) << "the next start builds it";
  EXPECT_EQ(Highlighted(), std::vector<int>{6});
  EXPECT_EQ(audio.played, std::vector<std::string>{"Audio/coin"}) << "the change sound";
  Frames(10);
  // A count of two would mean that the former gun was left standing beside the new one.
  EXPECT_EQ(gunObj->childCount(), 1u) << "the won gun stands in play";
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_F(Shop, TheNewGunComesAfterTheLastHighlightAndCanBeLeftForLater) {
  Own({1, 2, 3});
  Player().Gold(100);
  Open();
  Tap(kShop + "gunroot/btn_unlock");
  // The panel is checked before each frame, so the first check comes right after the tap. The loop
  // ends as soon as the input block lifts.
  for (int frame = 0; frame < 200 && Blocked(); ++frame) {
    EXPECT_FALSE(NewGunShown()) << "not while the picks run";
    Frames(1);
  }
  // The winner may be 4, 5 or 6; the end of the owned list tells which.
  const int won = Player().OwnedGunList().back();
  ASSERT_TRUE(NewGunShown());
  EXPECT_EQ(NewGunIcon(), GunIcon(won));
  Tap("UIRoot/Shop/newGun/btn_later");
  EXPECT_FALSE(NewGunShown());
  EXPECT_EQ(Player().GunType(), 1) << "the gun in play stays";
  Tap(GunEntry(won) + "/btn_bg");
  EXPECT_EQ(Player().GunType(), won) << "the won gun can still be chosen from its entry";
}

// One attempt to buy a target. Gold is set afresh for each case, but targets bought earlier stay
// owned, so each case uses another id.
struct Purchase {
  const char* what;
  int id;
  int gold;
  bool bought;
  int goldAfter;
};

TEST_F(Shop, ALockedTargetIsBoughtForItsOwnPriceOnlyWhenThePlayerCanAffordIt) {
  const Purchase cases[] = {
      {"the fourth target costs 20, bought with exactly 20", 4, 20, true, 0},
      {"the fifth costs 25: one gold short", 5, 24, false, 24},
      {"no gold buys nothing, not even the second for 10", 2, 0, false, 0},
  };
  for (const Purchase& c : cases) {
    Player().Gold(c.gold);
    OpenTargets();
    audio.played.clear();
    Tap(TargetEntry(c.id) + "/btn_reward");
    EXPECT_EQ(Player().Gold(), c.goldAfter) << c.what;
    const auto& owned = Player().OwnedTargetList();
    // Counting, rather than searching, also catches a target that is listed twice.
    EXPECT_EQ(std::count(owned.begin(), owned.end(), c.id), c.bought ? 1 : 0) << c.what;
    EXPECT_EQ(Shown(TargetEntry(c.id) + "/img_lock"), !c.bought) << c.what;
    EXPECT_EQ(Shown(TargetEntry(c.id) + "/btn_reward"), !c.bought) << c.what;
    EXPECT_EQ(audio.played, std::vector<std::string>{"Audio/changebox"})
        << c.what << ": the button sound, bought or not";
    Tap(kShop + "btn_close");
  }
  // Target 1 is owned from the start and 4 was bought in the first case; the two refused purchases
  // left nothing in the store.
  EXPECT_EQ(store.getString(game::PlayerInfoManager::KEY_OWNED_TARGET_LIST), "1_4");
}

TEST_F(Shop, TappingAnOwnedGunPutsItIntoPlayStoresItAndHighlightsOnlyThatEntry) {
  Own({3});
  Frames(10);
  Open();
  audio.played.clear();
  Tap(GunEntry(3) + "/btn_bg");
  EXPECT_EQ(Player().GunType(), 3);
  EXPECT_EQ(store.getInt(game::PlayerInfoManager::KEY_GUN_TYPE), 3) << "the next start builds it";
  EXPECT_EQ(Highlighted(), std::vector<int>{3});
  EXPECT_EQ(audio.played, std::vector<std::string>{"Audio/coin"}) << "the change sound";
  Frames(10);
  ASSERT_EQ(gunObj->childCount(), 1u);
  EXPECT_EQ(gunObj->child(0)->name(), "Tow_Laser2_n");

  // From here the same tap goes to a locked gun. With the sounds cleared, an empty list shows that
  // the refusal is silent, and the ten frames give a wrong swap time to appear.
  audio.played.clear();
  Tap(GunEntry(5) + "/btn_bg");
  Frames(10);
  EXPECT_EQ(Player().GunType(), 3) << "a locked gun cannot be chosen";
  EXPECT_EQ(Highlighted(), std::vector<int>{3});
  EXPECT_EQ(gunObj->child(0)->name(), "Tow_Laser2_n");
  EXPECT_EQ(audio.played, std::vector<std::string>{});
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_F(Shop, TheGunAndTheTargetInPlayWearTheBadgeWhichFollowsTheChoiceNotTheHighlight) {
  Own({3});
  Player().GunType(1);
  // Exactly the price of target 2, which is bought further down.
  Player().Gold(10);
  Frames(10);
  Open();
  // Takes GunEntry or TargetEntry as its first argument, so one scan serves both pages, with 6
  // guns or 8 targets as the count.
  auto badged = [this](auto entry, int count) {
    std::vector<int> ids;
    for (int id = 1; id <= count; ++id)
      if (Shown(entry(id) + "/img_equipped")) ids.push_back(id);
    return ids;
  };
  EXPECT_EQ(badged(GunEntry, 6), std::vector<int>{1});
  EXPECT_EQ(Highlighted(), std::vector<int>{}) << "the badge is not the highlight";
  Tap(GunEntry(3) + "/btn_bg");
  Frames(1);
  EXPECT_EQ(badged(GunEntry, 6), std::vector<int>{3});

  Tap(kShop + "toggle_group/toggle_target");
  Frames(1);
  EXPECT_EQ(badged(TargetEntry, 8), std::vector<int>{1});
  Tap(TargetEntry(2) + "/btn_reward");
  Frames(1);
  EXPECT_EQ(badged(TargetEntry, 8), std::vector<int>{1}) << "bought is not yet in play";
  Tap(TargetEntry(2) + "/btn_bg");
  Frames(10);
  EXPECT_EQ(badged(TargetEntry, 8), std::vector<int>{2});
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

// Taps the same entry before and after the purchase, so that ownership is what makes the
// difference.
TEST_F(Shop, ABoughtTargetTappedGoesUpAtOnceAndBecomesThePlayersTarget) {
  Player().Gold(10);
  OpenTargets();
  Tap(TargetEntry(2) + "/btn_bg");
  Frames(10);
  EXPECT_EQ(target->childCount(), 0u) << "a locked target is not put up";
  Tap(TargetEntry(2) + "/btn_reward");
  // Buying plays a button sound of its own, which would otherwise stand in the list before the
  // change sound.
  audio.played.clear();
  Tap(TargetEntry(2) + "/btn_bg");
  Frames(10);
  ASSERT_EQ(target->childCount(), 1u);
  EXPECT_EQ(target->child(0)->name(), "target_2");
  EXPECT_EQ(Player().TargetType(), 2);
  EXPECT_EQ(store.getInt(game::PlayerInfoManager::KEY_TARGET_TYPE), 2);
  EXPECT_EQ(audio.played, std::vector<std::string>{"Audio/coin"});
}

// One press of the target page's unlock button, with the gold and the number of owned targets
// expected after it. The first case pays 90 of 100 and goes from one target to two.
struct TargetUnlock {
  const char* what;
  int gold;
  std::vector<int> owned;
  int goldAfter;
  std::size_t ownedAfter;
};

TEST_F(Shop, TheTargetPagesRandomUnlockBuysOneLockedTargetForItsPrice) {
  const TargetUnlock cases[] = {
      {"enough gold", 100, {1}, 10, 2},
      {"89 gold", 89, {1}, 89, 1},
      {"every target owned", 100, {1, 2, 3, 4, 5, 6, 7, 8}, 100, 8},
  };
  for (const TargetUnlock& c : cases) {
    // Each case needs a player of its own, or the target won in the first would still be owned in
    // the second. The store is emptied before the new player reads from it, and gold and targets
    // are set after that read so that it cannot overwrite them.
    game::PlayerInfoManager::ResetInstance();
    store.removeAll();
    store.setString(game::PlayerInfoManager::KEY_DATETIME, "2026:01:01");
    Player().ReadDataFromCache();
    for (int id : c.owned) Player().UnlockTarget(id);
    Player().Gold(c.gold);
    OpenTargets();
    Tap(kShop + "targetroot/btn_unlock");
    EXPECT_EQ(Player().Gold(), c.goldAfter) << c.what;
    ASSERT_EQ(Player().OwnedTargetList().size(), c.ownedAfter) << c.what;
    // In the first case this is the target just won. In the refused cases it is the last one owned
    // before, 1 or 8, whose entry must look unlocked anyway.
    const int won = Player().OwnedTargetList().back();
    EXPECT_FALSE(Shown(TargetEntry(won) + "/img_lock")) << c.what;
    EXPECT_FALSE(Shown(TargetEntry(won) + "/btn_reward")) << c.what;
    Tap(kShop + "btn_close");
  }
}

TEST_F(Shop, AVideoForGoldPays30WithTheGoldSoundOnEitherPageButNotOnceTheShopIsClosed) {
  for (const char* page : {"gunroot", "targetroot"}) {
    // Read anew for each page, since the 30 gold earned on the first is still there on the second.
    const int before = Player().Gold();
    // The page is a C string; wrapping it compares the text, where a plain == would compare
    // addresses.
    if (std::string(page) == "gunroot")
      Open();
    else
      OpenTargets();
    spy->events.clear();
    Tap(kShop + page + "/btn_watch");
    EXPECT_EQ(std::count(spy->methods.begin(), spy->methods.end(), "ShowRewardedVideo"), 1) << page;
    spy->methods.clear();
    EXPECT_EQ(spy->events, std::vector<std::string>{"Click_Get_Coin"}) << page;
    audio.played.clear();
    // Plays the platform's reply to the video request. The gold is expected on this reply, not on
    // the tap.
    VideoAnswer("onRewardedVideoCompleted");
    EXPECT_EQ(Player().Gold(), before + 30) << page;
    EXPECT_EQ(std::count(audio.played.begin(), audio.played.end(), "Audio/hits2"), 1) << page;
    Tap(kShop + "btn_close");
  }
  Frames(1);
  EXPECT_EQ(Find("UIRoot/Shop"), nullptr);
  // With no listener left for the completion notice, the late reply below finds nobody in the shop
  // to pay for it.
  EXPECT_EQ(
      game::NoticeDispatcher::GetInstance().ListenerCount(NoticeConfig::NOTICE_SHOP_VIDEO_COMPLETE),
      0u);
  EXPECT_EQ(game::NoticeDispatcher::GetInstance().ListenerCount(NoticeConfig::RANDOM_PICK_BOX), 0u);
  const int closed = Player().Gold();
  VideoAnswer("onRewardedVideoCompleted");
  EXPECT_EQ(Player().Gold(), closed) << "a video that completes after the shop closed pays nothing";
}

TEST_F(Shop, OpeningTheOpenShopAgainBindsNothingTwice) {
  Open();
  game::NoticeDispatcher& bus = game::NoticeDispatcher::GetInstance();
  // The number is taken after the first opening and compared with itself later, so the test does
  // not depend on how many listeners the shop has.
  const std::size_t listening = bus.ListenerCount(NoticeConfig::NOTICE_UNLOCK_GUN);
  UIManager::OnOpenUI(UIConfig::UI_SHOP);
  Frames(1);
  EXPECT_EQ(Find(kGuns)->childCount(), 6u);
  EXPECT_EQ(bus.ListenerCount(NoticeConfig::NOTICE_UNLOCK_GUN), listening);
  Player().Gold(30);
  Tap(kShop + "gunroot/btn_watch");
  VideoAnswer("onRewardedVideoCompleted");
  // Starting from 30, a handler bound twice would pay twice and end at 90.
  EXPECT_EQ(Player().Gold(), 60) << "one payment, not two";
}

}  // namespace
