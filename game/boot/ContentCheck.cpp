#include "game/boot/ContentCheck.h"

#include <fmt/format.h>

#include <vector>

#include "engine/resources/template.h"
#include "engine/scene/object.h"
#include "engine/ui/selectable.h"
#include "game/config/GameDataManager.h"
#include "game/config/ResManager.h"
#include "game/config/RewardGoals.h"
#include "game/player/PlayerInfoManager.h"
#include "game/ui/UI_AllDonePanel.h"
#include "game/ui/UI_BonusCompletePanel.h"
#include "game/ui/UI_FailPanel.h"
#include "game/ui/UI_FirstFailPanel.h"
#include "game/ui/UI_MainUIPanel.h"
#include "game/ui/UI_SuccessPanel.h"

namespace game {
namespace {

std::string Configuration(const char* file, const std::string& reason) {
  return fmt::format("configuration '{}': {}", file, reason);
}

/// The fault of a level table whose levels 1 to `last` must each be there with steps numbered
/// 1, 2, … up to their count; "" when they are.
template <class Lookup>
std::string CheckLevels(const char* what, int last, Lookup levelData) {
  for (int level = 1; level <= last; ++level) {
    // The lookup answers null for a number the table lacks, so a gap in the numbering is found
    // here.
    const LevelData* data = levelData(level);
    if (!data)
      return level == 1 ? fmt::format("there is no {} 1", what)
                        : fmt::format("{} {} is missing, so the game cannot go on after {} {}",
                                      what, level, what, level - 1);
    // Must come before the loop: with a count of 0 the loop would run no times and the level would
    // pass.
    if (data->stepNum < 1) return fmt::format("{} {} has no steps", what, level);
    // With stepNum 3 and only steps 1 and 3 present, step 2 is reported as missing after step 1.
    for (int step = 1; step <= data->stepNum; ++step)
      if (!data->GetStepData(step))
        return step == 1
                   ? fmt::format("{} {} has no step 1 to start with", what, level)
                   : fmt::format("{} {} has no step {}, so the game cannot go on after its step {}",
                                 what, level, step, step - 1);
  }
  return "";
}

/// A template every game opens, and the child (with a button) that leads on from it; "" for
/// a screen that needs only to be shown.
struct NeededTemplate {
  // Owns its text, because some paths are temporaries made while the list is built.
  std::string path;
  // Empty when no button is needed; it is dereferenced, so it must not be null.
  const char* button;
};

std::string CheckTemplate(const NeededTemplate& needed, engine::Resources& resources) {
  const auto made = resources.load<engine::Template>(needed.path);
  if (!made) {
    const std::string& why = resources.lastError();
    return fmt::format("template '{}': {}", needed.path,
                       why.empty() ? "it cannot be made into an object" : why);
  }
  if (!*needed.button) return "";
  const engine::Object* button = made->root().findPath(needed.button);
  // A child of the right name without a Button component counts as missing, since it could not be
  // pressed.
  if (!button || !button->getComponent<engine::ui::Button>())
    return fmt::format("template '{}': there is no button '{}', so the game cannot go on from it",
                       needed.path, needed.button);
  return "";
}

}  // namespace

std::string FindUnplayableContent(const GameDataManager& data, engine::Resources& resources) {
  const int maxLevel = PlayerInfoManager::MAXLEVEL;
  if (data.TotalLevel() == 0) return Configuration("Config/level", "it holds no levels");
  if (std::string fault = CheckLevels("level", std::min(maxLevel, data.HighestLevel()),
                                      [&](int level) { return data.GetLevelData(level); });
      !fault.empty())
    return Configuration("Config/level", fault);
  // The all-done screen opens after the last level the game plays only when the file holds
  // more levels than that.
  if (data.TotalLevel() <= maxLevel)
    return Configuration(
        "Config/level",
        fmt::format("it holds {} levels; the game ends after level {} and needs more than {} "
                    "levels to show that it has ended",
                    data.TotalLevel(), maxLevel, maxLevel));
  const int bonusLevels = (maxLevel - 1) / PlayerInfoManager::LEVELS_PER_BONUS;
  if (std::string fault = CheckLevels("bonus level", bonusLevels,
                                      [&](int level) { return data.GetGoldLevelData(level); });
      !fault.empty())
    return Configuration("Config/goldlevel", fault);
  if (!data.GetGunData(1))
    return Configuration("Config/gun", "there is no gun 1, the gun every player owns");
  if (!data.GetTargetData(1))
    return Configuration("Config/target", "there is no target 1, the target every player owns");
  // The goals pay gold: a coin the game cannot pay as written stops the start, before anyone
  // claims it.
  if (std::string fault = RewardGoals::Load(resources).fault; !fault.empty()) return fault;

  // The result screens open only later in the game: what the look at them loaded is let go again,
  // so the first frame carries none of it.
  const NeededTemplate screens[] = {
      {UI_MainUIPanel::PATH, "Offset/buttonShoot"},
      {UI_FirstFailPanel::PATH, "tick_img"},
      {UI_FailPanel::PATH, "tick_img"},
      {UI_SuccessPanel::PATH, "tick_img"},
      {UI_BonusCompletePanel::PATH, "tick_img"},
      {UI_AllDonePanel::PATH, ""},
  };
  const std::vector<std::string> cachedBefore = resources.cachedNow();
  std::string fault;
  for (const NeededTemplate& needed : screens)
    if (fault = CheckTemplate(needed, resources); !fault.empty()) break;
  resources.releaseUnusedSince(cachedBefore);
  if (!fault.empty()) return fault;
  // The first gun and target stand up at once.
  const NeededTemplate stage[] = {
      {ResManager::GetGunPath(1).value_or("the gun 1 template"), ""},
      {ResManager::GetTargetPath(1).value_or("the target 1 template"), ""},
  };
  for (const NeededTemplate& needed : stage)
    if (fault = CheckTemplate(needed, resources); !fault.empty()) return fault;
  return "";
}

}  // namespace game
