/*
 * Keeps the player's record in memory and mirrors it to DataManager under the KEY_ names.
 * ReadDataFromCache fills the fields, repairs counts that are too low, and counts the play day;
 * MakePlayable then checks level, step, bonus level, gun and target against GameDataManager, so it
 * has to run after both the record and the configuration are loaded. During play a change is made
 * in memory first, then announced through NoticeDispatcher, then stored, with RecordChange
 * choosing which of these happen. The single instance and the date override live in function-local
 * statics, so they last for the whole process.
 */
#include "game/player/PlayerInfoManager.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>

#include "engine/device/device.h"
#include "engine/scene/component.h"
#include "game/config/GameDataManager.h"
#include "game/core/DataManager.h"
#include "game/core/GameContext.h"
#include "game/core/Logger.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"
#include "game/core/SystemConfig.h"

namespace game {
namespace {
// The one owner of the record, shared by GetInstance and ResetInstance. A reference taken from
// GetInstance dangles once ResetInstance has run, so callers should fetch it anew instead of
// keeping it.
std::unique_ptr<PlayerInfoManager>& instance() {
  static std::unique_ptr<PlayerInfoManager> made;
  return made;
}
void notify(int id) {
  NoticeDispatcher::GetInstance().Notify(id);
}
// The hook is tested first because calling an empty std::function throws; without a hook the
// payment still goes through, only unseen.
void ShowPrompt(std::string_view text) {
  if (PaymentPrompts::show) PaymentPrompts::show(text);
}
bool NearMissPending() {
  return PaymentPrompts::nearMiss && PaymentPrompts::nearMiss();
}
// A count stored below 0 (the game never stores one) is read as 0, and written back so.
void notBelowZero(int& field, const char* key) {
  if (field >= 0) return;
  Logger::LogWarning("the stored \"{}\" is {}; it is read as 0", key, field);
  field = 0;
  DataManager::SetCacheInt(key, 0);
}
}  // namespace

// A sum can only overflow when both numbers have the same sign, so the sign of `amount` alone
// tells which limit was passed. With 2147483647 as the maximum, 2147483640 + 10 gives 2147483647.
int PlayerInfoManager::SaturatingAdd(int value, int amount) {
  int sum = 0;
  if (!__builtin_add_overflow(value, amount, &sum)) return sum;
  return amount > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
}

PlayerInfoManager& PlayerInfoManager::GetInstance() {
  if (!instance()) instance() = std::make_unique<PlayerInfoManager>();
  return *instance();
}

void PlayerInfoManager::ResetInstance() {
  instance().reset();
}

void PlayerInfoManager::GunType(int value) {
  _gunTytpe = value;
  DataManager::SetCacheInt(KEY_GUN_TYPE, value);
}

void PlayerInfoManager::TargetType(int value) {
  _targetType = value;
  DataManager::SetCacheInt(KEY_TARGET_TYPE, value);
}

int PlayerInfoManager::LastLevel() {
  return std::min(GameDataManager::GetInstance().TotalLevel(), MAXLEVEL);
}

// With a last level of 50, level 12 gives 13, while 50 and anything above it give 50.
int PlayerInfoManager::NextLevel() const {
  const int last = LastLevel();
  return _level < last ? _level + 1 : last;
}

std::string PlayerInfoManager::ListToText(const std::vector<int>& ids) {
  std::string text;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) text += '_';
    text += std::to_string(ids[i]);
  }
  return text;
}

