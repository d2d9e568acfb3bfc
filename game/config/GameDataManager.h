#pragma once
/// The game's configuration: five JSON documents loaded side by side at start-up into lookup
/// tables, announced by NOTICE_LOAD_CONFIG_ASYNC_COMPLETE once all five are in.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/time/sequence.h"
#include "game/config/ConfigData.h"

namespace engine {
class Behaviour;
}

namespace game {

class GameDataManager {
 public:
  /// The singleton, created on first use.
  static GameDataManager& GetInstance();
  /// Drops the singleton and its tables (between tests).
  static void ResetInstance();

  /// Starts the five loads as timed sequences on `behaviour`; does nothing when given none.
  void OnInit(engine::Behaviour* behaviour);
  /// Counts finished documents; when the count becomes exactly 5, asks the playable check (if
  /// one is set) and posts the completion notice unless it found a fault.
  void AddLoadConfigAsyncNum(int num);
  /// What the content lacks to be played through, as one line naming the file ("" when
  /// nothing): asked once, when all five documents are in. A fault stops the start as a load
  /// failure does, and LoadError gives it.
  using PlayableCheck = std::function<std::string()>;
  void SetPlayableCheck(PlayableCheck check) { _playableCheck = std::move(check); }

  const GunData* GetGunData(int gunType) const;
  const TargetData* GetTargetData(int targetType) const;
  const ObstacleBaseData* GetObstacleBaseData(int type) const;
  const LevelData* GetLevelData(int level) const;
  const StepData* GetStepData(int level, int step) const;
  const LevelData* GetGoldLevelData(int level) const;
  const StepData* GetGoldStepData(int level, int step) const;

  /// Elements of the level document (0 until it has been read).
  int TotalLevel() const { return _levelNum; }
  /// The highest level number configured; 0 with none.
  int HighestLevel() const { return levelDict.empty() ? 0 : levelDict.rbegin()->first; }
  /// Elements of the bonus level document.
  int TotalGoldLevel() const { return _goldLevelNum; }
  /// Guns and targets configured; the shop lists ids 1 to these.
  int GunCount() const { return static_cast<int>(gunlDict.size()); }
  int TargetCount() const { return static_cast<int>(targetDict.size()); }

  /// Gold prices and rewards of the shop's random unlocks; they do not depend on the argument.
  int GetGunCostForRandomUnlock(int haveGunNum) const;
  int GetWatchADRewardInUnlockGun(int haveGunNum) const;
  int GetTargetCostForRandomUnlock(int haveGunNum) const;
  int GetWatchADRewardInUnlockTarget(int haveTargetNum) const;

  /// Documents read completely so far.
  int LoadedCount() const { return _loadConfigNum; }
  /// The first load failure met ("Config/level: element 4: ..."), or "" when none.
  const std::string& LoadError() const { return _loadError; }
  /// Whether all five loads have ended and one of them failed, or the content they gave cannot
  /// be played: the game cannot start.
  bool LoadsFailed() const { return _loadsEnded == 5 && !_loadError.empty(); }

  /// Reads one document's text into its table now; false (with the reason logged and kept in
  /// LoadError) when the document breaks a rule. What was added before the fault stays.
  enum class Document { Gun, Target, Obstacle, Level, GoldLevel };
  bool ReadDocument(Document document, const std::string& path, const std::string& text);

 private:
  engine::Sequence LoadDocument(Document document, std::string path);
  void Fail(const std::string& path, const std::string& reason);

  int _loadConfigNum = 0;
  // Loads ended either way; the completion notice counts only the good ones.
  int _loadsEnded = 0;
  std::map<int, ObstacleBaseData> obstacleBaseDataDict;
  std::map<int, GunData> gunlDict;
  std::map<int, TargetData> targetDict;
  int _goldLevelNum = 0;
  std::map<int, LevelData> goldLevelDict;
  int _levelNum = 0;
  std::map<int, LevelData> levelDict;
  std::string _loadError;
  PlayableCheck _playableCheck;
};

}  // namespace game
