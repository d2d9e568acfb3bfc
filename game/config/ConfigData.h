#pragma once
/// The configuration records: plain data owned by GameDataManager's tables, read-only elsewhere.

#include <nlohmann/json_fwd.hpp>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

/// Parses "x_y_z" (further parts ignored); none when a part is missing or not a number. Numbers
/// are read with "." whatever the device's language.
std::optional<glm::vec3> ParseVector3(std::string_view text);
/// Parses "x_y_z_w" into a quaternion with those components; none as above.
std::optional<glm::quat> ParseQuaternion(std::string_view text);

struct GunData {
  int gunType = 0;
  int bulletType = 0;
  float bulletSpeed = 0.0f;
  /// Seconds before an unspent bullet is removed.
  float bulletLifetime = 0.0f;
  /// Shop icon name under "Textures/ui/".
  std::string iconUrl;
  void Reset() { *this = GunData{}; }
};

struct TargetData {
  int targetType = 0;
  std::string iconUrl;
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};
  glm::vec3 position{0.0f};
  /// Template file name under "Prefabs/Target/"; none when never read.
  std::optional<std::string> path;
  /// Each returns false, leaving the field as it was, when the text is malformed.
  bool SetRotation(std::string_view str);
  bool SetScale(std::string_view str);
  bool SetPosition(std::string_view str);
  void Reset() {
    targetType = 0;
    iconUrl.clear();
  }
};

struct ObstacleBaseData {
  int type = 0;
  glm::vec3 scale{1.0f};
  glm::vec3 position{0.0f};
  /// Template file name under "Prefabs/Obstacle/"; none when never read.
  std::optional<std::string> path;
  bool SetScale(std::string_view str);
  bool SetPosition(std::string_view str);
  void Reset() {
    type = 0;
    path = "";
    position = glm::vec3(0.0f);
    scale = glm::vec3(1.0f);
  }
};

struct ObstacleData {
  virtual ~ObstacleData() = default;
  int obj_type = 0;
  int index = 0;
  /// Reads obj_type and index from one entry of an obstacle list.
  virtual void OnInit(const nlohmann::json& jsonNode);
};

struct StepData {
  int step = 0;
  int obstacle_strategy = 0;
  std::vector<ObstacleData> obstacleList;
  void Clear() {
    step = 0;
    obstacle_strategy = 0;
    obstacleList.clear();
  }
};

struct LevelData {
  int level = 0;
  int stepNum = 0;
  std::vector<StepData> stepList;
  /// The first step carrying number `step`; null for 0 or less or when none matches.
  const StepData* GetStepData(int step) const;
  void Clear() {
    level = 0;
    stepNum = 0;
    stepList.clear();
  }
};

}  // namespace game