// Cuts the text at each '_' and parses the parts one by one, keeping order and duplicates. "1_x_3"
// gives {1, 3} with one warning for "x"; "1_" also warns, since the part after the last '_' is
// empty.
std::vector<int> PlayerInfoManager::TextToList(std::string_view text, std::string_view key) {
  std::vector<int> ids;
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return ids;
  while (true) {
    const auto cut = text.find('_');
    std::string_view part = text.substr(0, cut);
    // std::from_chars does not skip leading blanks, so they are trimmed here. The cast to unsigned
    // char is needed because std::isspace is undefined for negative values.
    while (!part.empty() && std::isspace(static_cast<unsigned char>(part.front())))
      part.remove_prefix(1);
    while (!part.empty() && std::isspace(static_cast<unsigned char>(part.back())))
      part.remove_suffix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    // The end pointer must reach the end of the part, or "3x" would be taken as 3. A number too
    // large for an int comes back as an error and is skipped like any other bad part.
    if (!part.empty() && error == std::errc() && end == part.data() + part.size())
      ids.push_back(value);
    else
      Logger::LogWarning(
          "the stored list \"{}\" has a part that is not a number "
          "(\"{}\"); it is skipped",
          key, part);
    if (cut == std::string_view::npos) break;
    text.remove_prefix(cut + 1);
  }
  return ids;
}

namespace {
std::string& todayOverride() {
  static std::string date;
  return date;
}
}  // namespace

void PlayerInfoManager::SetToday(std::string date) {
  todayOverride() = std::move(date);
}

// The zero padding gives years of up to four digits a fixed ten characters, such as "2024:03:09",
// which is the only form DateOrder accepts.
std::string PlayerInfoManager::Today() {
  if (!todayOverride().empty()) return todayOverride();
  const engine::LocalDate today = engine::Device::localDate();
  return fmt::format("{:04}:{:02}:{:02}", today.year, today.month, today.day);
}

// Loads every stored field, then repairs what was read. The order matters: counts are raised to 0
// before the best score is worked out from them, and _playDays and _dateTime must be in place
// before checkPlayDays looks at them.
void PlayerInfoManager::ReadDataFromCache() {
  // Whatever the start-up writes back is one commit.
  const auto commit = DataManager::Transaction();
  _gold = DataManager::GetCacheInt(KEY_GOLD);
  _score = DataManager::GetCacheInt(KEY_SCORE);
  _level = DataManager::GetCacheInt(KEY_LEVEL);
  _step = DataManager::GetCacheInt(KEY_STEP);
  _gunTytpe = DataManager::GetCacheInt(KEY_GUN_TYPE);
  _targetType = DataManager::GetCacheInt(KEY_TARGET_TYPE);
  _accumulateScore = DataManager::GetCacheInt(KEY_ACCUMULATE_GOLD);
  _playDays = DataManager::GetCacheInt(KEY_PLAY_DAYS);
  _dateTime = DataManager::GetCacheString(KEY_DATETIME);
  _firstTimeGame = DataManager::GetCacheInt(KEY_FIRST_TIME_GAME);
  // An empty date marks a first start. The counting is then left to the FirstStart sequence, which
  // needs a host to run it; without one nothing is counted or written here, so the date stays
  // empty.
  if (_dateTime.empty()) {
    if (GameContext::sequenceHost)
      GameContext::sequenceHost->startSequence(FirstStart());
    else
      Logger::LogWarning("no sequence host at the first start; play days are counted next run");
  }
  _nearMiss = DataManager::GetCacheInt(KEY_NEARMISS);
  _goldLevel = DataManager::GetCacheInt(KEY_GOLDLEVEL);
  _goldStep = DataManager::GetCacheInt(KEY_GOLDSTEP);
  _color = SystemConfig::OBSTACLE_COLOR;
  notBelowZero(_gold, KEY_GOLD);
  notBelowZero(_score, KEY_SCORE);
  notBelowZero(_accumulateScore, KEY_ACCUMULATE_GOLD);
  notBelowZero(_playDays, KEY_PLAY_DAYS);
  notBelowZero(_nearMiss, KEY_NEARMISS);
  calculateBestScore();
  // Level, step, gun, target and bonus step are numbered from 1, so 0 or less becomes 1 and is
  // written back without a warning. _goldLevel is left out because 0 is valid there: no bonus
  // level has been passed yet.
  auto atLeastOne = [](int& field, const char* key) {
    if (field > 0) return;
    field = 1;
    DataManager::SetCacheInt(key, 1);
  };
  atLeastOne(_level, KEY_LEVEL);
  atLeastOne(_step, KEY_STEP);
  atLeastOne(_gunTytpe, KEY_GUN_TYPE);
  atLeastOne(_targetType, KEY_TARGET_TYPE);
  atLeastOne(_goldStep, KEY_GOLDSTEP);
  vibrationOn = true;
  ReadOwnedGunList();
  ReadOwnedTargetList();
  ReadClaimedList();
  // A returning player counts a new day at once; a first start counts it after its own wait.
  if (!_dateTime.empty()) checkPlayDays();
}

