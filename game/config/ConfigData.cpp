/*
 * Turns underscore-separated text into vectors and quaternions and fills configuration records
 * with them. The parsers hand back an empty optional on malformed text, and the setters assign a
 * field after a successful parse, so a bad string leaves the earlier value standing. Obstacle
 * entries take their numbers from JSON instead, and steps are looked up by number.
 */
#include "game/config/ConfigData.h"

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cmath>

#include "engine/text/number_text.h"
#include "game/config/ConfigReading.h"
#include "game/config/KeyConfig.h"

namespace game {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

template <std::size_t N>
bool parseFloats(std::string_view text, std::array<float, N>& out) {
  std::size_t filled = 0;
  // Stops once N parts are read, so for N = 3 "1_2_3_4" gives 1, 2, 3, while "1_2" runs out with
  // two filled and "1__3" fails on its empty part. On failure out may be partly written; the
  // callers discard it.
  while (filled < N) {
    const auto cut = text.find('_');
    const std::string_view part = trim(text.substr(0, cut));
    if (part.empty()) return false;
    const char* begin = part.data();
    if (*begin == '+') ++begin;
    float value = 0.0f;
    const auto [end, error] = engine::readNumber(begin, part.data() + part.size(), value);
    if (error != std::errc() || end != part.data() + part.size() || !std::isfinite(value))
      return false;
    out[filled++] = value;
    if (cut == std::string_view::npos) break;
    text.remove_prefix(cut + 1);
  }
  return filled == N;
}

}  // namespace

std::optional<glm::vec3> ParseVector3(std::string_view text) {
  std::array<float, 3> v{};
  if (!parseFloats(text, v)) return std::nullopt;
  return glm::vec3(v[0], v[1], v[2]);
}

std::optional<glm::quat> ParseQuaternion(std::string_view text) {
  std::array<float, 4> v{};
  if (!parseFloats(text, v)) return std::nullopt;
  // The glm constructor takes w first while the text has it last: "0_0_0_1" becomes quat(1, 0, 0,
  // 0), the identity.
  return glm::quat(v[3], v[0], v[1], v[2]);
}

bool TargetData::SetRotation(std::string_view str) {
  auto q = ParseQuaternion(str);
  if (q) rotation = *q;
  return q.has_value();
}
bool TargetData::SetScale(std::string_view str) {
  auto v = ParseVector3(str);
  if (v) scale = *v;
  return v.has_value();
}
bool TargetData::SetPosition(std::string_view str) {
  auto v = ParseVector3(str);
  if (v) position = *v;
  return v.has_value();
}
bool ObstacleBaseData::SetScale(std::string_view str) {
  auto v = ParseVector3(str);
  if (v) scale = *v;
  return v.has_value();
}
bool ObstacleBaseData::SetPosition(std::string_view str) {
  auto v = ParseVector3(str);
  if (v) position = *v;
  return v.has_value();
}

void ObstacleData::OnInit(const nlohmann::json& jsonNode) {
  obj_type = config_reading::Int(jsonNode, KeyConfig::K_OBJ_TYPE);
  index = config_reading::Int(jsonNode, KeyConfig::K_INDEX);
}

const StepData* LevelData::GetStepData(int wanted) const {
  // A StepData whose number was not set holds 0, so 0 must not match one. The pointer returned
  // below points into stepList and is valid until that list changes.
  if (wanted <= 0) return nullptr;
  for (const auto& s : stepList)
    if (s.step == wanted) return &s;
  return nullptr;
}

}  // namespace game
