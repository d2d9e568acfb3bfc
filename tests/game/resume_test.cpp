// Every step of every level and bonus level of the shipped content, resumed from a saved game:
// the whole game starts in this process on a record saved at that step, plays by itself, and
// clears the step.

#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_session.h"
#include "engine/log/log.h"
#include "engine/storage/store.h"
#include "game/boot/GameManager.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"
#include "game/player/PlayerInfoManager.h"

namespace fs = std::filesystem;
using game::NoticeConfig;
using game::PlayerInfoManager;

namespace {

/// Game seconds a resumed step may take to be cleared.
constexpr double kClearWithin = 20.0;

/// The number of steps of each level of a shipped level file, by level.
std::map<int, int> StepCounts(const char* file) {
  std::ifstream in(fs::path(VELTRAP_ASSETS) / "Config" / file);
  std::stringstream text;
  text << in.rdbuf();
  const nlohmann::json document = nlohmann::json::parse(text.str());
  std::map<int, int> steps;
  for (const auto& level : document["data"])
    steps[level["level"].get<int>()] = static_cast<int>(level["data"].size());
  return steps;
}

/// One level to walk: a normal level, or the bonus level after level `5 × level`.
struct LevelCase {
  bool bonus;
  int level;
  /// Steps to resume at: every step of a normal level, the steps a bonus level plays.
  int steps;
  /// The steps of the normal level a bonus level follows.
  int stepsBefore;
};

void PrintTo(const LevelCase& c, std::ostream* os) {
  *os << (c.bonus ? "bonus level " : "level ") << c.level;
}

std::vector<LevelCase> ShippedLevels() {
  const std::map<int, int> levels = StepCounts("level.json");
  const std::map<int, int> bonus = StepCounts("goldlevel.json");
  std::vector<LevelCase> cases;
  for (int level = 1; level <= PlayerInfoManager::MAXLEVEL; ++level)
    cases.push_back({false, level, levels.at(level), 0});
  // The bonus levels that follow levels 5 to 45; one of N steps plays N - 1 of them (or one).
  for (int level = 1; level * PlayerInfoManager::LEVELS_PER_BONUS < PlayerInfoManager::MAXLEVEL;
       ++level)
    cases.push_back({true, level, std::max(1, bonus.at(level) - 1),
                     levels.at(level * PlayerInfoManager::LEVELS_PER_BONUS)});
  return cases;
}

class ResumedStep : public ::testing::TestWithParam<LevelCase> {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("veltrap_resume_" + std::to_string(::getpid()));
    engine::log::setEnabled(false);
  }
  void TearDown() override {
    engine::log::setEnabled(true);
    fs::remove_all(folder);
  }

  /// Starts the game on a record saved with `ints`, plays by itself, and gives the game time
  /// at which the first step is cleared (the target of `tag` breaks); negative when none is
  /// within kClearWithin.
  double SecondsToClear(const std::map<std::string, int>& ints, int tag, std::string& why) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    {
      auto store = engine::SqliteStore::open((folder / "record.db").string());
      store->setString(PlayerInfoManager::KEY_DATETIME, "2026:01:01");
      store->setInt(PlayerInfoManager::KEY_FIRST_TIME_GAME, 1);
      for (const auto& [key, value] : ints) store->setInt(key, value);
    }
    app::Options options;
    options.headless = true;
    options.autoplay = true;
    options.dataDir = folder.string();
    options.assetDir = VELTRAP_ASSETS;
    app::GameSession session;
    double cleared = -1.0;
    if (!session.Start(options, why)) return cleared;
    game::NoticeDispatcher::GetInstance().SetObserver([&](int id, int posted) {
      if (id == NoticeConfig::NOTICE_HIT_THE_TARGET && posted == tag && cleared < 0)
        cleared = session.scene().clock().time;
    });
    while (cleared < 0 && session.scene().clock().time < kClearWithin && session.Frame()) {
    }
    why = app::GameSession::StartFailure();
    session.Stop();
    game::ResetSharedState();
    return cleared;
  }

  fs::path folder;
};

TEST_P(ResumedStep, EveryStepOfTheLevelIsClearedAfterARestartThere) {
  const LevelCase& c = GetParam();
  for (int step = 1; step <= c.steps; ++step) {
    std::map<std::string, int> record;
    if (c.bonus) {
      // Left inside the bonus level: the level before it cleared, the bonus level begun.
      const int before = c.level * PlayerInfoManager::LEVELS_PER_BONUS;
      record = {{PlayerInfoManager::KEY_LEVEL, before},
                {PlayerInfoManager::KEY_STEP, c.stepsBefore},
                {PlayerInfoManager::KEY_GOLDLEVEL, c.level},
                {PlayerInfoManager::KEY_GOLDSTEP, step}};
    } else {
      record = {{PlayerInfoManager::KEY_LEVEL, c.level}, {PlayerInfoManager::KEY_STEP, step}};
    }
    std::string why;
    const double cleared = SecondsToClear(record, c.bonus ? 1 : 0, why);
    EXPECT_GE(cleared, 0.0) << (c.bonus ? "bonus level " : "level ") << c.level << " step " << step
                            << " is not cleared within " << kClearWithin << " s " << why;
  }
}

INSTANTIATE_TEST_SUITE_P(Shipped, ResumedStep, ::testing::ValuesIn(ShippedLevels()),
                         [](const auto& param) {
                           return (param.param.bonus ? "Bonus" : "Level") +
                                  std::to_string(param.param.level);
                         });

}  // namespace