// Runs after ReadDataFromCache has moved on, so its writes are a commit of their own. _dateTime is
// still empty when it resumes, which makes checkPlayDays take its first-day branch and store 1.
engine::Sequence PlayerInfoManager::FirstStart() {
  co_await engine::waitSeconds(0.2f);
  if (PlayerEvents::send) PlayerEvents::send("ge_New_Login");
  checkPlayDays();
}

// Gun 1 is added after the parse, so even an empty or unreadable list leaves the player owning it.
// When it was missing, UnlockGun also stores the list and sends the unlock notice during start-up;
// when present, it does nothing.
void PlayerInfoManager::ReadOwnedGunList() {
  _ownedGunList = TextToList(DataManager::GetCacheString(KEY_OWNED_GUN_LIST), KEY_OWNED_GUN_LIST);
  UnlockGun(1);
}

void PlayerInfoManager::ReadOwnedTargetList() {
  _ownedTargetList =
      TextToList(DataManager::GetCacheString(KEY_OWNED_TARGET_LIST), KEY_OWNED_TARGET_LIST);
  UnlockTarget(1);
}

void PlayerInfoManager::ReadClaimedList() {
  claimedID = TextToList(DataManager::GetCacheString(KEY_CLAIMED), KEY_CLAIMED);
}

void PlayerInfoManager::SaveOwnedGunList() {
  DataManager::SetCacheString(KEY_OWNED_GUN_LIST, ListToText(_ownedGunList));
}

void PlayerInfoManager::SaveOwnedTargetList() {
  DataManager::SetCacheString(KEY_OWNED_TARGET_LIST, ListToText(_ownedTargetList));
}

// The claimed list and the first-time flag are not part of this save: saveClaimedID and
// saveFirstTimeGame write them at once.
void PlayerInfoManager::SaveDataToCache() {
  const auto commit = DataManager::Transaction();
  DataManager::SetCacheInt(KEY_GOLD, _gold);
  DataManager::SetCacheInt(KEY_SCORE, _score);
  DataManager::SetCacheInt(KEY_LEVEL, _level);
  DataManager::SetCacheInt(KEY_STEP, _step);
  DataManager::SetCacheInt(KEY_GUN_TYPE, _gunTytpe);
  DataManager::SetCacheInt(KEY_TARGET_TYPE, _targetType);
  DataManager::SetCacheInt(KEY_ACCUMULATE_GOLD, _accumulateScore);
  DataManager::SetCacheInt(KEY_PLAY_DAYS, _playDays);
  DataManager::SetCacheString(KEY_DATETIME, Today());
  DataManager::SetCacheInt(KEY_NEARMISS, _nearMiss);
  DataManager::SetCacheInt(KEY_GOLDLEVEL, _goldLevel);
  DataManager::SetCacheInt(KEY_GOLDSTEP, _goldStep);
  SaveOwnedGunList();
  SaveOwnedTargetList();
}

// Clears memory only and leaves the store as it is; ClearAllCache does the reverse, so a caller
// who wants both must call both.
void PlayerInfoManager::OnClear() {
  _gold = _score = _level = _step = _accumulateScore = _playDays = _nearMiss = 0;
  _goldLevel = _goldStep = _goldAchieveOneStage = _firstTimeGame = 0;
  _dateTime.clear();
  _ownedGunList.clear();
  _ownedTargetList.clear();
  claimedID.clear();
}

void PlayerInfoManager::ClearAllCache() {
  DataManager::RemoveAllCache();
}

bool PlayerInfoManager::textVersion() const {
  return getText.empty() || getText.find('1') != std::string::npos;
}

