/*
 * Carries the game from step to step: it answers notices from the bus, builds obstacle strategies
 * and moves the gun along the track. PrepareNextLevelAndStep builds the next step in advance and
 * must have run before GotoNextStep raises _step and starts the gun's travel. OnFixedUpdate
 * advances that travel until OnMoveComplete allows shooting again. Between the two the player's
 * step is one ahead of _step, and obstacleRoot follows the player's. A level that starts or
 * restarts goes through GotoLevelAndStep with reloading instead. Ended strategies stay in
 * strategyList until OnFrameUpdate removes them.
 */
#include "game/stage/StrategyManager.h"

#include "engine/scene/scene.h"
#include "engine/tween/tween.h"
#include "game/config/GameDataManager.h"
#include "game/core/DataManager.h"
#include "game/core/GameContext.h"
#include "game/core/Logger.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"
#include "game/core/SystemConfig.h"
#include "game/player/PlayerInfoManager.h"
#include "game/stage/ObjFactory.h"

namespace game {
namespace {

std::unique_ptr<StrategyManager>& instance() {
  // Made before the stage flow, the bus outlives it at exit: the flow leaves the bus as it goes.
  static const bool busFirst = (NoticeDispatcher::GetInstance(), true);
  // Held by pointer so that ResetInstance can drop the manager and the next GetInstance makes a
  // fresh one.
  static std::unique_ptr<StrategyManager> made;
  (void)busFirst;
  return made;
}

using Handler = void (StrategyManager::*)(int, const std::any&);
// Ties a notice to the member function that answers it; OnBegin turns each entry into one
// subscription.
struct Listening {
  int id;
  Handler handler;
};
// In registration order; notices with several listeners call them in this order.
const Listening kListeners[] = {
    {NoticeConfig::NOTICE_HIT_THE_OBSTACLE, &StrategyManager::OnHitObstacleNotice},
    {NoticeConfig::NOTICE_HIT_THE_TARGET, &StrategyManager::OnHitTargetNotice},
    {NoticeConfig::NOTICE_PAUSE_OBSTACLE, &StrategyManager::OnPauseObstacleNotice},
    {NoticeConfig::NOTICE_CHANGE_GUN, &StrategyManager::OnChangeGunNotice},
    {NoticeConfig::NOTICE_CHANGE_TARGET, &StrategyManager::OnChangeTargetNotice},
    {NoticeConfig::NOTICE_RESET_CURRENT_LEVEL, &StrategyManager::resetCurrentLevel},
    {NoticeConfig::NOTICE_GOTO_SUCCESS_PAGE, &StrategyManager::openSuccessPage},
    {NoticeConfig::NOTICE_ALL_DONE, &StrategyManager::openAllDonePage},
    {NoticeConfig::NOTICE_GOTO_GOLD_SUCCESS_PAGE, &StrategyManager::openGoldSuccessPage},
    {NoticeConfig::NOTICE_GOTO_NEXT_LEVEL, &StrategyManager::gotoNextLevel},
    {NoticeConfig::NOTICE_PREPARE_NEXT_LEVEL_AND_STEP, &StrategyManager::beforePrepare},
    {NoticeConfig::NOTICE_CLEAR_ALL_OBSTACLES, &StrategyManager::ClearAllObstacle},
    {NoticeConfig::NOTICE_LOAD_CONFIG_ASYNC_COMPLETE,
     &StrategyManager::OnNoticeLoadConfigAsyncComplete},
    {NoticeConfig::NOTICE_GOTO_GOLD_LEVEL_AND_STEP, &StrategyManager::GotoGoldLevelAndStep},
    {NoticeConfig::NOTICE_PREPARE_NEXT_GOLD_LEVEL_AND_STEP,
     &StrategyManager::PrepareNextGoldLevelAndStep},
    {NoticeConfig::NOTICE_FLY_GOLD, &StrategyManager::OnNoticeFlyGold},
};

void Notify(int id) {
  NoticeDispatcher::GetInstance().Notify(id);
}

void Place(engine::Object* root, glm::vec3 position) {
  if (root) root->setPosition(position);
}

/// Milliseconds of one physics step as the GameManager hands them on: multiplied in single
/// precision and truncated.
int PhysicsStepMilliseconds() {
  // A step of 0.02 s gives 20, while one of 1/60 s gives 16 since the fraction is cut off.
  // TravelEnd depends on getting the same whole number that OnFixedUpdate receives.
  const float step = GameContext::scene ? GameContext::scene->clock().fixedDeltaTime : 0.02f;
  return static_cast<int>(step * 1000.0f);
}

}  // namespace

// Creates the manager on first use but does not start it: no notice is heard until OnInit has run.
StrategyManager& StrategyManager::GetInstance() {
  if (!instance()) instance() = std::make_unique<StrategyManager>();
  return *instance();
}

void StrategyManager::ResetInstance() {
  instance().reset();
}

StrategyManager::StrategyManager() = default;

// Leaves the bus before the members are destroyed, so no notice can reach a half-destroyed
// manager.
StrategyManager::~StrategyManager() {
  StopListening();
}

// Finds the stage objects and takes over the player's level and step, but builds no obstacles;
// that waits for the notice that the configuration is loaded. A missing object is logged and left
// null, and later uses test for that.
void StrategyManager::OnInit() {
  _obstacleRootList.clear();
  engine::Scene* scene = GameContext::scene;
  auto find = [scene](const char* name) -> engine::Object* {
    engine::Object* found = scene ? scene->find(name) : nullptr;
    if (!found) Logger::LogError("the stage object '{}' is not in the scene", name);
    return found;
  };
  _gunRoot = find("Gun");
  if (_gunRoot) {
    _gunRoot->setPosition(_originalGunPos);
    _gunRoot->setPersistent(true);
  }
  gunObj = find("gunObj");
  _targetRoot = find("Target");
  if (_targetRoot) {
    _targetRoot->setPosition(_originalTargetPos);
    _targetRoot->setPersistent(true);
  }
  const PlayerInfoManager& player = PlayerInfoManager::GetInstance();
  _level = player.Level();
  _step = player.Step();
  OnBegin();
}

// Appends to _subscriptions without clearing it, so StopListening must come before a second call
// or each notice would be handled twice.
void StrategyManager::OnBegin() {
  NoticeDispatcher& bus = NoticeDispatcher::GetInstance();
  for (const Listening& l : kListeners)
    _subscriptions.push_back(bus.Subscribe(l.id, NoticeDataListener(this, l.handler)));
}

void StrategyManager::StopListening() {
  _subscriptions.clear();
}

// Steps count from 1 while the list counts from 0, so step 3 uses index 2 and lies two step
// distances beyond the original position. The result is null for a step below 1 or without a
// scene.
engine::Object* StrategyManager::GetObstacleRootByStep(int step) {
  if (step < 1) {
    Logger::LogError("there is no obstacle root for step {}", step);
    return nullptr;
  }
  engine::Scene* scene = GameContext::scene;
  if (!scene) return nullptr;
  const glm::vec3 position(_originalObstaclePos.x + _stepDistance * static_cast<float>(step - 1),
                           _originalObstaclePos.y, _originalObstaclePos.z);
  auto make = [&]() -> engine::Object& {
    engine::Object& root = scene->createObject(fmt::format("Obstacle{}", step));
    root.setPosition(position);
    return root;
  };
  while (_obstacleRootList.size() < static_cast<std::size_t>(step))
    _obstacleRootList.emplace_back(make());
  auto& root = _obstacleRootList[static_cast<std::size_t>(step - 1)];
  // Roots belong to the scene; one destroyed under the stage flow is made again.
  if (!root) root = make();
  return root.get();
}

engine::Object* StrategyManager::obstacleRoot() {
  // While CreateStrategy runs, the new strategy is not yet in strategyList, and a search there
  // could report the kind of an older one. _settingUp supplies the right kind, which decides
  // between the bonus step and the normal step.
  const LevelKind type = _settingUp ? _settingUp->functionType() : GetCurFunctionType();
  const PlayerInfoManager& player = PlayerInfoManager::GetInstance();
  return GetObstacleRootByStep(type == LevelKind::Bonus ? player.GoldStep() : player.Step());
}

StrategyBase* StrategyManager::GetCurWorkingStrategy() const {
  for (const auto& s : strategyList)
    if (s->IsWorking()) return s.get();
  return nullptr;
}

// With no strategy working, for example right after EndAll, the answer is Normal.
LevelKind StrategyManager::GetCurFunctionType() const {
  const StrategyBase* working = GetCurWorkingStrategy();
  return working ? working->functionType() : LevelKind::Normal;
}

std::unique_ptr<StrategyBase> StrategyManager::CreateStrategy(int pattern, LevelKind functionType,
                                                              int level, int step) {
  // The kind and _settingUp must both be set before OnInit, because building obstacles already
  // asks for obstacleRoot. The caller has to put the result into strategyList; until then it gets
  // no frame updates.
  std::unique_ptr<StrategyBase> strategy = ObjFactory::GetStrategy(pattern, *this);
  strategy->functionType(functionType);
  _settingUp = strategy.get();
  strategy->OnInit(level, step);
  _settingUp = nullptr;
  return strategy;
}

// Only marks the strategies as ended. They remain in the list, with their obstacles, until
// OnFrameUpdate has counted out their end time.
void StrategyManager::EndAll() {
  for (const auto& s : strategyList) s->OnEnd();
}

// Without a host the sequence is dropped after the error is logged, so nothing in it runs.
void StrategyManager::StartSequence(engine::Sequence sequence) {
  if (GameContext::sequenceHost)
    GameContext::sequenceHost->startSequence(std::move(sequence));
  else
    Logger::LogError("the stage flow has no host for its timed sequences");
}

void StrategyManager::OpenUI(StageScreen screen) {
  if (StageHooks::openScreen) StageHooks::openScreen(screen);
}

// With reloadData the step is built from scratch; without it the strategy must already have been
// built by PrepareNextLevelAndStep, and only the positions and the gun's travel are set. A step
// without configuration returns before the player or the strategies are touched.
void StrategyManager::GotoLevelAndStep(int level, int step, bool reloadData) {
  Notify(NoticeConfig::NOTICE_RESET_NEXT_FIRE_TIME);
  const StepData* stepData = GameDataManager::GetInstance().GetStepData(level, step);
  if (!stepData) {
    Logger::LogWarning("level {} step {} has no configuration", level, step);
    return;
  }
  if (reloadData) {
    PlayerInfoManager& player = PlayerInfoManager::GetInstance();
    // The player has to be moved first, because obstacleRoot picks the root by the player's step
    // while the strategy is being built.
    player.GotoNextLevelAndStep(level, step);
    EndAll();
    strategyList.push_back(
        CreateStrategy(stepData->obstacle_strategy, LevelKind::Normal, level, step));
    ResetTarget(player.TargetType(), false, false);
  }
  const glm::vec3 offset(static_cast<float>(step - 1) * _stepDistance, 0.0f, 0.0f);
  Place(obstacleRoot(), _originalObstaclePos + offset);
  Place(_targetRoot.get(), _originalTargetPos + offset);
  if (step == 1) {
    SystemConfig::canShoot = true;
    Place(_gunRoot.get(), _originalGunPos);
  } else {
    // Shooting stays off during the travel, and OnMoveComplete turns it on again.
    SystemConfig::canShoot = false;
    // A step built afresh (a saved game resumed) has no travel behind it: the gun sets out from
    // where a player who had played up to the step before stood, so it stops where they would.
    if (reloadData) Place(_gunRoot.get(), GunStandOnStep(step - 1, false));
    MoveToNextStep(*stepData, false);
  }
}

glm::vec3 StrategyManager::GunPlaceOfStep(int step, bool isGold) const {
  // A bonus step after the first is laid out one step further on than its number says (see
  // PrepareNextGoldLevelAndStep), and the gun travels there.
  const float steps = static_cast<float>(isGold ? step : step - 1);
  // The first step lies at the origin for both kinds. For step 3 the distance is two steps on a
  // normal level and three on a bonus level.
  if (step <= 1) return isGold ? _originalGoldGunPos : _originalGunPos;
  const glm::vec3 origin = isGold ? _originalGoldGunPos : _originalGunPos;
  return glm::vec3(origin.x + _stepDistance * steps, origin.y, origin.z);
}

glm::vec3 StrategyManager::TravelEnd(glm::vec3 from, glm::vec3 to) {
  // The same whole increments as OnFixedUpdate, so a worked-out stand is where play leaves it.
  const glm::vec3 speed = (to - from) / static_cast<float>(TRAVEL_MS);
  const int delta = PhysicsStepMilliseconds();
  // A step shorter than one millisecond would never reduce the remaining time, and the loop below
  // would not end.
  if (delta < 1) return from;
  for (int left = TRAVEL_MS - delta; left >= 1; left -= delta)
    from += speed * static_cast<float>(delta);
  return from;
}

// Replays the journeys one by one, because each starts from where the last one fell short. With 30
// increments per journey, a normal level leaves the gun at about 0.967 step distances on step 2
// and 1.966 on step 3, not at 1 and 2.
glm::vec3 StrategyManager::GunStandOnStep(int step, bool isGold) const {
  glm::vec3 at = GunPlaceOfStep(1, isGold);
  for (int next = 2; next <= step; ++next) at = TravelEnd(at, GunPlaceOfStep(next, isGold));
  return at;
}

void StrategyManager::MoveToNextStep(const StepData& nextStepData, bool isGold) {
  _moveTime = TRAVEL_MS;
  _isMovingGun = true;
  const glm::vec3 origin = isGold ? _originalGoldGunPos : _originalGunPos;
  _nextGunPosition = glm::vec3(origin.x + _stepDistance * static_cast<float>(nextStepData.step - 1),
                               origin.y, origin.z);
  const glm::vec3 from = _gunRoot ? _gunRoot->position() : _nextGunPosition;
  // Speed is in units per millisecond, to match the delta of OnFixedUpdate. It is measured from
  // where the gun really stands, so an earlier shortfall is made up here; without a gun it is
  // zero.
  _gunMoveSpeed = (_nextGunPosition - from) / static_cast<float>(TRAVEL_MS);
}

void StrategyManager::OnFixedUpdate(int, int delta) {
  if (!_isMovingGun || _moveTime < 1) return;
  // The time is taken off before the move, so the call that uses up the travel time completes the
  // journey without moving the gun.
  _moveTime -= delta;
  // The gun is not snapped to its destination: it stops where its last whole increment left it
  // (29 of 30 increments with 20 ms steps), and the next travel aims from there.
  if (_moveTime < 1)
    OnMoveComplete();
  else if (_gunRoot)
    _gunRoot->translate(_gunMoveSpeed * static_cast<float>(delta));
}

// Turns the target back to no rotation over 0.3 seconds. Shooting is allowed at once and does not
// wait for that turn.
void StrategyManager::OnMoveComplete() {
  _moveTime = 0;
  _isMovingGun = false;
  if (engine::Object* target = _targetRoot.get(); target && target->scene())
    engine::Tweens::of(*target->scene())
        .rotateLocalTo(*target, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), 0.3f);
  SystemConfig::canShoot = true;
}

