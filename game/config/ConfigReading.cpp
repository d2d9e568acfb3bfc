/*
 * Reads single members of a JSON node leniently: a missing member, a node that is not an object or
 * text that is no number gives a zero or empty result. A number too large for the requested type
 * is treated differently and throws, so that a wrapped or infinite value does not pass as data.
 */
#include "game/config/ConfigReading.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/text/number_text.h"

namespace game::config_reading {
namespace {

[[noreturn]] void outOfRange(const char* key, const nlohmann::json& value) {
  throw OutOfRange{fmt::format("\"{}\" is out of range: {}", key, value.dump())};
}

}  // namespace

int Int(const nlohmann::json& node, const char* key) {
  if (!node.is_object()) return 0;
  auto it = node.find(key);
  if (it == node.end()) return 0;
  constexpr auto lowest = std::numeric_limits<int>::min();
  constexpr auto highest = std::numeric_limits<int>::max();
  // Must come before the signed test, which is also true for unsigned values: read as int64,
  // 18446744073709551615 would turn into -1 and pass the range check.
  if (it->is_number_unsigned()) {
    const auto value = it->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(highest)) outOfRange(key, *it);
    return static_cast<int>(value);
  }
  if (it->is_number_integer()) {
    const auto value = it->get<std::int64_t>();
    if (value < lowest || value > highest) outOfRange(key, *it);
    return static_cast<int>(value);
  }
  if (it->is_number_float()) {
    const double whole = std::trunc(it->get<double>());
    // Written as a negated range test so that NaN, which fails every comparison, is refused too.
    // The cut comes first, so 2147483647.9 still fits and -3.7 gives -3.
    if (!(whole >= lowest && whole <= highest)) outOfRange(key, *it);
    return static_cast<int>(whole);
  }
  if (it->is_string()) {
    const std::string& s = it->get_ref<const std::string&>();
    int value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error == std::errc::result_out_of_range) outOfRange(key, *it);
    // The whole string must be used up: "12" gives 12, but "12.5" stops at the point and falls
    // through to 0.
    if (error == std::errc() && end == s.data() + s.size()) return value;
  }
  return 0;
}

float Float(const nlohmann::json& node, const char* key) {
  if (!node.is_object()) return 0.0f;
  auto it = node.find(key);
  if (it == node.end()) return 0.0f;
  if (it->is_number()) {
    const double value = it->get<double>();
    // Checked while still a double, since converting a value beyond float's range is undefined
    // behaviour.
    if (!(std::abs(value) <= std::numeric_limits<float>::max())) outOfRange(key, *it);
    return static_cast<float>(value);
  }
  if (it->is_string()) {
    const std::string& s = it->get_ref<const std::string&>();
    float value = 0.0f;
    const auto [end, error] = engine::readNumber(s.data(), s.data() + s.size(), value);
    const bool whole = end == s.data() + s.size();
    if (error == std::errc::result_out_of_range ||
        (error == std::errc() && whole && !std::isfinite(value)))
      outOfRange(key, *it);
    if (error == std::errc() && whole) return value;
  }
  return 0.0f;
}

std::string Text(const nlohmann::json& node, const char* key) {
  if (!node.is_object()) return "";
  auto it = node.find(key);
  if (it == node.end() || it->is_null()) return "";
  if (it->is_string()) return it->get<std::string>();
  // Other kinds become their JSON text: 5 gives "5" and true gives "true". Strings return above
  // because dump would add quotes.
  return it->dump();
}

bool Has(const nlohmann::json& node, const char* key) {
  // A member holding null counts as present here, although Text reads it as empty.
  return node.is_object() && node.contains(key);
}

}  // namespace game::config_reading
