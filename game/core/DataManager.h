#pragma once
/// Typed access to the persistent key-value store (GameContext::store). Missing keys read as
/// "", 0 or 0.0.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/storage/store.h"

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
  /// Everything saved while the scope it gives lives is one commit of the store, kept or lost
  /// as a whole; a scope opened inside another joins it. One change the player makes is one
  /// scope, opened and closed within a frame (never across a timed sequence's wait).
  static engine::KeyValueStore::Transaction Transaction();
  /// Empties the record a game without a store keeps in memory, and warns again at its next use.
  static void ForgetMemoryRecord();
};

}  // namespace game
