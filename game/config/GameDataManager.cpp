/*
 * Loads five configuration documents into lookup tables and answers queries from them. OnInit
 * starts one LoadDocument sequence per document; each waits for its file, hands the text to
 * ReadDocument and, on success, counts itself through AddLoadConfigAsyncNum. When the count
 * reaches five and the playable check finds no fault, the completion notice goes out. Errors go
 * through Fail or that check, and the first one stays in _loadError. The getters return pointers
 * into the tables, so callers should query after the notice and must not keep a pointer across a
 * reload.
 */
#include "game/config/GameDataManager.h"

#include <nlohmann/json.hpp>

#include "engine/resources/resources.h"
#include "engine/scene/component.h"
#include "game/config/ConfigReading.h"
#include "game/config/KeyConfig.h"
#include "game/core/GameContext.h"
#include "game/core/Logger.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"

namespace game {
namespace {

// A function-local static is built on first use, so the manager can be reached at any point of
// start-up; the pointer lets ResetInstance destroy it early.
std::unique_ptr<GameDataManager>& instance() {
  static std::unique_ptr<GameDataManager> made;
  return made;
}

using config_reading::Float;
using config_reading::Has;
using config_reading::Int;
using config_reading::Text;

/// A broken rule of one element: the reading of the document stops there.
struct ElementFault {
  std::string reason;
};

}  // namespace

GameDataManager& GameDataManager::GetInstance() {
  if (!instance()) instance() = std::make_unique<GameDataManager>();
  return *instance();
}

// The next GetInstance builds an empty manager; references and record pointers taken before this
// call are dead.
void GameDataManager::ResetInstance() {
  instance().reset();
}

// The sequences may finish in any order, as each fills its own table. Their number has to match
// the 5 in AddLoadConfigAsyncNum.
void GameDataManager::OnInit(engine::Behaviour* behaviour) {
  if (!behaviour) return;
  behaviour->startSequence(LoadDocument(Document::Gun, "Config/gun"));
  behaviour->startSequence(LoadDocument(Document::Target, "Config/target"));
  behaviour->startSequence(LoadDocument(Document::Obstacle, "Config/obstacle"));
  behaviour->startSequence(LoadDocument(Document::Level, "Config/level"));
  behaviour->startSequence(LoadDocument(Document::GoldLevel, "Config/goldlevel"));
}

void GameDataManager::AddLoadConfigAsyncNum(int num) {
  _loadConfigNum += num;
  // A document that failed is not counted, so one bad file keeps the sum below five and the notice
  // is not sent.
  if (_loadConfigNum != 5) return;
  // Runs once all five tables are filled, so it may compare them with one another. An empty string
  // means no fault; other text is logged and holds back the notice.
  if (_playableCheck) {
    const std::string fault = _playableCheck();
    if (!fault.empty()) {
      if (_loadError.empty()) _loadError = fault;
      Logger::LogError(fault);
      return;
    }
  }
  NoticeDispatcher::GetInstance().Notify(NoticeConfig::NOTICE_LOAD_CONFIG_ASYNC_COMPLETE);
}

void GameDataManager::Fail(const std::string& path, const std::string& reason) {
  const std::string line = fmt::format("configuration '{}': {}", path, reason);
  if (_loadError.empty()) _loadError = line;
  Logger::LogError(line);
}

// `path` is taken by value because the coroutine outlives the caller's string: the copy lives in
// its frame until the wait ends.
engine::Sequence GameDataManager::LoadDocument(Document document, std::string path) {
  std::shared_ptr<engine::LoadRequest> request =
      GameContext::resources ? GameContext::resources->loadAsync<engine::TextAsset>(path) : nullptr;
  co_await engine::waitFor(request);
  if (!request || !request->isDone()) co_return;
  // Counts successes and failures alike, whereas LoadDocument raises _loadConfigNum only after a
  // good read.
  ++_loadsEnded;
  auto text = request->as<engine::TextAsset>();
  if (!text) {
    Fail(path, request->error().empty() ? "the file is missing or is not a text resource"
                                        : request->error());
    co_return;
  }
  if (ReadDocument(document, path, text->text)) AddLoadConfigAsyncNum(1);
}

bool GameDataManager::ReadDocument(Document document, const std::string& path,
                                   const std::string& text) {
  // The last argument turns parse exceptions off; bad text gives a discarded value instead.
  const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
  if (root.is_discarded()) {
    Fail(path, "not valid JSON");
    return false;
  }
  // The table is emptied only once the text has parsed: invalid JSON leaves the earlier records in
  // place, while a document that fails later has already lost them.
  switch (document) {
    case Document::Gun:
      gunlDict.clear();
      break;
    case Document::Target:
      targetDict.clear();
      break;
    case Document::Obstacle:
      obstacleBaseDataDict.clear();
      break;
    case Document::Level:
      levelDict.clear();
      break;
    case Document::GoldLevel:
      goldLevelDict.clear();
      break;
  }
  const auto data = root.is_object() ? root.find(KeyConfig::K_DATA) : root.end();
  if (!root.is_object() || data == root.end() || !data->is_array()) {
    Fail(path, "no \"data\" array at the top level");
    return false;
  }
  if (document == Document::Level) _levelNum = static_cast<int>(data->size());
  if (document == Document::GoldLevel) _goldLevelNum = static_cast<int>(data->size());

  // Presence is tested first because Text gives "" for a missing member, which would then be
  // reported as malformed.
  auto vectorText = [](const nlohmann::json& node, const char* key, auto&& set) {
    if (!Has(node, key)) throw ElementFault{fmt::format("\"{}\" is missing", key)};
    const std::string value = Text(node, key);
    if (!set(value))
      throw ElementFault{fmt::format("\"{}\" is not numbers joined by '_': \"{}\"", key, value)};
  };

  // Declared outside the try so the handlers can name the element, counted from 0.
  std::size_t index = 0;
  try {
    for (; index < data->size(); ++index) {
      const nlohmann::json& e = (*data)[index];
      if (!e.is_object()) throw ElementFault{"not a JSON object"};
      switch (document) {
        case Document::Gun: {
          GunData gun;
          gun.gunType = Int(e, KeyConfig::K_GUN_TYPE);
          gun.bulletType = Int(e, KeyConfig::K_BULLET_TYPE);
          gun.bulletSpeed = Float(e, KeyConfig::K_SPEED);
          gun.bulletLifetime = Float(e, KeyConfig::K_LIFETIME);
          gun.iconUrl = Text(e, KeyConfig::K_ICON_URL);
          // emplace keeps the first record and reports the second. A missing gunType reads as 0,
          // so two guns without one also clash. Records stored before the fault stay in the table.
          if (!gunlDict.emplace(gun.gunType, gun).second)
            throw ElementFault{fmt::format("gunType {} appears twice", gun.gunType)};
          break;
        }
        case Document::Target: {
          TargetData target;
          target.targetType = Int(e, KeyConfig::K_TARGET_TYPE);
          target.iconUrl = Text(e, KeyConfig::K_ICON_URL);
          target.path = Text(e, KeyConfig::K_PATH);
          vectorText(e, KeyConfig::K_POSITION,
                     [&](const std::string& s) { return target.SetPosition(s); });
          vectorText(e, KeyConfig::K_SCALE,
                     [&](const std::string& s) { return target.SetScale(s); });
          vectorText(e, KeyConfig::K_ROTATION,
                     [&](const std::string& s) { return target.SetRotation(s); });
          if (!targetDict.emplace(target.targetType, target).second)
            throw ElementFault{fmt::format("tar_type {} appears twice", target.targetType)};
          break;
        }
        case Document::Obstacle: {
          ObstacleBaseData obstacle;
          obstacle.type = Int(e, KeyConfig::K_TYPE);
          obstacle.path = Text(e, KeyConfig::K_PATH);
          vectorText(e, KeyConfig::K_POSITION,
                     [&](const std::string& s) { return obstacle.SetPosition(s); });
          vectorText(e, KeyConfig::K_SCALE,
                     [&](const std::string& s) { return obstacle.SetScale(s); });
          if (!obstacleBaseDataDict.emplace(obstacle.type, obstacle).second)
            throw ElementFault{fmt::format("type {} appears twice", obstacle.type)};
          break;
        }
        case Document::Level:
        case Document::GoldLevel: {
          auto& table = document == Document::Level ? levelDict : goldLevelDict;
          LevelData level;
          level.level = Int(e, KeyConfig::K_LEVEL);
          const auto steps = e.find(KeyConfig::K_DATA);
          // A level without a step array is accepted, with stepNum 0 and no steps.
          if (steps != e.end() && steps->is_array()) {
            level.stepNum = static_cast<int>(steps->size());
            for (const auto& s : *steps) {
              StepData step;
              step.step = Int(s, KeyConfig::K_STEP);
              step.obstacle_strategy = Int(s, KeyConfig::K_OBSTACLE_STRATEGY);
              // A step that is not an object becomes step 0 without obstacles, which GetStepData
              // never returns.
              const auto list = s.is_object() ? s.find(KeyConfig::K_OBSTACLE_LIST) : s.end();
              if (s.is_object() && list != s.end() && list->is_array()) {
                for (const auto& o : *list) {
                  ObstacleData obstacle;
                  obstacle.OnInit(o);
                  step.obstacleList.push_back(obstacle);
                }
              }
              level.stepList.push_back(std::move(step));
            }
          }
          // Tested before the emplace, since that call may move `level` away even when the key is
          // taken.
          if (table.count(level.level))
            throw ElementFault{fmt::format("level {} appears twice", level.level)};
          table.emplace(level.level, std::move(level));
          break;
        }
      }
    }
  } catch (const ElementFault& fault) {
    Fail(path, fmt::format("element {}: {}", index, fault.reason));
    return false;
  } catch (const config_reading::OutOfRange& fault) {
    // The exception comes from Int or Float at whatever depth, even inside an obstacle; the index
    // still names the top-level element.
    Fail(path, fmt::format("element {}: {}", index, fault.reason));
    return false;
  }
  // An empty array also ends here and counts as read.
  return true;
}

const GunData* GameDataManager::GetGunData(int gunType) const {
  auto it = gunlDict.find(gunType);
  return it == gunlDict.end() ? nullptr : &it->second;
}
const TargetData* GameDataManager::GetTargetData(int targetType) const {
  auto it = targetDict.find(targetType);
  return it == targetDict.end() ? nullptr : &it->second;
}
const ObstacleBaseData* GameDataManager::GetObstacleBaseData(int type) const {
  auto it = obstacleBaseDataDict.find(type);
  return it == obstacleBaseDataDict.end() ? nullptr : &it->second;
}
const LevelData* GameDataManager::GetLevelData(int level) const {
  // Refused before the lookup because a level whose number is missing is stored under 0.
  if (level <= 0) return nullptr;
  auto it = levelDict.find(level);
  return it == levelDict.end() ? nullptr : &it->second;
}
const StepData* GameDataManager::GetStepData(int level, int step) const {
  if (level <= 0 || step <= 0) return nullptr;
  const LevelData* data = GetLevelData(level);
  return data ? data->GetStepData(step) : nullptr;
}
const LevelData* GameDataManager::GetGoldLevelData(int level) const {
  if (level <= 0) return nullptr;
  auto it = goldLevelDict.find(level);
  return it == goldLevelDict.end() ? nullptr : &it->second;
}
const StepData* GameDataManager::GetGoldStepData(int level, int step) const {
  if (level <= 0 || step <= 0) return nullptr;
  const LevelData* data = GetGoldLevelData(level);
  return data ? data->GetStepData(step) : nullptr;
}

// The argument is not read here or in the three getters below: each cost is 90 and each reward 30.
int GameDataManager::GetGunCostForRandomUnlock(int) const {
  return 90;
}
int GameDataManager::GetWatchADRewardInUnlockGun(int) const {
  return 30;
}
int GameDataManager::GetTargetCostForRandomUnlock(int) const {
  return 90;
}
int GameDataManager::GetWatchADRewardInUnlockTarget(int) const {
  return 30;
}

}  // namespace game
