#pragma once
/// Everything the game remembers about the player, read once at start-up from the persistent
/// store and written back as it changes; and the rules of score, gold, owning, claiming, play
/// days and level progress. Each operation that writes several keys writes them as one commit
/// (DataManager::Transaction), and joins the commit of a caller's open scope. Gold, score and
/// their totals stop at the 32-bit limits instead of wrapping; a count stored below 0 reads as 0.

#include <functional>
#include <glm/glm.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/time/sequence.h"

namespace game {

/// Where the player record reports its analytics events (a new player's first start); the
/// analytics side sets it, as it sets `GunMilestones`. Unset, nothing is reported.
struct PlayerEvents {
  static inline std::function<void(std::string_view event)> send;
};

/// Where a payment shows its floating "+N" and learns whether a near miss doubles it; the tips
/// stand above the player record (they are the shooting screen's), so the composition root sets
/// these, as it sets `PlayerEvents`. Unset, nothing is shown and no score is doubled.
struct PaymentPrompts {
  /// Shows `text` ("+12", "-90") as the floating tip; a near miss adds its line and is spent.
  static inline std::function<void(std::string_view text)> show;
  /// Whether a near miss is pending, which doubles the next score.
  static inline std::function<bool()> nearMiss;
};

/// How a change to the player record is made known: `notify` tells the screens (the change's
/// notice), `save` writes it to the store at once (false: it is saved with the step it belongs
/// to), `prompt` shows its floating "+N" (a score only).
struct RecordChange {
  bool notify = true;
  bool save = true;
  bool prompt = true;
};

class PlayerInfoManager {
 public:
  static constexpr const char* KEY_GOLD = "gold";
  static constexpr const char* KEY_SCORE = "score";
  static constexpr const char* KEY_LEVEL = "level";
  static constexpr const char* KEY_STEP = "step";
  static constexpr const char* KEY_GUN_TYPE = "gunType";
  static constexpr const char* KEY_TARGET_TYPE = "targetType";
  static constexpr const char* KEY_OWNED_GUN_LIST = "owned_gun_list";
  static constexpr const char* KEY_OWNED_TARGET_LIST = "owned_target_list";
  static constexpr const char* KEY_ACCUMULATE_GOLD = "accumulateGold";
  static constexpr const char* KEY_PLAY_DAYS = "playdays";
  static constexpr const char* KEY_DATETIME = "date";
  static constexpr const char* KEY_NEARMISS = "nearmiss";
  static constexpr const char* KEY_CLAIMED = "claim";
  static constexpr const char* KEY_GOLDLEVEL = "goldlevel";
  static constexpr const char* KEY_GOLDSTEP = "goldstep";
  static constexpr const char* KEY_FIRST_TIME_GAME = "firstGame";
  /// The level whose completion opens the all-done screen.
  static constexpr int MAXLEVEL = 50;
  /// A bonus level follows every run of this many levels.
  static constexpr int LEVELS_PER_BONUS = 5;

  /// The singleton, created on first use.
  static PlayerInfoManager& GetInstance();
  /// Drops the singleton (between tests).
  static void ResetInstance();

  // --- record ---
  int Gold() const { return _gold; }
  void Gold(int value) { _gold = value; }
  int Score() const { return _score; }
  void Score(int value) { _score = value; }
  int Level() const { return _level; }
  void Level(int value) { _level = value; }
  int Step() const { return _step; }
  void Step(int value) { _step = value; }
  int GunType() const { return _gunTytpe; }
  /// Also writes "gunType".
  void GunType(int value);
  int TargetType() const { return _targetType; }
  /// Also writes "targetType".
  void TargetType(int value);
  int GoldLevel() const { return _goldLevel; }
  void GoldLevel(int value) { _goldLevel = value; }
  int GoldStep() const { return _goldStep; }
  void GoldStep(int value) { _goldStep = value; }
  int AccumulateScore() const { return _accumulateScore; }
  void AccumulateScore(int value) { _accumulateScore = value; }
  int PlayDays() const { return _playDays; }
  void PlayDays(int value) { _playDays = value; }
  int NearMiss() const { return _nearMiss; }
  int BasicScore() const { return _basicScore; }
  int BestScore() const { return _bestScore; }
  /// The colour of every obstacle and obstacle fragment (r, g, b, a in 0..1).
  glm::vec4 ObsColor() const { return _color; }
  int goldOneStage() const { return _goldAchieveOneStage; }
  void goldOneStage(int value) { _goldAchieveOneStage = value; }
  bool Sound() const { return soundOn; }
  void Sound(bool on) { soundOn = on; }
  bool Vibration() const { return vibrationOn; }
  void Vibration(bool on) { vibrationOn = on; }
  const std::vector<int>& OwnedGunList() const { return _ownedGunList; }
  const std::vector<int>& OwnedTargetList() const { return _ownedTargetList; }
  const std::vector<int>& ClaimedList() const { return claimedID; }
  /// The last level played: MAXLEVEL, or the number of levels when there are fewer. Levels
  /// after it may be configured but are never reached, as clearing it opens the all-done screen.
  static int LastLevel();
  /// The level to come: Level + 1 while below the last level, else the last level (at the last
  /// level the HUD's next number stays on it).
  int NextLevel() const;

