/*
 * Gives typed access to a key-value store picked anew on each call: GameContext::store when set,
 * otherwise one in-memory store kept for the process. Setting or clearing that pointer therefore
 * takes effect at the next call, and nothing is copied between the two stores.
 */
#include "game/core/DataManager.h"

#include "engine/log/log.h"
#include "game/core/GameContext.h"

namespace game {
namespace {
// A game without a store still plays; nothing it sets outlives the run.
struct MemoryRecord {
  engine::MemoryStore store;
  // Limits the warning to one until ForgetMemoryRecord clears it.
  bool warned = false;
};
MemoryRecord& memoryRecord() {
  static MemoryRecord record;
  return record;
}

engine::KeyValueStore* store() {
  if (!GameContext::store) {
    MemoryRecord& fallback = memoryRecord();
    if (!fallback.warned) {
      engine::log::warn("no persistent store is set; the player record lives in memory only");
      fallback.warned = true;
    }
    return &fallback.store;
  }
  return GameContext::store;
}
}  // namespace

void DataManager::ForgetMemoryRecord() {
  MemoryRecord& fallback = memoryRecord();
  fallback.store.removeAll();
  fallback.warned = false;
}

std::string DataManager::GetCacheString(std::string_view key) {
  // A missing key and a stored empty string look the same to the caller.
  return store()->getString(key).value_or("");
}
void DataManager::SetCacheString(std::string_view key, std::string_view value) {
  store()->setString(key, value);
}
int32_t DataManager::GetCacheInt(std::string_view key) {
  return store()->getInt(key).value_or(0);
}
void DataManager::SetCacheInt(std::string_view key, int32_t value) {
  store()->setInt(key, value);
}
float DataManager::GetCacheFloat(std::string_view key) {
  return store()->getFloat(key).value_or(0.0f);
}
void DataManager::SetCacheFloat(std::string_view key, float value) {
  store()->setFloat(key, value);
}
void DataManager::RemoveCache(std::string_view key) {
  store()->remove(key);
}
void DataManager::RemoveAllCache() {
  store()->removeAll();
}
engine::KeyValueStore::Transaction DataManager::Transaction() {
  // The scope is tied to the store picked now; if GameContext::store changes while it lives, later
  // writes go to the other store.
  return engine::KeyValueStore::Transaction(*store());
}

}  // namespace game
