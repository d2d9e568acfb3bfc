#pragma once
/// Typed access to the persistent key-value store (GameContext::store). Missing keys read as
/// "", 0 or 0.0.

#include <cstdint>
#include <string>
#include <string_view>

namespace game {

class DataManager {
 public:
  static std::string GetCacheString(std::string_view key);
  static void SetCacheString(std::string_view key, std::string_view value);
  static int32_t GetCacheInt(std::string_view key);
  static void SetCacheInt(std::string_view key, int32_t value);
  static float GetCacheFloat(std::string_view key);
  static void SetCacheFloat(std::string_view key, float value);
  static void RemoveCache(std::string_view key);
  static void RemoveAllCache();
};

}  // namespace game
