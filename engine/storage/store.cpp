/*
 * Typed reads and writes go through the virtual get and set, so they work alike on each backend.
 * Nested transactions share one counter on the store, and the scope that brings it to zero
 * commits. The in-memory backend changes its map at once.
 */
#include "engine/storage/store.h"

#include <utility>

namespace engine {
namespace {

template <class T>
std::optional<T> getAs(const KeyValueStore& store, std::string_view key) {
  std::optional<KeyValueStore::Value> value = store.get(key);
  // get() returns a copy, so moving from it leaves the store intact. An int32_t 3 asked for as
  // float gives none, not 3.0.
  if (T* held = value ? std::get_if<T>(&*value) : nullptr) return std::move(*held);
  return std::nullopt;
}

}  // namespace

KeyValueStore::Transaction::Transaction(KeyValueStore& store) : _store(store) {
  ++_store._openTransactions;
}

KeyValueStore::Transaction::~Transaction() {
  // With two scopes open, the inner end leaves 1 and commits nothing; the outer reaches 0, so
  // inTransaction() is already false during the commit.
  if (--_store._openTransactions == 0) _store.commitTransaction();
}

std::optional<int32_t> KeyValueStore::getInt(std::string_view key) const {
  return getAs<int32_t>(*this, key);
}

std::optional<float> KeyValueStore::getFloat(std::string_view key) const {
  return getAs<float>(*this, key);
}

std::optional<std::string> KeyValueStore::getString(std::string_view key) const {
  return getAs<std::string>(*this, key);
}

void KeyValueStore::setInt(std::string_view key, int32_t value) {
  set(key, value);
}
void KeyValueStore::setFloat(std::string_view key, float value) {
  set(key, value);
}
void KeyValueStore::setString(std::string_view key, std::string_view value) {
  set(key, std::string(value));
}

std::optional<KeyValueStore::Value> MemoryStore::get(std::string_view key) const {
  // The map's std::less<> compares string_view directly, so lookups build no temporary string.
  const auto found = _values.find(key);
  if (found == _values.end()) return std::nullopt;
  return found->second;
}

void MemoryStore::set(std::string_view key, Value value) {
  const auto found = _values.find(key);
  if (found == _values.end()) {
    _values.emplace(std::string(key), std::move(value));
  } else {
    found->second = std::move(value);
  }
}

void MemoryStore::remove(std::string_view key) {
  const auto found = _values.find(key);
  if (found != _values.end()) _values.erase(found);
}

void MemoryStore::removeAll() {
  _values.clear();
}

std::vector<KeyValueStore::Entry> MemoryStore::entries() const {
  std::vector<Entry> listed;
  listed.reserve(_values.size());
  // Map order supplies the promised sorting by key.
  for (const auto& [key, value] : _values) listed.push_back({key, value});
  return listed;
}

}  // namespace engine