// Only the store changes. firstTimeGame() keeps answering from the value read at start-up until
// the record is read again.
void PlayerInfoManager::saveFirstTimeGame() {
  DataManager::SetCacheInt(KEY_FIRST_TIME_GAME, 1);
}

// The near miss is asked about before anything else, because showing the prompt spends it. A score
// of 12 with one pending adds 24 to both totals and shows "+24". The best score is not refreshed
// here; that takes a call to calculateBestScore.
void PlayerInfoManager::AddScore(int score, RecordChange how) {
  const int amount = NearMissPending() ? SaturatingAdd(score, score) : score;
  _score = SaturatingAdd(_score, amount);
  _accumulateScore = SaturatingAdd(_accumulateScore, amount);
  if (how.notify) notify(NoticeConfig::NOTICE_CHANGE_PLAYER_INFO);
  if (how.save) {
    const auto commit = DataManager::Transaction();
    DataManager::SetCacheInt(KEY_SCORE, _score);
    DataManager::SetCacheInt(KEY_ACCUMULATE_GOLD, _accumulateScore);
  }
  if (how.prompt) ShowPrompt(fmt::format("+{}", amount));
}

// The division is a whole-number one: level 10 gives 50 / 8 = 6, plus 5 makes a basic score of 11,
// and with a score of 100 the best score is 100 + 110 = 210. Both results are snapshots, to be
// worked out again when level or score changes.
void PlayerInfoManager::calculateBestScore() {
  // In 64 bits: a level or score near the 32-bit limit must not wrap.
  const auto clamp = [](int64_t value) {
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
  };
  _basicScore = clamp(static_cast<int64_t>(_level) * 5 / 8 + 5);
  _bestScore = clamp(static_cast<int64_t>(_score) + 10 * static_cast<int64_t>(_basicScore));
}

// A negative amount is a payment: it shows "-90" and sends no NOTICE_FLY_GOLD. Nothing here stops
// the gold from going below 0, so a spender asks affordable first. `how.prompt` is not looked at;
// the tip is shown either way.
void PlayerInfoManager::AddGold(int gold, RecordChange how) {
  _gold = SaturatingAdd(_gold, gold);
  if (how.notify) notify(NoticeConfig::NOTICE_CHANGE_PLAYER_INFO);
  if (how.save) DataManager::SetCacheInt(KEY_GOLD, _gold);
  if (gold < 0) {
    ShowPrompt(std::to_string(gold));
    return;
  }
  ShowPrompt(fmt::format("+{}", gold));
  notify(NoticeConfig::NOTICE_FLY_GOLD);
}

// Only answers the question and takes no gold. A player with 0 gold is refused even at cost 0, and
// each refusal sends NOTICE_PLAY_BUTTON.
bool PlayerInfoManager::affordable(int cost) {
  if (_gold > 0 && _gold >= cost) return true;
  notify(NoticeConfig::NOTICE_PLAY_BUTTON);
  return false;
}

// Owning is a set kept in a vector: a gun already there returns early, with no write and no
// notice, so repeated calls are harmless.
void PlayerInfoManager::UnlockGun(int gunType, RecordChange how) {
  if (std::find(_ownedGunList.begin(), _ownedGunList.end(), gunType) != _ownedGunList.end()) return;
  _ownedGunList.push_back(gunType);
  if (how.save) SaveOwnedGunList();
  if (how.notify) notify(NoticeConfig::NOTICE_UNLOCK_GUN);
}

void PlayerInfoManager::UnlockTarget(int targetType, RecordChange how) {
  if (std::find(_ownedTargetList.begin(), _ownedTargetList.end(), targetType) !=
      _ownedTargetList.end())
    return;
  _ownedTargetList.push_back(targetType);
  if (how.save) SaveOwnedTargetList();
  if (how.notify) notify(NoticeConfig::NOTICE_UNLOCK_TARGET);
}

// Appends without looking for a duplicate; checkClaimed is the test to make beforehand.
void PlayerInfoManager::saveClaimedID(int id) {
  claimedID.push_back(id);
  DataManager::SetCacheString(KEY_CLAIMED, ListToText(claimedID));
}

