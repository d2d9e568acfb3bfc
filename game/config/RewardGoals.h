#pragma once
/// The achievement goals of "Config/reward": read strictly, because each one pays the player. A
/// goal's "coin" must be there and be a whole number of coins from 0 to the largest int (written
/// as a number, or as a JSON string holding one); "rewardType" and "condition" are read as the
/// other configuration files read integers, and "desc" as their texts.

#include <string>
#include <vector>

namespace engine {
class Resources;
}

namespace game {

/// One goal of the reward file.
struct RewardGoal {
  std::string desc;
  /// Gold paid by a plain claim; a double claim pays twice this (held at the int limit).
  int coin = 0;
  /// The kind of progress measured: 1 score ever gained, 2 play days, 3 level, 4 near misses.
  int rewardType = 0;
  /// The value of that progress from which the goal can be claimed.
  int condition = 0;
};

/// The goals of a reward file, or the first fault that stops its reading.
struct RewardGoals {
  static constexpr const char* PATH = "Config/reward";

  std::vector<RewardGoal> goals;
  /// "" when the whole file was read; otherwise one line naming the file, and where it applies
  /// the element and the member: "configuration 'Config/reward': element 2: \"coin\" is below 0:
  /// -1000". No goal is kept then.
  std::string fault;

  /// Reads the text of the reward file.
  static RewardGoals Read(const std::string& text);
  /// Loads the reward file from `resources` and reads it; a file that cannot be loaded is a
  /// fault too.
  static RewardGoals Load(engine::Resources& resources);
};

}  // namespace game
