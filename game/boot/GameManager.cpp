/*
 * Runs the game from one scene behaviour and holds the wiring between its layers. The first
 * instance to start claims the shared pointer and the sequence host, then Init loads the
 * configuration, the player record, the stage flow and the screens in that order. Each frame
 * passes the clock to the stage flow first and the screens second. A chunk breaking off the target
 * arrives as a named message and starts one timed move to the next step. The free functions fill
 * the hooks that lower layers call, register the component kind, and clear the shared state
 * between games.
 */
#include "game/boot/GameManager.h"
#include "game/core/GameKinds.h"

#include "engine/resources/template.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "game/boot/ContentCheck.h"
#include "game/camera/CameraComponents.h"
#include "game/config/GameDataManager.h"
#include "game/core/DataManager.h"
#include "game/core/GameContext.h"
#include "game/core/I18nManager.h"
#include "game/core/Logger.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"
#include "game/core/SystemConfig.h"
#include "game/core/TraceLines.h"
#include "game/platform/InfoCollect.h"
#include "game/platform/RemoteSwitch.h"
#include "game/platform/SDKManager.h"
#include "game/player/PlayerInfoManager.h"
#include "game/shooting/Gun.h"
#include "game/shooting/PromptManager.h"
#include "game/shooting/Shooting.h"
#include "game/stage/StrategyManager.h"
#include "game/ui/ConfigErrorScreen.h"
#include "game/ui/UIManager.h"

