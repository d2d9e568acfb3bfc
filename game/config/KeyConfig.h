/*
 * Holds the JSON member names as compile-time string constants, so code that reads a configuration
 * document can name a member without repeating its spelling. There is no state and nothing to set
 * up. Each literal has to match the documents letter for letter, case included, because JSON
 * member names are compared exactly.
 */
#pragma once
/// The member names of the configuration files.

namespace game {

struct KeyConfig {
  static constexpr const char* K_LEVEL = "level";
  static constexpr const char* K_STEP = "step";
  static constexpr const char* K_DATA = "data";
  static constexpr const char* K_X = "x";
  static constexpr const char* K_Y = "y";
  static constexpr const char* K_Z = "z";
  static constexpr const char* K_INDEX = "index";
  static constexpr const char* K_SPEED = "speed";
  static constexpr const char* K_LIFETIME = "lifetime";
  static constexpr const char* K_ICON_URL = "icon";
  static constexpr const char* K_POSITION = "position";
  static constexpr const char* K_ROTATION = "rotation";
  static constexpr const char* K_SCALE = "scale";
  static constexpr const char* K_PATH = "path";
  static constexpr const char* K_TYPE = "type";
  static constexpr const char* K_OBSTACLE_ROOT = "obstacle_root";
  static constexpr const char* K_OBSTACLE_STRATEGY = "obstacle_strategy";
  static constexpr const char* K_OBSTACLE_LIST = "obstacle_list";
  static constexpr const char* K_OBJ_TYPE = "obj_type";
  static constexpr const char* K_TARGET_ROOT = "target_root";
  static constexpr const char* K_TARGET = "target";
  // The literal cannot be worked out from the constant's name: this one is "tar_type", while
  // K_GUN_TYPE below is "gunType" and K_OBJ_TYPE above is "obj_type".
  static constexpr const char* K_TARGET_TYPE = "tar_type";
  static constexpr const char* K_GUN_ROOT = "gun_root";
  static constexpr const char* K_GUN = "gun";
  static constexpr const char* K_GUN_TYPE = "gunType";
  static constexpr const char* K_BULLET_TYPE = "bulletType";
};

}  // namespace game
