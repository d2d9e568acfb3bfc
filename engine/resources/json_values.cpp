/*
 * Looks up members of a JSON object by key and converts them to plain C++ and glm values. Each
 * reader checks the stored type before converting and returns the caller's fallback when the check
 * fails, so a wrong type raises no exception. Nothing is logged here, so a caller cannot tell a
 * fallback from an equal stored value.
 */
#include "engine/resources/json_values.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace engine::json {

namespace {
// Out-of-range numbers would make the narrowing conversion undefined; they read as unusable.
bool asFloat(const nlohmann::json& value, float& out) {
  if (!value.is_number()) return false;
  const double d = value.get<double>();
  // Written as a negated <= so that NaN, which fails the comparison, is refused too. 1e39 is a
  // valid double but is refused as beyond float's range.
  if (!(std::abs(d) <= static_cast<double>(std::numeric_limits<float>::max()))) return false;
  out = static_cast<float>(d);
  return true;
}
}  // namespace

float number(const nlohmann::json& data, const char* key, float fallback) {
  auto it = data.find(key);
  float value = fallback;
  return it != data.end() && asFloat(*it, value) ? value : fallback;
}

int integer(const nlohmann::json& data, const char* key, int fallback) {
  auto it = data.find(key);
  if (it == data.end() || !it->is_number()) return fallback;
  const double d = it->get<double>();
  // The test comes before the cast because converting an out-of-range double to int is undefined.
  // Fractions are cut toward zero: 2.9 gives 2 and -2.9 gives -2.
  if (!(d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max()))
    return fallback;
  return static_cast<int>(d);
}

bool boolean(const nlohmann::json& data, const char* key, bool fallback) {
  auto it = data.find(key);
  return it != data.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

std::string text(const nlohmann::json& data, const char* key, const std::string& fallback) {
  auto it = data.find(key);
  return it != data.end() && it->is_string() ? it->get<std::string>() : fallback;
}

namespace {
// Elements past `count` are ignored. A failure part way leaves `out` partly overwritten, so
// callers use it only after true.
bool numbers(const nlohmann::json& value, float* out, std::size_t count) {
  if (!value.is_array() || value.size() < count) return false;
  for (std::size_t i = 0; i < count; ++i)
    if (!asFloat(value[i], out[i])) return false;
  return true;
}
}  // namespace

glm::vec2 vec2(const nlohmann::json& data, const char* key, glm::vec2 fallback) {
  auto it = data.find(key);
  if (it == data.end()) return fallback;
  float v[2];
  return numbers(*it, v, 2) ? glm::vec2(v[0], v[1]) : fallback;
}

glm::vec3 vec3(const nlohmann::json& data, const char* key, glm::vec3 fallback) {
  auto it = data.find(key);
  if (it == data.end()) return fallback;
  if (float n = 0.0f; asFloat(*it, n)) return glm::vec3(n);
  float v[3];
  return numbers(*it, v, 3) ? glm::vec3(v[0], v[1], v[2]) : fallback;
}

glm::vec4 color(const nlohmann::json& data, const char* key, glm::vec4 fallback) {
  auto it = data.find(key);
  if (it == data.end()) return fallback;
  if (it->is_string()) {
    const std::string s = it->get<std::string>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return fallback;
    // strtoul would accept a sign or leading spaces, so the digits are checked first. The unsigned
    // char parameter keeps isxdigit within its defined range.
    if (!std::all_of(s.begin() + 1, s.end(), [](unsigned char c) { return std::isxdigit(c); }))
      return fallback;
    const unsigned long packed = std::strtoul(s.c_str() + 1, nullptr, 16);
    const bool alpha = s.size() == 9;
    // "#ff8000" becomes 0xff8000ff, so both lengths unpack from the same four bytes, here to about
    // (1, 0.5, 0, 1).
    const unsigned long rgba = alpha ? packed : (packed << 8) | 0xffu;
    return glm::vec4(static_cast<float>((rgba >> 24) & 0xff),
                     static_cast<float>((rgba >> 16) & 0xff),
                     static_cast<float>((rgba >> 8) & 0xff), static_cast<float>(rgba & 0xff)) /
           255.0f;
  }
  float v[4] = {0, 0, 0, 1};
  if (numbers(*it, v, 4)) return glm::vec4(v[0], v[1], v[2], v[3]);
  if (numbers(*it, v, 3)) return glm::vec4(v[0], v[1], v[2], 1.0f);
  return fallback;
}

}  // namespace engine::json