  /// Process-only state read by the screens and the shooting code.
  /// The remote switch's text, "" until a fetch brought one.
  std::string getText;
  /// Whether the remote switch lets the gun fire: its text is "" or holds the digit 1.
  bool textVersion() const;
  bool runGoldLevel = false;
  int popY = 0;

  // --- reading and saving ---
  void ReadDataFromCache();
  void OnInit() { ReadDataFromCache(); }
  void SaveDataToCache();
  void OnClear();
  void ClearAllCache();
  void OnDestroy() {}
  bool firstTimeGame() const { return _firstTimeGame == 0; }
  void saveFirstTimeGame();

  // --- start-up ---
  /// Makes the record playable against the configuration just loaded; called once, when the
  /// configuration is in. Each fix is logged and goes through the record's own setters:
  ///   - a level the game does not play (none configured, or past the last one it plays) →
  ///     the last level it plays, step 1;
  ///   - a step the level does not have → step 1 of that level;
  ///   - a bonus level number below 0, past the bonus levels configured, or one after which a
  ///     bonus level still ahead is not configured → the number of bonus levels the player's
  ///     level has passed;
  ///   - a gun or target that is not configured or not owned → type 1, which every player owns.
  /// Nothing else changes. Returns the number of fixes made.
  int MakePlayable();
  /// Whether the record stands inside a bonus level: it is on the last step of a level that
  /// leads to a bonus level, and GoldLevel is that level's bonus level, so the bonus level has
  /// begun and the next level has not.
  bool InBonusLevel() const;
  /// Whether a player whose bonus level number is `goldLevel`, with `passed` bonus levels behind
  /// the level played, finds every bonus level still ahead in the configuration.
  static bool BonusLevelsAheadExist(int goldLevel, int passed);

  // --- rules ---
  void AddScore(int score, RecordChange how = {});
  void calculateBestScore();
  void AddGold(int gold, RecordChange how = {});
  bool affordable(int cost);
  void UnlockGun(int gunType, RecordChange how = {});
  void UnlockTarget(int targetType, RecordChange how = {});
  void saveClaimedID(int id);
  bool checkClaimed(int id) const;
  /// Counts a near miss in memory; the end of the step saves it (SaveNearMiss) with its score.
  void addNearMiss();
  /// Writes "nearmiss".
  void SaveNearMiss();
  /// Writes "gold": gold added with `save` false (a bonus step's coins) is saved with its step.
  void SaveGold();
  void GotoNextLevelAndStep(int level, int step, RecordChange how = {});
  void GotoNextGoldLevelAndStep(int level, int step, RecordChange how = {});
  /// Counts a new play day when today is later than the stored date (the last day counted);
  /// writes "date" and "playdays". A date before it counts nothing and writes nothing; a stored
  /// date of another form than "yyyy:MM:dd" counts as an earlier day. Run at every start (a
  /// first start after a short wait), so play-day goals move.
  void checkPlayDays();

  /// `value` + `amount`, held at the 32-bit limits instead of wrapping.
  static int SaturatingAdd(int value, int amount);

  // --- text forms ---
  /// "1_3_2"; "" for an empty list.
  static std::string ListToText(const std::vector<int>& ids);
  /// The ids of a stored list; a blank text gives none, and a part that is not a decimal
  /// integer is skipped with a warning naming `key`.
  static std::vector<int> TextToList(std::string_view text, std::string_view key);
  /// Today's local date as "yyyy:MM:dd" (or the date set with SetToday).
  static std::string Today();
  /// Makes Today() answer `date`; "" goes back to the device's clock. For tests and replays.
  static void SetToday(std::string date);

 private:
  engine::Sequence FirstStart();
  void ReadOwnedGunList();
  void ReadOwnedTargetList();
  void ReadClaimedList();
  void SaveOwnedGunList();
  void SaveOwnedTargetList();

  int _gold = 0;
  int _score = 0;
  int _level = 0;
  int _step = 0;
  int _gunTytpe = 0;
  int _targetType = 0;
  std::vector<int> _ownedGunList;
  std::vector<int> _ownedTargetList;
  int _accumulateScore = 0;
  int _playDays = 0;
  std::string _dateTime;
  int _nearMiss = 0;
  std::vector<int> claimedID;
  int _goldLevel = 0;
  int _goldStep = 0;
  int _firstTimeGame = 0;
  bool soundOn = true;
  bool vibrationOn = false;
  int _basicScore = 0;
  int _bestScore = 0;
  glm::vec4 _color{0.0f};
  int _goldAchieveOneStage = 0;
};

}  // namespace game