void StrategyManager::OnFrameUpdate(int time, int delta) {
  // Walks backwards so that erasing an entry shifts only those already visited. The test compares
  // before it decrements, so the unsigned index still handles entry 0 and then stops.
  for (std::size_t i = strategyList.size(); i-- > 0;) {
    StrategyBase& strategy = *strategyList[i];
    if (!strategy.IsEnded()) {
      strategy.OnFrameUpdate(time, delta);
      continue;
    }
    strategy.endTime += delta;
    if (strategy.endTime >= StrategyBase::MAX_END_TIME) {
      // OnDestroy must come before the erase, which ends the strategy's life and leaves the
      // reference above invalid.
      strategy.OnDestroy();
      strategyList.erase(strategyList.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

// Clearing the list destroys the strategies at once, and a StrategyFactory takes its obstacles
// with it. EndAll, by contrast, lets them linger for their end time.
void StrategyManager::Reset(int level, int step) {
  strategyList.clear();
  GotoLevelAndStep(level, step, true);
}

void StrategyManager::GotoNextStep() {
  GameDataManager& data = GameDataManager::GetInstance();
  const LevelData* levelData = data.GetLevelData(_level);
  if (!levelData) {
    Logger::LogWarning("level {} has no configuration", _level);
    return;
  }
  if (_step < levelData->stepNum) {
    _step += 1;
    // No reload, because the next step's strategy has been built already; building it here again
    // would put a second set of obstacles on the stage.
    GotoLevelAndStep(_level, _step, false);
    return;
  }
  if (_level >= data.TotalLevel()) return;
  _step = levelData->stepNum;
  PlayerInfoManager& player = PlayerInfoManager::GetInstance();
  player.Step(levelData->stepNum);
  Notify(player.Level() == PlayerInfoManager::MAXLEVEL ? NoticeConfig::NOTICE_ALL_DONE
                                                       : NoticeConfig::NOTICE_GOTO_SUCCESS_PAGE);
}

engine::Sequence StrategyManager::PrepareNextLevelAndStep() {
  // The manager may be destroyed during a wait, so this handle is tested after each one before any
  // member is used.
  const engine::Handle<StrategyManager> self(this);
  co_await engine::waitSeconds(0.5f);
  if (!self) co_return;
  if (!EndStep()) co_return;
  GameDataManager& data = GameDataManager::GetInstance();
  if (const StepData* stepData = data.GetStepData(_level, _step + 1)) {
    // _step still names the step just finished, so it serves directly as the offset of the next:
    // from step 2, step 3 is placed two distances along.
    const glm::vec3 offset(static_cast<float>(_step) * _stepDistance, 0.0f, 0.0f);
    // EndStep has already moved the player on, so this is the root of the coming step and not the
    // one just played.
    Place(obstacleRoot(), _originalObstaclePos + offset);
    Place(_targetRoot.get(), _originalTargetPos + offset);
    if (_step == 0) {
      Place(_gunRoot.get(), _originalGunPos);
      SystemConfig::canShoot = true;
    } else {
      SystemConfig::canShoot = false;
    }
    EndAll();
    strategyList.push_back(
        CreateStrategy(stepData->obstacle_strategy, LevelKind::Normal, _level, _step + 1));
  }
  co_await engine::waitSeconds(1.0f);
  if (!self) co_return;
  ResetTarget(PlayerInfoManager::GetInstance().TargetType(), true, false);
}

bool StrategyManager::EndStep() {
  // The step's score, its near misses, the gold and the move to the next step are one commit.
  const auto commit = DataManager::Transaction();
  PlayerInfoManager& player = PlayerInfoManager::GetInstance();
  // Score, near misses and gold are saved before the checks below, so they count even on a level's
  // last step, where the result is false. True means that the player now stands on the next step.
  player.AddScore(player.BasicScore());
  player.SaveNearMiss();
  player.SaveGold();
  Notify(NoticeConfig::NOTICE_RESET_NEXT_FIRE_TIME);
  const LevelData* levelData = GameDataManager::GetInstance().GetLevelData(_level);
  if (!levelData) return false;
  if (_step >= levelData->stepNum) {
    Notify(NoticeConfig::NOTICE_SHOW_TOP_PROGRESS);
    return false;
  }
  player.GotoNextLevelAndStep(_level, _step + 1);
  return true;
}

void StrategyManager::OnNoticeLoadConfigAsyncComplete(int, const std::any&) {
  PlayerInfoManager& player = PlayerInfoManager::GetInstance();
  // Must run before the level and step are read, so that the flow starts from the values it leaves
  // in the player.
  player.MakePlayable();
  _level = player.Level();
  _step = player.Step();
  if (player.InBonusLevel()) {
    strategyList.clear();
    ResumeGoldLevel();
  } else {
    Reset(_level, _step);
  }
  ResetGun(player.GunType());
}

void StrategyManager::OnHitObstacleNotice(int, const std::any&) {
  Notify(NoticeConfig::NOTICE_PAUSE_OBSTACLE);
  Logger::LogFormat("_step======{}", _step);
  OpenUI(_step == 1 ? StageScreen::FirstFail : StageScreen::Fail);
}

// A tag of 1 marks a hit on a bonus level; other tags advance the normal steps.
void StrategyManager::OnHitTargetNotice(int tag, const std::any&) {
  if (tag == 1)
    GotoNextGoldStep();
  else
    GotoNextStep();
}

void StrategyManager::OnPauseObstacleNotice(int, const std::any&) {}

// Returns at once; the preparation itself runs in the timed sequence, starting with its
// half-second wait.
void StrategyManager::beforePrepare(int, const std::any&) {
  StartSequence(PrepareNextLevelAndStep());
}

void StrategyManager::resetCurrentLevel(int, const std::any&) {
  _step = 1;
  GotoLevelAndStep(_level, 1, true);
  // Sent last, so that listeners find the player already back on step 1.
  Notify(NoticeConfig::NOTICE_CHANGE_PLAYER_INFO);
}

void StrategyManager::gotoNextLevel(int, const std::any&) {
  // The coins of a bonus level just played, should any be unsaved, go with the next level.
  const auto commit = DataManager::Transaction();
  PlayerInfoManager::GetInstance().SaveGold();
  _level += 1;
  _step = 1;
  // Comes before GotoLevelAndStep, which moves the player on to the new level.
  PlayerInfoManager::GetInstance().calculateBestScore();
  GotoLevelAndStep(_level, 1, true);
}

void StrategyManager::openSuccessPage(int, const std::any&) {
  OpenUI(StageScreen::Success);
}

void StrategyManager::openAllDonePage(int, const std::any&) {
  OpenUI(StageScreen::AllDone);
}

void StrategyManager::ClearAllObstacle(int, const std::any&) {
  for (const auto& s : strategyList) {
    s->OnEnd();
    // Set to the limit so that the next OnFrameUpdate destroys the strategies without the usual
    // delay. They are not erased here, so strategyList keeps its entries while the notice is being
    // handled.
    s->endTime = StrategyBase::MAX_END_TIME;
  }
}

void StrategyManager::OnChangeGunNotice(int, const std::any&) {
  ResetGun(PlayerInfoManager::GetInstance().GunType());
}

void StrategyManager::OnChangeTargetNotice(int, const std::any&) {
  ResetTarget(PlayerInfoManager::GetInstance().TargetType(), false, false);
}

}  // namespace game
