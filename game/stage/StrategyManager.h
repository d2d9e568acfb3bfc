#pragma once
/// The stage flow: lays the current level and step out along the track, creates and retires
/// each step's obstacle strategy, moves the gun from one step to the next, puts up new targets
/// and gun models, runs the bonus (gold) levels, and answers the notices of hitting the target,
/// hitting an obstacle, restarting and succeeding.
///
/// The track runs toward −x, one step every 20 units. For step n of a normal level the gun root
/// stands at (62, 1, −5) + ((n − 1) × −20, 0, 0), the step's obstacle root at (45, 3, −5) + …
/// and the target root at (40, 3, −5) + …; the bonus track lies beside it at z = −59.5.
/// Times are whole milliseconds.

#include <glm/glm.hpp>

#include <any>
#include <functional>
#include <memory>
#include <vector>

#include "engine/scene/handle.h"
#include "engine/scene/object.h"
#include "engine/scene/subscription.h"
#include "engine/time/sequence.h"
#include "game/config/ConfigData.h"
#include "game/core/GameKinds.h"
#include "game/stage/StrategyBase.h"

namespace engine {
class Template;
}

namespace game {

/// The screens the stage flow opens when a step or level ends.
enum class StageScreen {
  /// A shot failed the first step of a level.
  FirstFail,
  /// A shot failed a later step.
  Fail,
  /// The last step of a normal level was cleared.
  Success,
  /// The last step of a bonus level was cleared.
  BonusComplete,
  /// The last level was cleared.
  AllDone,
};

/// Where the stage flow reaches the layers above it: the screens and the gun stand above the
/// stage, so the composition root (boot) sets these, as it sets `GunMilestones`. Unset, no screen
/// opens, a gun model is put up without its gun and a target's break moves nothing on.
struct StageHooks {
  /// Opens `screen` on the UI layer.
  static inline std::function<void(StageScreen screen)> openScreen;
  /// Makes `model`, the model of gun `gunType` just put under the gun holder, the working gun.
  static inline std::function<void(engine::Object& model, int gunType)> armGun;
  /// Makes breaking `target`, a target just put up, move the game on.
  static inline std::function<void(engine::Object& target)> wireTarget;
};

/// The process-wide stage flow. Tracked so that its timed sequences, which run on the GameManager,
/// can tell when it is gone.
class StrategyManager : public engine::Tracked {
 public:
  /// The singleton, created on first use.
  static StrategyManager& GetInstance();
  /// Drops the singleton, its strategies and its listeners (between tests).
  static void ResetInstance();

  StrategyManager();
  ~StrategyManager() override;
  StrategyManager(const StrategyManager&) = delete;
  StrategyManager& operator=(const StrategyManager&) = delete;

  /// Start-up: finds the stage objects "Gun", "gunObj" and "Target" in the game's scene, puts gun
  /// and target at their origins, takes level and step from the player record and registers the
  /// stage flow's listeners. Nothing is built until the configuration has loaded.
  void OnInit();
  /// Every frame: working strategies move their obstacles, ended ones count down MAX_END_TIME and
  /// are then destroyed. Whole milliseconds.
  void OnFrameUpdate(int time, int delta);
  /// Every physics step: the gun's travel to the next step. Whole milliseconds.
  void OnFixedUpdate(int time, int delta);

  /// The function type of the first working strategy; 0 when none works.
  LevelKind GetCurFunctionType() const;
  /// The first working strategy, or null.
  StrategyBase* GetCurWorkingStrategy() const;

  /// Lays step `step` of normal level `level` out; with `reloadData` it also moves the record
  /// there, replaces the strategies and puts up a new target. Step 1 puts the gun at its origin,
  /// a later step makes it travel there.
  void GotoLevelAndStep(int level, int step, bool reloadData = true);
  /// Moves on to the next step of the level, or ends the level.
  void GotoNextStep();
  /// Starts the gun's 600 ms travel to the gun position of `nextStepData`'s step.
  void MoveToNextStep(const StepData& nextStepData, bool isGold = false);
  /// Drops every strategy (and its obstacles) without ending it, then builds `level`, `step` with
  /// reloadData.
  void Reset(int level, int step);

