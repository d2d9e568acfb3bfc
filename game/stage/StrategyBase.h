#pragma once
/// The life of a step's obstacle strategy: created, initialised, working (moving, listening to
/// pause and resume), ended (standing still for up to MAX_END_TIME before the stage flow destroys
/// it), destroyed. The stage flow owns its strategies; ObjFactory makes them.

#include <any>
#include <vector>

#include "engine/scene/handle.h"
#include "engine/scene/object.h"
#include "engine/scene/subscription.h"
#include "game/config/ConfigData.h"
#include "game/core/GameKinds.h"

namespace game {

class StrategyManager;

class StrategyBase {
 public:
  /// Created or initialised, not begun.
  static constexpr int STATE_DEFAULT = 0;
  /// Begun: moving, listening to pause and resume, the step's live strategy.
  static constexpr int STATE_WORKING = 1;
  /// Ended: standing still until the stage flow destroys it.
  static constexpr int STATE_ENDED = 2;
  /// Milliseconds an ended strategy stays before it is destroyed.
  static constexpr int MAX_END_TIME = 300;

  explicit StrategyBase(StrategyManager& manager);
  /// Leaves the pause and resume notices if it still listens.
  virtual ~StrategyBase();
  StrategyBase(const StrategyBase&) = delete;
  StrategyBase& operator=(const StrategyBase&) = delete;

  /// NOTICE_PAUSE_OBSTACLE: the obstacles stop.
  virtual void OnPauseObstacleNotice(int tag, const std::any& data);
  /// NOTICE_RESUME_OBSTACLE: the obstacles move on from where they stopped.
  virtual void OnResumeObstacleNotice(int tag, const std::any& data);
  /// Back to the default state with the step's configuration, from the gold table when
  /// functionType is LevelKind::Bonus; set functionType first.
  virtual void OnInit(int level, int step);
  /// Starts moving and listening to pause and resume.
  virtual void OnBegin();
  /// Stops moving and listening; a repeated call changes nothing more.
  virtual void OnEnd();
  virtual bool IsWorking() const { return _state == STATE_WORKING; }
  virtual bool IsEnded() const { return _state == STATE_ENDED; }
  /// The live obstacle objects, for the near-miss check; null when the strategy has none.
  virtual const std::vector<engine::Handle<engine::Object>>* getAllObstacles();
  /// One frame; `time` and `delta` in whole milliseconds.
  virtual void OnFrameUpdate(int time, int delta);
  /// Removes what the strategy put into the scene.
  virtual void OnDestroy() {}

  LevelKind functionType() const { return _functionType; }
  void functionType(LevelKind type) { _functionType = type; }
  int state() const { return _state; }
  /// Whether the obstacles move (false before OnBegin, after OnEnd and while paused).
  bool isMoving() const { return _isMoving; }
  /// The step's configuration, or null when the step has none.
  const StepData* stepData() const { return _stepData; }

  /// Milliseconds since the strategy ended; advanced by the stage flow.
  int endTime = 0;

 protected:
  int _state = STATE_DEFAULT;
  bool _isMoving = false;
  LevelKind _functionType = LevelKind::Normal;
  const StepData* _stepData = nullptr;
  StrategyManager& _manager;
  std::vector<engine::Handle<engine::Object>> obstaclesInActive;

 private:
  void StopListening();
  /// The pause and resume notices, heard from OnBegin to OnEnd.
  std::vector<engine::Subscription> _subscriptions;
};

}  // namespace game
