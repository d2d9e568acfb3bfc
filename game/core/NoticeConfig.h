#pragma once
/// The notice ids: the shared vocabulary of every part of the game.

#include <string_view>

namespace game {

struct BlastingPointData;
struct ItemAchievementData;
struct MoveGoldData;

struct NoticeConfig {
  /// tag: the shot kind (0 plain, 1 super); no data. Posted by the HUD's shoot tap and
  /// its super shot; heard by `Gun::OnShoot`, which fires.
  static constexpr int NOTICE_SHOOT = 1;
  /// tag: the working strategy's level kind (0 normal, 1 bonus); no data. Posted by
  /// `GameManager`'s `GotoNext` 1 s after the target broke; heard by
  /// `StrategyManager::OnHitTargetNotice`, which goes on to the next step.
  static constexpr int NOTICE_HIT_THE_TARGET = 2;
  /// no tag; data: the bullet's first `BlastingPointData` (none when it had none). Posted by
  /// `BulletMove` when a plain shot in a normal level struck an obstacle; heard by
  /// `StrategyManager::OnHitObstacleNotice`, which pauses the obstacles and opens a fail screen,
  /// and by an enabled `ShakeCamera`, which jolts.
  static constexpr int NOTICE_HIT_THE_OBSTACLE = 3;
  /// no tag, no data. Posted by `StrategyManager::OnHitObstacleNotice` and by `Gun::OnShoot` when
  /// the shot's ray meets anything; heard by every begun strategy
  /// (`StrategyBase::OnPauseObstacleNotice`) and by the stage flow, which does nothing with it.
  static constexpr int NOTICE_PAUSE_OBSTACLE = 4;
  /// no tag, no data. Posted by the fail screen's revive; heard by every begun strategy
  /// (`StrategyBase::OnResumeObstacleNotice`).
  static constexpr int NOTICE_RESUME_OBSTACLE = 5;
  /// no tag, no data. Posted by `GameManager::ChunkDetach`; heard by every live bullet
  /// (`BulletMove::DestroyBullet`), which resolves its hits and goes.
  static constexpr int NOTICE_DESTROY_BULLET = 6;
  /// no tag, no data. Posted by `PlayerInfoManager` when score, gold or level change with notice
  /// asked for, and by the stage flow's level restart; heard by the shown HUD, fail and result
  /// screens (`OnRefreshData`), which redraw.
  static constexpr int NOTICE_CHANGE_PLAYER_INFO = 7;
  /// no tag, no data. Posted by nothing in the game (scripts may); heard by
  /// `StrategyManager::OnChangeTargetNotice`, which puts up the player's target.
  static constexpr int NOTICE_CHANGE_TARGET = 8;
  /// no tag, no data. Posted by nothing in the game (scripts may); heard by
  /// `StrategyManager::OnChangeGunNotice`, which puts up the player's gun.
  static constexpr int NOTICE_CHANGE_GUN = 9;
  /// no tag, no data. Posted by the fail screen's skip and the first-fail screen's restart; heard
  /// by `StrategyManager::resetCurrentLevel`, which restarts the level at step 1.
  static constexpr int NOTICE_RESET_CURRENT_LEVEL = 10;
  /// no tag, no data. Posted by the success screen (no bonus level next) and the bonus-complete
  /// screen; heard by `StrategyManager::gotoNextLevel`.
  static constexpr int NOTICE_GOTO_NEXT_LEVEL = 11;
  /// no tag, no data. Posted by `StrategyManager::GotoNextStep` after a level's last step; heard by
  /// `StrategyManager::openSuccessPage`, which opens `UI_SUCCESS`.
  static constexpr int NOTICE_GOTO_SUCCESS_PAGE = 12;
  /// tag: the reward goal's id; data: its `ItemAchievementData`. Posted by `ItemAchievement` on a
  /// plain claim; heard by the shown achievements screen.
  static constexpr int NOTICE_ACHIEVEMENT_REWARD = 13;
  /// tag: the reward goal's id; data: its `ItemAchievementData`. Posted by `ItemAchievement` on a
  /// doubled claim; heard by the shown achievements screen.
  static constexpr int NOTICE_ACHIEVEMENT_REWARD2 = 14;
  /// no tag, no data. Posted by `PlayerInfoManager::UnlockGun` with notice asked for; heard by the
  /// shown shop (`UI_ShopPanel::OnUnlockGunNotice`).
  static constexpr int NOTICE_UNLOCK_GUN = 15;
  /// no tag, no data. Posted by `PlayerInfoManager::UnlockTarget` with notice asked for; heard by
  /// the shown shop (`UI_ShopPanel::OnUnlockTargetNotice`).
  static constexpr int NOTICE_UNLOCK_TARGET = 16;
  /// tag: the gun id of the entry to highlight; no data. Posted by the shop's random unlock for
  /// each entry it runs over; heard by every `ShopItem` (`showRandomPickBox`).
  static constexpr int RANDOM_PICK_BOX = 17;
  /// no tag, no data. Posted by a `ShopItem` when its highlight ends; heard by the shown shop
  /// (`UI_ShopPanel::randomPickNext`).
  static constexpr int RANDOM_PICK_BOX_NEXT = 18;
  /// tag: the chosen gun id; no data. Posted by a `ShopItem` tap on an owned gun; heard by the
  /// shown shop (`UI_ShopPanel::setSelectBox`).
  static constexpr int NOTICE_SET_SELECTBOX = 19;
  /// no tag, no data. Posted by `GameManager`'s `GotoNext` when the working strategy is a normal
  /// one; heard by `StrategyManager::beforePrepare`, which builds the next step.
  static constexpr int NOTICE_PREPARE_NEXT_LEVEL_AND_STEP = 20;
  /// no tag, no data. Posted by nothing in the game (scripts may); heard by an enabled
  /// `CameraFilter`, which takes its next colour.
  static constexpr int NOTICE_CHANGE_COLOR = 21;
  /// no tag, no data. Posted by `BulletMove` when a super shot in a normal level has resolved;
  /// heard by an enabled `ShakeCamera`.
  static constexpr int NOTICE_SHAKE_CAMERA = 22;
  /// no tag, no data. Posted by the fail, first-fail, success and bonus-complete screens just
  /// before they move the stage on; heard by `StrategyManager::ClearAllObstacle`, which ends every
  /// strategy.
  static constexpr int NOTICE_CLEAR_ALL_OBSTACLES = 23;
  /// no tag, no data. Posted by `GameDataManager` when the last configuration file has loaded;
  /// heard by `StrategyManager::OnNoticeLoadConfigAsyncComplete`, which builds the saved step and
  /// the gun.
  static constexpr int NOTICE_LOAD_CONFIG_ASYNC_COMPLETE = 24;
  /// no tag, no data. Posted by the success screen when a bonus level follows; heard by
  /// `StrategyManager::GotoGoldLevelAndStep`.
  static constexpr int NOTICE_GOTO_GOLD_LEVEL_AND_STEP = 25;
  /// no tag, no data. Posted by `GameManager`'s `GotoNext` when the working strategy is a bonus
  /// one; heard by `StrategyManager::PrepareNextGoldLevelAndStep`.
  static constexpr int NOTICE_PREPARE_NEXT_GOLD_LEVEL_AND_STEP = 26;
  /// no tag, no data. Posted by `StrategyManager::GotoNextGoldStep` after the last bonus step;
  /// heard by `StrategyManager::openGoldSuccessPage`, which opens `UI_GOLD_SUCCESS`.
  static constexpr int NOTICE_GOTO_GOLD_SUCCESS_PAGE = 27;
  /// no tag, no data. Posted by `PlayerInfoManager::AddGold` for every amount paid and by
  /// `BulletMove` when a bonus or super shot breaks gold; heard by
  /// `StrategyManager::OnNoticeFlyGold`, which posts NOTICE_FLY_GOLD_IN_HUD.
  static constexpr int NOTICE_FLY_GOLD = 28;
  /// no tag; data: a `MoveGoldData` whose `src` is the target root's screen point (pixels). Posted
  /// by `StrategyManager::OnNoticeFlyGold`; heard by the shown HUD (`UI_MainUIPanel::flyGold`),
  /// which flies a coin to the gold counter.
  static constexpr int NOTICE_FLY_GOLD_IN_HUD = 29;
  /// no tag, no data. Posted by `BulletMove`'s gold sound run, the shop's video reward and the
  /// achievements' claims; heard by the shown HUD, which plays the coin sound.
  static constexpr int NOTICE_PLAY_GOLD_SOUND = 30;
  /// no tag, no data. Posted by `BulletMove` with NOTICE_HIT_THE_OBSTACLE; heard by the shown HUD,
  /// which plays the miss sound.
  static constexpr int NOTICE_PLAY_NOHIT_SOUND = 31;
  /// no tag, no data. Posted by `BulletMove` when a plain shot struck the target or a fragment;
  /// heard by the shown HUD, which plays the hit sound.
  static constexpr int NOTICE_PLAY_HIT_SOUND = 32;
  /// no tag, no data. Posted by the success and all-done screens as they open; heard by the shown
  /// HUD, which plays the finish sound.
  static constexpr int NOTICE_PLAY_FINISH = 33;
  /// no tag, no data. Posted by the stage flow as it begins to build a step; heard by the shown
  /// HUD, which lets the next shot go at once.
  static constexpr int NOTICE_RESET_NEXT_FIRE_TIME = 34;
  /// no tag, no data. Posted by a `ShopItem` tap that puts an owned gun or target in play; heard by
  /// the shown HUD, which plays the change sound.
  static constexpr int NOTICE_PLAY_CHANGE_TG = 35;
  /// no tag, no data. Posted by the shop's buttons and `PlayerInfoManager` when the player cannot
  /// pay; heard by the shown HUD, which plays the button sound.
  static constexpr int NOTICE_PLAY_BUTTON = 36;
  /// no tag, no data. Posted by `SDKManager` when the shop's rewarded video completed; heard by the
  /// shown shop (`UI_ShopPanel::shopVideoReward`).
  static constexpr int NOTICE_SHOP_VIDEO_COMPLETE = 39;
  /// no tag, no data. Posted by `SDKManager` when the achievements' rewarded video completed; heard
  /// by every started `ItemAchievement`, the one that asked claims twice.
  static constexpr int NOTICE_ACHIEVE_VIDEO_COMPLETE = 40;
  /// no tag, no data. Posted by the stage flow after a level's last step and by the success
  /// screen's way to the bonus level; heard by the shown HUD, which redraws the level progress.
  static constexpr int NOTICE_SHOW_TOP_PROGRESS = 42;
  /// no tag, no data. Posted by `SDKManager` when an interstitial advert closed; heard by the shown
  /// HUD, which loads the next one.
  static constexpr int NOTICE_SHOW_INTERSTITAL_CLOSE = 43;
  /// no tag, no data. Posted by `SDKManager` when a rewarded video closed; heard by the shown HUD,
  /// which loads the next one.
  static constexpr int NOTICE_VIDEO_TO_RELOAD = 44;
  /// no tag, no data. Posted by `StrategyManager::GotoNextStep` after the last level's last step;
  /// heard by `StrategyManager::openAllDonePage`, which opens `UI_ALL_DONE`.
  static constexpr int NOTICE_ALL_DONE = 45;
  /// tag: 1 when a normal level follows, 0 when a bonus level does; no data. Posted by the success
  /// screen's button; heard by the shown HUD, which shows or hides its right-hand buttons.
  static constexpr int NOTICE_SHOW_RIGHTBUTTONS = 46;

  /// The constant's name of a notice id ("NOTICE_SHOOT"), or "" for an unknown id.
  static std::string_view NameOf(int id);
  /// The id of a constant's name, or 0 when no notice has that name.
  static int IdOf(std::string_view name);
};

/// The type of the data notice `Id` carries: `void` for a notice without data. Post and read a
/// notice's data through `NoticeDispatcher::Post<Id>` and `NoticeDispatcher::DataOf<Id>`, never
/// through the `std::any` directly.
template <int Id>
struct NoticeData {
  using type = void;
};
template <>
struct NoticeData<NoticeConfig::NOTICE_HIT_THE_OBSTACLE> {
  using type = BlastingPointData;
};
template <>
struct NoticeData<NoticeConfig::NOTICE_ACHIEVEMENT_REWARD> {
  using type = ItemAchievementData;
};
template <>
struct NoticeData<NoticeConfig::NOTICE_ACHIEVEMENT_REWARD2> {
  using type = ItemAchievementData;
};
template <>
struct NoticeData<NoticeConfig::NOTICE_FLY_GOLD_IN_HUD> {
  using type = MoveGoldData;
};
template <int Id>
using NoticeDataOf = typename NoticeData<Id>::type;

}  // namespace game