namespace game {
namespace {
// Returned by reference so that callers can assign the slot. The pointer doesn't own the object.
GameManager*& instance() {
  static GameManager* running = nullptr;
  return running;
}
}  // namespace

int ToWholeMilliseconds(float seconds) {
  return static_cast<int>(seconds * 1000.0f);
}

GameManager* GameManager::GetInstance() {
  return instance();
}
// Only the pointer is dropped, not the object; when that object is destroyed later, its onDestroy
// finds another value here and returns early.
void GameManager::ResetInstance() {
  instance() = nullptr;
}

// A second GameManager stops at the first line: it never runs Init, so its strategyManager stays
// empty.
void GameManager::onStart() {
  if (instance()) return;
  object().setPersistent(true);
  // The instance and the sequence host are set before Init, so whatever Init brings up already
  // finds both.
  instance() = this;
  GameContext::sequenceHost = this;
  Init();
}

// A duplicate that never claimed the slot leaves the running instance and its sequence host alone.
void GameManager::onDestroy() {
  if (instance() != this) return;
  instance() = nullptr;
  if (GameContext::sequenceHost == this) GameContext::sequenceHost = nullptr;
}

void GameManager::Init() {
  // Whatever the start-up writes (defaults, repairs, the play-day count) is one commit.
  const auto commit = DataManager::Transaction();
  I18nManager::OnInit("Config/lan_en");
  GameDataManager& data = GameDataManager::GetInstance();
  // Set before OnInit, because the check is asked when the configuration has loaded. Without
  // resources it returns "", which counts as playable.
  data.SetPlayableCheck([&data] {
    return GameContext::resources ? FindUnplayableContent(data, *GameContext::resources) : "";
  });
  data.OnInit(this);
  PlayerInfoManager::GetInstance().ReadDataFromCache();
  strategyManager = &StrategyManager::GetInstance();
  strategyManager->OnInit();
  UIManager::OnInit(std::make_unique<UIFactory>(), scene().find("Canvas"));
  UIManager::OnOpenUI(UIConfig::UI_MAINPANEL, 0, {}, UILayer::Map, 0);
  startSequence(send());
}

engine::Sequence GameManager::send() {
  return InfoCollect::SendStartEvents();
}

engine::Sequence GameManager::sendFirstGame() {
  return InfoCollect::SendFirstGame();
}

void GameManager::onUpdate(float) {
  const engine::Clock& clock = scene().clock();
  // Time and frame length are truncated separately, so summed deltaTime falls behind time: sixty
  // frames of 16.67 ms add up to 960, while time moves on by about 1000.
  time = ToWholeMilliseconds(static_cast<float>(clock.time));
  deltaTime = ToWholeMilliseconds(clock.deltaTime);
  if (strategyManager) strategyManager->OnFrameUpdate(time, deltaTime);
  UIManager::OnFrameUpdate(static_cast<float>(clock.time), clock.deltaTime);
  if (GameContext::store) _saveNotice.OnFrameUpdate(scene(), *GameContext::store);
  // Init doesn't look at the load's result; a failure surfaces here, in the first frame that sees
  // it.
  if (!_configErrorShown && GameDataManager::GetInstance().LoadsFailed()) {
    _configErrorShown = true;
    ShowConfigError(scene(), GameDataManager::GetInstance().LoadError());
  }
}

// Uses the physics clock and leaves the time and deltaTime members at the last frame's values.
void GameManager::onFixedUpdate(float step) {
  if (!strategyManager) return;
  strategyManager->OnFixedUpdate(ToWholeMilliseconds(static_cast<float>(scene().clock().fixedTime)),
                                 ToWholeMilliseconds(step));
}

// Returns false for a name it doesn't know. Of the three it takes, only ChunkDetach moves the game
// on; the other two just log.
bool GameManager::receiveMessage(std::string_view method, const std::any& argument) {
  if (method == "ChunkDetach") {
    ChunkDetach(argument);
    return true;
  }
  if (method == "FreeDetach") {
    FreeDetach();
    return true;
  }
  if (method == "OnEveryChunkDetach") {
    OnEveryChunkDetach();
    return true;
  }
  return false;
}

void GameManager::ChunkDetach(const std::any&) {
  if (_isGotoNext) return;
  // Raised before the notice goes out, so further chunks of the same target, even ones reported
  // during the notice, can't start a second move.
  _isGotoNext = true;
  NoticeDispatcher::GetInstance().Notify(NoticeConfig::NOTICE_DESTROY_BULLET);
  startSequence(GotoNext());
}

void GameManager::FreeDetach() {
  Logger::LogError("--- FreeDetach");
}
void GameManager::OnEveryChunkDetach() {
  Logger::LogError("--- OnEveryChunkDetach");
}

engine::Sequence GameManager::GotoNext() {
  // Read before the wait, so the later hit notice carries the kind of level that was struck even
  // if the stage flow has changed by then.
  const LevelKind type =
      strategyManager ? strategyManager->GetCurFunctionType() : LevelKind::Normal;
  NoticeDispatcher::GetInstance().Notify(type == LevelKind::Bonus
                                             ? NoticeConfig::NOTICE_PREPARE_NEXT_GOLD_LEVEL_AND_STEP
                                             : NoticeConfig::NOTICE_PREPARE_NEXT_LEVEL_AND_STEP);
  co_await engine::waitSeconds(1.0f);
  NoticeDispatcher::GetInstance().Notify(NoticeConfig::NOTICE_HIT_THE_TARGET, NumberOf(type));
  // Lowered only after the hit notice, so chunks breaking off during the one-second wait are
  // ignored.
  _isGotoNext = false;
}

namespace {
int ScreenOf(StageScreen screen) {
  switch (screen) {
    case StageScreen::FirstFail:
      return UIConfig::UI_FIRST_FAIL;
    case StageScreen::Fail:
      return UIConfig::UI_FAIL;
    case StageScreen::Success:
      return UIConfig::UI_SUCCESS;
    case StageScreen::BonusComplete:
      return UIConfig::UI_GOLD_SUCCESS;
    case StageScreen::AllDone:
      return UIConfig::UI_ALL_DONE;
  }
  // Reached only by a value outside the cases above, which then shows the fail screen.
  return UIConfig::UI_FAIL;
}
}  // namespace

// The hooks capture nothing and look their managers up at each call, so they remain usable after
// ResetSharedState has dropped the instances.
void ConnectGameLayers() {
  GunMilestones::checkSuccess = [](int level, int step) {
    InfoCollect::GetInstance().checkSuccess(level, step);
  };
  GunMilestones::checkFail = [](int level, int step) {
    InfoCollect::GetInstance().checkFail(level, step);
  };
  PlayerEvents::send = [](std::string_view event) { InfoCollect::GetInstance().clickSend(event); };
  PaymentPrompts::show = [](std::string_view text) { PromptManager::AddPrompt(text); };
  PaymentPrompts::nearMiss = [] { return PromptManager::nearAchieve(); };
  StageHooks::openScreen = [](StageScreen screen) {
    UIManager::OnOpenUI(ScreenOf(screen), 0, {}, UILayer::UI, 0);
  };
  StageHooks::armGun = [](engine::Object& model, int gunType) {
    Gun& gun = model.addComponent<Gun>();
    gun.OnInit();
    gun.SetGunType(gunType);
  };
  StageHooks::wireTarget = [](engine::Object& target) { SetChunkDetachCallback(target); };
}

void RegisterGameComponents() {
  RegisterCameraComponents();
  ConnectGameLayers();
  // The JSON is ignored: fields written for this component in a template have no effect.
  engine::component_kinds::add(
      "GameManager", [](engine::Object& object, const nlohmann::json&, const engine::ReadContext&) {
        object.addComponent<GameManager>();
        return true;
      });
}

// The order matters where one manager's going reaches another:
// - the screens first: they hold subscriptions to the notice bus and handles into the stage;
// - then the managers that subscribe to the bus or post on it while they go (the stage flow
//   drops its subscriptions in its destructor), so each ends its subscriptions on the bus it
//   made them with, and none brings a fresh bus to life that the reset would then leave behind;
// - the bus itself (its observer with it) after every subscriber;
// - plain settings, which nothing reads while going;
// - the engine services last, since a manager's destructor may still reach the store or scene.
void ResetSharedState() {
  UIManager::Reset();
  StrategyManager::ResetInstance();
  // Clears the pointer only. A GameManager still alive in a scene would go on updating the
  // managers being reset here, which is why the scene must be gone first.
  GameManager::ResetInstance();
  SDKManager::ResetInstance();
  InfoCollect::ResetInstance();
  PlayerInfoManager::ResetInstance();
  GameDataManager::ResetInstance();
  PromptManager::Reset();
  NoticeDispatcher::ResetInstance();

  trace_lines::SetWriter({});
  I18nManager::Reset();
  SystemConfig::Reset();
  Logger::IsLog = true;
  PlayerInfoManager::SetToday("");
  RemoteSwitch::endpoint = RemoteSwitch::BUILT_ENDPOINT;
  DataManager::ForgetMemoryRecord();
  GameContext::Reset();
}

}  // namespace game