  /// Lays step `step` of bonus level `level` out on the bonus track.
  void GotoGoldLevelAndStep(int level, int step, bool reloadData = true);
  /// Moves on to the prepared bonus step, or opens the bonus screen after the last; the record
  /// then goes on to the next level's step 1, so a game left on that screen starts there.
  void GotoNextGoldStep();
  /// Starts the record's bonus level again at its saved step, laid out as play left it; a bonus
  /// level whose last step was cleared goes on to the next level instead.
  void ResumeGoldLevel();

  /// Replaces the target under the target root: cleared now, the new one of `type` 0.02 s later
  /// (after its load when it is not the type put up last), laid down when `lieDown`, the coin
  /// target when `isGold`.
  void ResetTarget(int type, bool lieDown = false, bool isGold = false);
  /// Replaces the gun model under "gunObj" by the one of gun `type`, and the gun's sound.
  void ResetGun(int type);

  /// The obstacle root of the live step: of the player's GoldStep during a bonus step, else of
  /// the player's Step. A strategy being set up gets the root of its own kind of step.
  engine::Object* obstacleRoot();
  /// The root of step `step` (from 1), created on demand: roots created in one call are all named
  /// "Obstacle" + `step` and placed at that step.
  engine::Object* GetObstacleRootByStep(int step);
  engine::Object* gunRoot() const { return _gunRoot.get(); }
  engine::Object* targetRoot() const { return _targetRoot.get(); }

  /// The strategies, working and ending, in creation order.
  const std::vector<std::unique_ptr<StrategyBase>>& strategies() const { return strategyList; }
  int level() const { return _level; }
  int step() const { return _step; }
  int goldLevel() const { return _goldLevel; }
  int goldStep() const { return _goldStep; }
  bool isMovingGun() const { return _isMovingGun; }
  /// Where the current (or last) gun travel aims.
  glm::vec3 nextGunPosition() const { return _nextGunPosition; }

  /// Milliseconds of the gun's travel from one step to the next.
  static constexpr int TRAVEL_MS = 600;
  /// Where the gun stands on step `step` (a bonus level's played step when `isGold`) once a
  /// player has played there from step 1: each travel stops where its last whole physics-step
  /// increment leaves it, 1/30 of the way short with 20 ms steps, and the next one aims from
  /// there, so the shortfall does not add up.
  glm::vec3 GunStandOnStep(int step, bool isGold) const;

  // --- notice handlers (tag, data) ---
  /// NOTICE_LOAD_CONFIG_ASYNC_COMPLETE: builds the saved level and step and the player's gun.
  void OnNoticeLoadConfigAsyncComplete(int tag, const std::any& data);
  /// NOTICE_HIT_THE_OBSTACLE: pauses the obstacles and opens UI_FIRST_FAIL on step 1, else
  /// UI_FAIL.
  void OnHitObstacleNotice(int tag, const std::any& data);
  /// NOTICE_HIT_THE_TARGET: tag 1 goes on to the next bonus step, any other to the next step.
  void OnHitTargetNotice(int tag, const std::any& data);
  /// NOTICE_PAUSE_OBSTACLE: the strategies pause themselves; the stage flow only listens first.
  void OnPauseObstacleNotice(int tag, const std::any& data);
  /// NOTICE_PREPARE_NEXT_LEVEL_AND_STEP: after 0.5 s the score is added and the next step built;
  /// 1 s later a new target is laid down.
  void beforePrepare(int tag, const std::any& data);
  /// NOTICE_RESET_CURRENT_LEVEL: the level again from step 1.
  void resetCurrentLevel(int tag, const std::any& data);
  /// NOTICE_GOTO_NEXT_LEVEL: step 1 of the next level.
  void gotoNextLevel(int tag, const std::any& data);
  /// NOTICE_GOTO_SUCCESS_PAGE: opens UI_SUCCESS.
  void openSuccessPage(int tag, const std::any& data);
  /// NOTICE_ALL_DONE: opens UI_ALL_DONE.
  void openAllDonePage(int tag, const std::any& data);
  /// NOTICE_CLEAR_ALL_OBSTACLES: ends every strategy so that it goes in the next frame.
  void ClearAllObstacle(int tag, const std::any& data);
  /// NOTICE_CHANGE_GUN: the player's gun again.
  void OnChangeGunNotice(int tag, const std::any& data);
  /// NOTICE_CHANGE_TARGET: the player's target again.
  void OnChangeTargetNotice(int tag, const std::any& data);
  /// NOTICE_GOTO_GOLD_LEVEL_AND_STEP: ends every strategy and starts the player's bonus level.
  void GotoGoldLevelAndStep(int tag, const std::any& data);
  /// NOTICE_PREPARE_NEXT_GOLD_LEVEL_AND_STEP: builds the next bonus step at once.
  void PrepareNextGoldLevelAndStep(int tag, const std::any& data);
  /// NOTICE_GOTO_GOLD_SUCCESS_PAGE: opens UI_GOLD_SUCCESS.
  void openGoldSuccessPage(int tag, const std::any& data);
  /// NOTICE_FLY_GOLD: posts NOTICE_FLY_GOLD_IN_HUD with the target root's screen point (pixels)
  /// as a MoveGoldData; nothing without a main camera and a canvas.
  void OnNoticeFlyGold(int tag, const std::any& data);