bool PlayerInfoManager::checkClaimed(int id) const {
  return std::find(claimedID.begin(), claimedID.end(), id) != claimedID.end();
}

namespace {
// A "yyyy:MM:dd" date as the number yyyyMMdd, which orders dates as the calendar does; none for a
// text of another form.
std::optional<int> DateOrder(std::string_view date) {
  if (date.size() != 10 || date[4] != ':' || date[7] != ':') return std::nullopt;
  int order = 0;
  for (std::size_t i = 0; i < date.size(); ++i) {
    if (i == 4 || i == 7) continue;
    if (!std::isdigit(static_cast<unsigned char>(date[i]))) return std::nullopt;
    order = order * 10 + (date[i] - '0');
  }
  // For 20240309 this gives 202403 % 100 = 3, and the day is 9. The day is checked against 31 for
  // every month, which is enough for ordering dates.
  const int month = order / 100 % 100;
  const int day = order % 100;
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  return order;
}
}  // namespace

// Compares with _dateTime as read at start-up and does not update it, so it is meant to run once
// per read; a second call would count against the same old date again. A stored count of 0
// restarts at 1 whatever the date says.
void PlayerInfoManager::checkPlayDays() {
  std::string today;
  if (_playDays != 0 && !_dateTime.empty()) {
    today = Today();
    if (today == _dateTime) return;
    // Only a day after the last one counted is a new day: a clock set back and forth again must
    // not count the same days over. A stored date the game cannot read (an older record's)
    // counts as an earlier day, once; today's date then replaces it.
    const std::optional<int> last = DateOrder(_dateTime);
    const std::optional<int> now = DateOrder(today);
    if (last && now && *now < *last) {
      Logger::Log("the date {} is before the last play day {}; no new day is counted", today,
                  _dateTime);
      return;
    }
    _playDays = SaturatingAdd(_playDays, 1);
  } else {
    _playDays = 1;
    today = Today();
  }
  // Date and count go out together; a new count stored beside the old date would let the same day
  // be counted again at the next start.
  const auto commit = DataManager::Transaction();
  DataManager::SetCacheString(KEY_DATETIME, today);
  DataManager::SetCacheInt(KEY_PLAY_DAYS, _playDays);
}

void PlayerInfoManager::addNearMiss() {
  _nearMiss = SaturatingAdd(_nearMiss, 1);
}

void PlayerInfoManager::SaveNearMiss() {
  DataManager::SetCacheInt(KEY_NEARMISS, _nearMiss);
}

void PlayerInfoManager::SaveGold() {
  DataManager::SetCacheInt(KEY_GOLD, _gold);
}

