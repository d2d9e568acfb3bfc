/*
 * Holds what obstacle strategies share: a life-cycle state, a moving flag and the pause and resume
 * subscriptions. The notices flip only the flag, so a paused strategy still counts as working.
 */
#include "game/stage/StrategyBase.h"

#include "game/config/GameDataManager.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"

namespace game {

StrategyBase::StrategyBase(StrategyManager& manager) : _manager(manager) {}

StrategyBase::~StrategyBase() {
  StopListening();
}

void StrategyBase::OnPauseObstacleNotice(int, const std::any&) {
  _isMoving = false;
}

void StrategyBase::OnResumeObstacleNotice(int, const std::any&) {
  _isMoving = true;
}

void StrategyBase::OnInit(int level, int step) {
  _state = STATE_DEFAULT;
  GameDataManager& data = GameDataManager::GetInstance();
  // The table is chosen once, here; changing the function type afterwards does not reload the
  // step. Only a pointer is kept, so the step data must outlive its use.
  _stepData = _functionType == LevelKind::Bonus ? data.GetGoldStepData(level, step)
                                                : data.GetStepData(level, step);
  endTime = 0;
}

void StrategyBase::OnBegin() {
  _isMoving = true;
  _state = STATE_WORKING;
  NoticeDispatcher& bus = NoticeDispatcher::GetInstance();
  _subscriptions.push_back(
      bus.Subscribe(NoticeConfig::NOTICE_PAUSE_OBSTACLE,
                    NoticeDataListener(this, &StrategyBase::OnPauseObstacleNotice)));
  _subscriptions.push_back(
      bus.Subscribe(NoticeConfig::NOTICE_RESUME_OBSTACLE,
                    NoticeDataListener(this, &StrategyBase::OnResumeObstacleNotice)));
}

void StrategyBase::OnEnd() {
  _isMoving = false;
  _state = STATE_ENDED;
  StopListening();
}

void StrategyBase::StopListening() {
  // Dropping the subscription objects is what ends the listening. Clearing an empty list does
  // nothing, so the destructor may follow OnEnd.
  _subscriptions.clear();
}

const std::vector<engine::Handle<engine::Object>>* StrategyBase::getAllObstacles() {
  return nullptr;
}

// The base moves nothing itself; overrides do the per-frame work.
void StrategyBase::OnFrameUpdate(int, int) {}

}  // namespace game
