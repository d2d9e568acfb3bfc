/*
 * Turns the text of the reward document into goals, all or nothing. Load fetches the text and
 * passes it to Read, which finds the "data" array and builds one goal per element. A member that
 * cannot be accepted is reported by throwing; Read catches that, adds the element's index and the
 * path to the reason, and returns a fault with no goals.
 */
#include "game/config/RewardGoals.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/resources/resources.h"
#include "game/config/ConfigReading.h"
#include "game/config/KeyConfig.h"

namespace game {
namespace {

constexpr const char* K_COIN = "coin";

// Carries only the reason; Read adds the file and the element, which Coins does not know.
struct GoalFault {
  std::string reason;
};

// The coins of one goal. Anything but a whole number in an int's range from 0 up stops the
// reading: a coin that silently read as 0, or wrapped, would pay the player wrongly.
int Coins(const nlohmann::json& goal) {
  const auto it = goal.find(K_COIN);
  if (it == goal.end()) throw GoalFault{fmt::format("\"{}\" is missing", K_COIN)};
  const std::string written = it->dump();
  std::int64_t value = 0;
  bool whole = false;
  bool beyond = false;
  if (it->is_number_unsigned()) {
    const auto unsigned_value = it->get<std::uint64_t>();
    // Decided before the cast: a value above the int64 range would turn negative and be reported
    // as below 0.
    beyond = unsigned_value > static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    value = beyond ? 0 : static_cast<std::int64_t>(unsigned_value);
    whole = true;
  } else if (it->is_number_integer()) {
    // Parsed numbers reach this branch only when written with a minus sign, since the unsigned
    // test comes first.
    value = it->get<std::int64_t>();
    whole = true;
  } else if (it->is_number_float()) {
    const double number = it->get<double>();
    whole = std::isfinite(number) && std::trunc(number) == number;
    // Keeps the cast below defined. 5.0 gives 5, 5.5 is not whole, and -3e9 is reported as out of
    // range rather than below 0.
    beyond = whole && std::abs(number) > std::numeric_limits<int>::max();
    if (whole && !beyond) value = static_cast<std::int64_t>(number);
  } else if (it->is_string()) {
    const std::string& text = it->get_ref<const std::string&>();
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole string must be digits with an optional minus, so "12 " and "+5" are refused. A
    // number too long for int64 still counts as whole, leaving the range check to report it.
    whole =
        !text.empty() && end == text.data() + text.size() && error != std::errc::invalid_argument;
    beyond = error == std::errc::result_out_of_range;
  }
  if (!whole) throw GoalFault{fmt::format("\"{}\" is not a whole number: {}", K_COIN, written)};
  if (beyond || value > std::numeric_limits<int>::max())
    throw GoalFault{fmt::format("\"{}\" is out of range: {}", K_COIN, written)};
  if (value < 0) throw GoalFault{fmt::format("\"{}\" is below 0: {}", K_COIN, written)};
  return static_cast<int>(value);
}

std::string Line(const std::string& reason) {
  return fmt::format("configuration '{}': {}", RewardGoals::PATH, reason);
}

}  // namespace

RewardGoals RewardGoals::Read(const std::string& text) {
  RewardGoals read;
  const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
  if (root.is_discarded()) {
    read.fault = Line("not valid JSON");
    return read;
  }
  const auto data = root.is_object() ? root.find(KeyConfig::K_DATA) : root.end();
  if (!root.is_object() || data == root.end() || !data->is_array()) {
    read.fault = Line("no \"data\" array at the top level");
    return read;
  }
  // Declared outside the try so the handlers can name the element; it counts from 0.
  std::size_t index = 0;
  try {
    for (; index < data->size(); ++index) {
      const nlohmann::json& e = (*data)[index];
      if (!e.is_object()) throw GoalFault{"not a JSON object"};
      RewardGoal goal;
      goal.desc = config_reading::Text(e, "desc");
      goal.coin = Coins(e);
      goal.rewardType = config_reading::Int(e, "rewardType");
      goal.condition = config_reading::Int(e, "condition");
      read.goals.push_back(std::move(goal));
    }
  } catch (const GoalFault& fault) {
    read.fault = Line(fmt::format("element {}: {}", index, fault.reason));
  } catch (const config_reading::OutOfRange& fault) {
    read.fault = Line(fmt::format("element {}: {}", index, fault.reason));
  }
  // A fault at element 2 comes after elements 0 and 1 were stored, so they are dropped here.
  if (!read.fault.empty()) read.goals.clear();
  return read;
}

RewardGoals RewardGoals::Load(engine::Resources& resources) {
  const auto file = resources.load<engine::TextAsset>(PATH);
  if (!file) {
    RewardGoals missing;
    const std::string& why = resources.lastError();
    missing.fault = Line(why.empty() ? "the file is missing or is not a text resource" : why);
    return missing;
  }
  return Read(file->text);
}

}  // namespace game