// The checks build on each other: the level is settled first, because the step is looked up in it
// and the number of bonus levels passed is worked out from it. The fixes send no notice of their
// own.
int PlayerInfoManager::MakePlayable() {
  const GameDataManager& data = GameDataManager::GetInstance();
  // Every fix goes to the disk in one commit.
  const auto commit = DataManager::Transaction();
  int fixes = 0;
  auto mended = [&fixes](const std::string& what) {
    ++fixes;
    Logger::LogWarning("the saved game is mended: " + what);
  };
  const int last = LastLevel();
  if (_level > last || !data.GetLevelData(_level)) {
    mended(fmt::format("level {} is not one the game plays; it goes on at level {} step 1", _level,
                       last));
    // Step 1 is stored together with the new level, and the best score is worked out again because
    // it depends on the level.
    GotoNextLevelAndStep(last, 1, {.notify = false});
    calculateBestScore();
  } else if (!data.GetStepData(_level, _step)) {
    mended(fmt::format("level {} has no step {}; it goes on at step 1", _level, _step));
    GotoNextLevelAndStep(_level, 1, {.notify = false});
  }
  // The bonus level that follows the next fifth level is GoldLevel + 1. A number that leaves
  // one of the bonus levels still ahead without configuration (older versions added one for
  // each bonus level quit) would stop the game there, at every start: it becomes the number of
  // bonus levels the player's level has passed (inside a bonus level, that one too).
  const int passed = std::max(0, (_level - 1) / LEVELS_PER_BONUS) + (InBonusLevel() ? 1 : 0);
  if (!BonusLevelsAheadExist(_goldLevel, passed)) {
    mended(
        fmt::format("bonus level {} is not one the game can go on from at level {}; it becomes {}",
                    _goldLevel, _level, passed));
    _goldLevel = passed;
    DataManager::SetCacheInt(KEY_GOLDLEVEL, _goldLevel);
  }
  auto owned = [](const std::vector<int>& list, int id) {
    return std::find(list.begin(), list.end(), id) != list.end();
  };
  if (!data.GetGunData(_gunTytpe) || !owned(_ownedGunList, _gunTytpe)) {
    mended(fmt::format("gun {} is not {}; gun 1 is taken", _gunTytpe,
                       data.GetGunData(_gunTytpe) ? "owned" : "in the game"));
    // Type 1 can be taken without a further check of ownership because ReadOwnedGunList has
    // already put it in the list.
    GunType(1);
  }
  if (!data.GetTargetData(_targetType) || !owned(_ownedTargetList, _targetType)) {
    mended(fmt::format("target {} is not {}; target 1 is taken", _targetType,
                       data.GetTargetData(_targetType) ? "owned" : "in the game"));
    TargetType(1);
  }
  return fixes;
}

// With a last level of 50 the game holds (50 - 1) / 5 = 9 bonus levels, as level 50 leads to none.
// For 2 passed, 7 are ahead: a `goldLevel` of 2 needs 3 to 9 configured, while 4 would need 5 to
// 11 and fails if only 9 exist.
bool PlayerInfoManager::BonusLevelsAheadExist(int goldLevel, int passed) {
  const GameDataManager& data = GameDataManager::GetInstance();
  if (goldLevel < 0 || goldLevel > data.TotalGoldLevel()) return false;
  const int inGame = std::max(0, (LastLevel() - 1) / LEVELS_PER_BONUS);
  for (int ahead = 1; ahead <= inGame - passed; ++ahead)
    if (!data.GetGoldLevelData(goldLevel + ahead)) return false;
  return true;
}

// At level 10 this holds when _goldLevel is 2 and the step is the level's last. The null test
// comes first, since `level->stepNum` is read at the end.
bool PlayerInfoManager::InBonusLevel() const {
  const LevelData* level = GameDataManager::GetInstance().GetLevelData(_level);
  // Level 50 ends the game with the all-done screen instead.
  return level && _level < MAXLEVEL && _level % LEVELS_PER_BONUS == 0 &&
         _goldLevel == _level / LEVELS_PER_BONUS && _step == level->stepNum;
}

// Takes level and step as given, with no range check, and leaves the best score alone. Screens are
// notified before the write, so they must read the record and not the store.
void PlayerInfoManager::GotoNextLevelAndStep(int level, int step, RecordChange how) {
  _level = level;
  _step = step;
  if (how.notify) notify(NoticeConfig::NOTICE_CHANGE_PLAYER_INFO);
  if (how.save) {
    const auto commit = DataManager::Transaction();
    DataManager::SetCacheInt(KEY_LEVEL, _level);
    DataManager::SetCacheInt(KEY_STEP, _step);
  }
}

// Moves only the bonus progress; the ordinary level and step stay put, which InBonusLevel relies
// on to recognise the level the bonus belongs to.
void PlayerInfoManager::GotoNextGoldLevelAndStep(int level, int step, RecordChange how) {
  _goldLevel = level;
  _goldStep = step;
  if (how.notify) notify(NoticeConfig::NOTICE_CHANGE_PLAYER_INFO);
  if (how.save) {
    const auto commit = DataManager::Transaction();
    DataManager::SetCacheInt(KEY_GOLDLEVEL, _goldLevel);
    DataManager::SetCacheInt(KEY_GOLDSTEP, _goldStep);
  }
}

}  // namespace game
