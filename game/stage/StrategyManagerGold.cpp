// The bonus (gold) side of the stage flow: a short run of coin steps on the track beside the
// normal one, and the flying coin of every gain of gold.

#include <algorithm>
#include <optional>

#include "engine/render/camera.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "game/config/GameDataManager.h"
#include "game/core/DataManager.h"
#include "game/core/GameContext.h"
#include "game/core/Logger.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"
#include "game/player/PlayerInfoManager.h"
#include "game/stage/MoveObject.h"
#include "game/stage/StrategyManager.h"

namespace game {
namespace {

void Place(engine::Object* root, glm::vec3 position) {
  if (root) root->setPosition(position);
}

/// The screen's size in pixels as the canvas "Canvas", where the coins fly, has it; none without
/// a canvas.
std::optional<glm::vec2> ScreenSize(const engine::Scene& scene) {
  const engine::Object* object = scene.find("Canvas");
  const auto* canvas = object ? object->getComponent<engine::ui::Canvas>() : nullptr;
  if (!canvas) return std::nullopt;
  return canvas->screenSize();
}

}  // namespace

void StrategyManager::GotoGoldLevelAndStep(int, const std::any&) {
  const PlayerInfoManager& player = PlayerInfoManager::GetInstance();
  _goldLevel = player.GoldLevel();
  _goldStep = player.GoldStep();
  ClearAllObstacle(0, {});
  GotoGoldLevelAndStep(_goldLevel, _goldStep, true);
}

void StrategyManager::GotoGoldLevelAndStep(int level, int step, bool reloadData) {
  NoticeDispatcher::GetInstance().Notify(NoticeConfig::NOTICE_RESET_NEXT_FIRE_TIME);
  const StepData* stepData = GameDataManager::GetInstance().GetGoldStepData(level, step);
  if (!stepData) {
    Logger::LogWarning("bonus level {} step {} has no configuration", level, step);
    return;
  }
  if (reloadData) {
    PlayerInfoManager::GetInstance().GotoNextGoldLevelAndStep(level, step);
    ResetTarget(0, false, true);
    EndAll();
    strategyList.push_back(
        CreateStrategy(stepData->obstacle_strategy, LevelKind::Bonus, level, step));
  }
  const glm::vec3 offset(static_cast<float>(step - 1) * _stepDistance, 0.0f, 0.0f);
  Place(obstacleRoot(), _originalGoldObstaclePos + offset);
  Place(_targetRoot.get(), _originalGoldTargetPos + offset);
  if (step == 1)
    Place(_gunRoot.get(), _originalGoldGunPos);
  else
    MoveToNextStep(*stepData, true);
  _goldLevel = level;
  _goldStep = step;
}

void StrategyManager::PrepareNextGoldLevelAndStep(int, const std::any&) {
  NoticeDispatcher::GetInstance().Notify(NoticeConfig::NOTICE_RESET_NEXT_FIRE_TIME);
  PlayerInfoManager& player = PlayerInfoManager::GetInstance();
  _goldLevel = player.GoldLevel();
  _goldStep = player.GoldStep();
  const int a = _goldStep;
  GameDataManager& data = GameDataManager::GetInstance();
  const LevelData* levelData = data.GetGoldLevelData(_goldLevel);
  // The coins of the shot that cleared the step are saved with the next step, as one commit.
  const auto commit = DataManager::Transaction();
  player.SaveGold();
  if (!levelData || a >= levelData->stepNum) return;
  player.GotoNextGoldLevelAndStep(_goldLevel, a + 1);
  _goldLevel = player.GoldLevel();
  _goldStep = player.GoldStep();
  ResetTarget(0, false, true);
  const StepData* stepData = data.GetGoldStepData(_goldLevel, a + 1);
  if (!stepData) return;
  // The offset is the new step number itself, not the number minus one: the gun's later travel
  // aims at the same place (see GotoNextGoldStep).
  const glm::vec3 offset(static_cast<float>(_goldStep) * _goldStepDistance, 0.0f, 0.0f);
  Place(obstacleRoot(), _originalGoldObstaclePos + offset);
  Place(_targetRoot.get(), _originalGoldTargetPos + offset);
  if (a == 0) Place(_gunRoot.get(), _originalGoldGunPos);
  std::unique_ptr<StrategyBase> next =
      CreateStrategy(stepData->obstacle_strategy, LevelKind::Bonus, _goldLevel, a + 1);
  EndAll();
  strategyList.push_back(std::move(next));
}

void StrategyManager::GotoNextGoldStep() {
  GameDataManager& data = GameDataManager::GetInstance();
  const LevelData* levelData = data.GetGoldLevelData(_goldLevel);
  if (!levelData) {
    Logger::LogWarning("bonus level {} has no configuration", _goldLevel);
    return;
  }
  if (_goldStep < levelData->stepNum) {
    _goldStep += 1;
    GotoGoldLevelAndStep(_goldLevel, _goldStep, false);
    return;
  }
  if (_goldLevel < data.TotalLevel()) {
    // Nothing of the bonus level is left to play: a game that stops on the bonus screen goes on
    // with the next level, not with this bonus level again.
    const auto commit = DataManager::Transaction();
    PlayerInfoManager& player = PlayerInfoManager::GetInstance();
    player.SaveGold();
    player.GotoNextLevelAndStep(_level + 1, 1, {.notify = false});
    NoticeDispatcher::GetInstance().Notify(NoticeConfig::NOTICE_GOTO_GOLD_SUCCESS_PAGE);
  }
}

void StrategyManager::ResumeGoldLevel() {
  PlayerInfoManager& player = PlayerInfoManager::GetInstance();
  const GameDataManager& data = GameDataManager::GetInstance();
  const int level = player.GoldLevel();
  const int step = player.GoldStep();
  const LevelData* levelData = data.GetGoldLevelData(level);
  // A bonus level of N steps plays steps 1 to N - 1 (one step when N is 1).
  const int played = levelData ? std::max(1, levelData->stepNum - 1) : 0;
  const StepData* stepData = data.GetGoldStepData(level, step);
  if (step > played || !stepData) {
    Logger::LogFormat("bonus level {} was left at step {}, with nothing more to play there", level,
                      step);
    player.runGoldLevel = false;
    gotoNextLevel(0, {});
    return;
  }
  Logger::LogFormat("bonus level {} goes on at its step {}", level, step);
  player.runGoldLevel = true;
  player.goldOneStage(0);
  NoticeDispatcher& bus = NoticeDispatcher::GetInstance();
  if (step == 1) {
    GotoGoldLevelAndStep(level, 1, true);
  } else {
    // As the step's preparation left it: its coins and the coin target one step further on
    // than its number, and the gun on its way there from where it stood on the step before.
    ResetTarget(0, false, true);
    strategyList.push_back(
        CreateStrategy(stepData->obstacle_strategy, LevelKind::Bonus, level, step));
    Place(_gunRoot.get(), GunStandOnStep(step - 1, true));
    GotoGoldLevelAndStep(level, step + 1, false);
    bus.Notify(NoticeConfig::NOTICE_CHANGE_PLAYER_INFO);
  }
  // The HUD shows the level before the bonus level as cleared, as on the way in.
  bus.Notify(NoticeConfig::NOTICE_SHOW_TOP_PROGRESS);
}

void StrategyManager::openGoldSuccessPage(int, const std::any&) {
  OpenUI(StageScreen::BonusComplete);
}

void StrategyManager::OnNoticeFlyGold(int, const std::any&) {
  engine::Scene* scene = GameContext::scene;
  engine::Camera* camera = scene ? engine::Camera::main(*scene) : nullptr;
  engine::Object* root = _targetRoot.get();
  if (!camera || !root) return;
  const std::optional<glm::vec2> screen = ScreenSize(*scene);
  if (!screen) return;
  MoveGoldData fly;
  fly.src = camera->worldToScreenPoint(root->position(), static_cast<int>(screen->x),
                                       static_cast<int>(screen->y));
  NoticeDispatcher::GetInstance().Post<NoticeConfig::NOTICE_FLY_GOLD_IN_HUD>(0, fly);
}

}  // namespace game
