#pragma once
/// Process-wide shooting settings, the fixed template paths of the coins and the obstacle colour.

#include <glm/glm.hpp>

namespace game {

struct SystemConfig {
  /// Whether the HUD may fire; written only by the stage flow.
  static inline bool canShoot = true;
  /// Kept for the HUD; nothing reads it.
  static inline bool blockShoot = false;
  /// Seconds between two accepted shots.
  static inline float fireRate = 0.8f;

  static constexpr const char* URL_RAW_GOLD = "Prefabs/Gizmos/rawjinbi";
  static constexpr const char* URL_GOLD = "Prefabs/Gizmos/gold";
  static constexpr const char* URL_TARGET_GOLD = "Prefabs/Gizmos/gold_target";
  /// The obstacle type that stands for a gold coin.
  static constexpr int OBSTACLE_TYPE_GOLD = 100;
  /// The colour of every obstacle and obstacle fragment, components 0..1 (169, 120, 92).
  static inline const glm::vec4 OBSTACLE_COLOR{169.0f / 255.0f, 120.0f / 255.0f, 92.0f / 255.0f,
                                               1.0f};

  /// Back to the start-of-process values (between tests).
  static void Reset() {
    canShoot = true;
    blockShoot = false;
    fireRate = 0.8f;
  }
};

/// The scene tags that shots tell what they struck by.
struct TagsConfig {
  static constexpr const char* TAG_GUN = "Gun";
  static constexpr const char* TAG_TARGET = "Target";
  static constexpr const char* TAG_BULLET = "Bullet";
  static constexpr const char* TAG_OBSTACLE = "Obstacle";
  static constexpr const char* TAG_FRAGMENT = "Fragment";
  static constexpr const char* TAG_OBSTACLE_FRAGMENT = "ObstacleFragment";
  static constexpr const char* TAG_GOLD = "Gold";
  static constexpr const char* TAG_GOLD_FRAGMENT = "GoldFragment";
  static constexpr const char* TAG_TARGET_GOLD = "TargetGold";
  static constexpr const char* TAG_TARGET_GOLD_FRAGMENT = "TargetGoldFragment";
};

}  // namespace game
