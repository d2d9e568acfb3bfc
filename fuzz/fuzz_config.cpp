// The configuration documents: every input is read as each of the five kinds of the tables in
// turn, as the reward goals and as the string table, as the game reads the files it ships.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/config/GameDataManager.h"
#include "game/config/RewardGoals.h"
#include "game/core/I18nManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using Document = game::GameDataManager::Document;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const struct {
    Document document;
    const char* path;
  } kinds[] = {{Document::Gun, "Config/gun"},
               {Document::Target, "Config/target"},
               {Document::Obstacle, "Config/obstacle"},
               {Document::Level, "Config/level"},
               {Document::GoldLevel, "Config/goldlevel"}};
  for (const auto& kind : kinds) {
    game::GameDataManager::ResetInstance();
    game::GameDataManager::GetInstance().ReadDocument(kind.document, kind.path, text);
  }
  game::GameDataManager::ResetInstance();

  const game::RewardGoals reward = game::RewardGoals::Read(text);
  for (const game::RewardGoal& goal : reward.goals)
    if (goal.coin < 0) __builtin_trap();

  // The captions the screens ask for, with and without the numbers some of them take.
  game::I18nManager::Read("Config/lan_en", text);
  for (const char* key : {"achievement", "superCharging", "level", ""}) {
    game::I18nManager::GetString(key);
    game::I18nManager::GetString(key, {"12", "{0}", "{1}{1}"});
  }
  game::I18nManager::Reset();
  return 0;
}