 private:
  void OnBegin();
  void StopListening();
  void OnMoveComplete();
  /// Where a travel to step `step` aims.
  glm::vec3 GunPlaceOfStep(int step, bool isGold) const;
  /// Where a travel from `from` to `to` stops.
  static glm::vec3 TravelEnd(glm::vec3 from, glm::vec3 to);
  /// A new strategy of pattern `pattern`, initialised (its obstacles built) and working.
  std::unique_ptr<StrategyBase> CreateStrategy(int pattern, LevelKind functionType, int level,
                                               int step);
  void EndAll();
  void StartSequence(engine::Sequence sequence);
  void OpenUI(StageScreen screen);

  engine::Sequence PrepareNextLevelAndStep();
  /// Adds the cleared step's score and moves the record to the next step, as one commit; false
  /// when the level has no next step (or no configuration).
  bool EndStep();
  engine::Sequence clearTarget(int type, bool lieDown, bool isGold);
  engine::Sequence RealResetTarget(int type, bool lieDown, bool isGold);
  engine::Sequence continueTarget(int type, engine::Handle<engine::Object> target, bool lieDown,
                                  bool isGold);
  engine::Sequence RealResetGun(int type);

  std::vector<std::unique_ptr<StrategyBase>> strategyList;
  engine::Handle<engine::Object> _gunRoot;
  engine::Handle<engine::Object> gunObj;
  engine::Handle<engine::Object> _targetRoot;
  std::vector<engine::Handle<engine::Object>> _obstacleRootList;
  int _level = 0;
  int _step = 0;
  bool _isMovingGun = false;
  int _moveTime = 0;
  /// Displacement per millisecond of travel.
  glm::vec3 _gunMoveSpeed{0.0f};
  glm::vec3 _nextGunPosition{0.0f};
  const glm::vec3 _originalGunPos{62.0f, 1.0f, -5.0f};
  const glm::vec3 _originalObstaclePos{45.0f, 3.0f, -5.0f};
  const glm::vec3 _originalTargetPos{40.0f, 3.0f, -5.0f};
  const float _stepDistance = -20.0f;
  int lastType = -1;
  std::shared_ptr<const engine::Template> lastObj;
  const glm::vec3 _originalGoldGunPos{62.0f, 1.0f, -59.5f};
  const glm::vec3 _originalGoldObstaclePos{52.0f, 3.0f, -59.5f};
  const glm::vec3 _originalGoldTargetPos{47.0f, 3.0f, -59.5f};
  const float _goldStepDistance = -20.0f;
  int _goldLevel = 0;
  int _goldStep = 0;
  /// The strategy whose OnInit is building its obstacles, so that they go on its own track.
  const StrategyBase* _settingUp = nullptr;
  /// The stage flow's notices, heard from OnBegin on.
  std::vector<engine::Subscription> _subscriptions;
};

}  // namespace game
