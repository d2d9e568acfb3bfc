#pragma once
/// Values that outlive the game: integers, floats and texts under text keys, kept in an SQLite
/// file on disk, or in memory for tests.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

/// A record of values under text keys. Each key holds one value of one kind at a time; setting a
/// key replaces what it held, whatever its kind. Every change takes effect at once (there is no
/// flush). A store is used from one thread only.
class KeyValueStore {
 public:
  /// One value, of the kind it was set as.
  using Value = std::variant<int32_t, float, std::string>;

  /// A key with its value, as listed by entries().
  struct Entry {
    std::string key;  ///< The key, as it was set.
    Value value;      ///< Its value.
    bool operator==(const Entry&) const = default;
  };

  virtual ~KeyValueStore() = default;
  KeyValueStore(const KeyValueStore&) = delete;
  KeyValueStore& operator=(const KeyValueStore&) = delete;

  /// The integer under `key`; none when the key is absent or holds another kind.
  std::optional<int32_t> getInt(std::string_view key) const;
  /// The float under `key`; none when the key is absent or holds another kind.
  std::optional<float> getFloat(std::string_view key) const;
  /// The text under `key`; none when the key is absent or holds another kind.
  std::optional<std::string> getString(std::string_view key) const;

  /// Puts an integer under `key`.
  void setInt(std::string_view key, int32_t value);
  /// Puts a float under `key`.
  void setFloat(std::string_view key, float value);
  /// Puts a text under `key`.
  void setString(std::string_view key, std::string_view value);

  /// The value under `key`, of whichever kind; none when the key is absent.
  virtual std::optional<Value> get(std::string_view key) const = 0;
  /// Puts `value` under `key`, replacing what the key held.
  virtual void set(std::string_view key, Value value) = 0;
  /// Forgets `key`; nothing happens when it is absent.
  virtual void remove(std::string_view key) = 0;
  /// Forgets every key.
  virtual void removeAll() = 0;
  /// Every key with its value, sorted by key (byte by byte).
  virtual std::vector<Entry> entries() const = 0;
  /// False once a change could not be saved; each such failure is logged with its key. The store
  /// still answers with the changes made since it was opened.
  virtual bool healthy() const = 0;

 protected:
  KeyValueStore() = default;
};

/// Keeps values in memory only; they are gone with the store. The backend for tests.
class MemoryStore final : public KeyValueStore {
 public:
  /// See KeyValueStore::get.
  std::optional<Value> get(std::string_view key) const override;
  /// See KeyValueStore::set.
  void set(std::string_view key, Value value) override;
  /// See KeyValueStore::remove.
  void remove(std::string_view key) override;
  /// See KeyValueStore::removeAll.
  void removeAll() override;
  /// See KeyValueStore::entries.
  std::vector<Entry> entries() const override;
  /// Always true: nothing here can fail to be saved.
  bool healthy() const override { return true; }

 private:
  std::map<std::string, Value, std::less<>> values_;
};

/// Keeps values in an SQLite file. Each change is its own transaction, committed before the call
/// returns, so a crash or a kill of the process loses none that returned (a power cut may lose
/// the last few, but never leaves the store damaged).
class SqliteStore final : public KeyValueStore {
 public:
  /// Opens the store in the file at `path`, creating it and its folder when missing. A file that
  /// cannot be used as a store (damaged, not a database, holding other tables) is renamed, with
  /// its `-wal`, `-shm` and `-journal` companions, to `<path>.corrupt-<UTC time>` and a fresh
  /// store started in its place. When no store can be kept at `path` at all, the values are kept in
  /// memory only and healthy() is false. Every such event is logged. Never returns null.
  static std::unique_ptr<SqliteStore> open(const std::string& path);
  ~SqliteStore() override;

  /// See KeyValueStore::get.
  std::optional<Value> get(std::string_view key) const override;
  /// See KeyValueStore::set.
  void set(std::string_view key, Value value) override;
  /// See KeyValueStore::remove.
  void remove(std::string_view key) override;
  /// See KeyValueStore::removeAll.
  void removeAll() override;
  /// See KeyValueStore::entries.
  std::vector<Entry> entries() const override;
  /// See KeyValueStore::healthy; also false when the values are kept in memory only.
  bool healthy() const override;

 private:
  class Impl;
  explicit SqliteStore(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
