#pragma once
/// Values that outlive the game: integers, floats and texts under text keys, kept in an SQLite
/// file on disk, or in memory for tests.

#include <cstdint>
#include <functional>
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
/// flush): alone, or with the other changes of the Transaction it is made in. A store is used from
/// one thread only.
class KeyValueStore {
 public:
  /// A scope whose changes (sets, removes, clears) are kept together: they are committed when the
  /// outermost scope open on the store ends, all of them or none. A scope opened inside another
  /// joins it. Reads inside a scope already see its changes. Keep one only within a frame.
  class [[nodiscard]] Transaction {
   public:
    explicit Transaction(KeyValueStore& store);
    /// Commits the changes when this is the outermost scope.
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

   private:
    KeyValueStore& _store;
  };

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
  /// False while changes are not being saved: after a commit that failed (logged with its keys
  /// and the reason), until one succeeds again. The store still answers with every change made
  /// since it was opened, and the next commit that succeeds saves the failed ones with it.
  virtual bool healthy() const = 0;
  /// How many times saving has stopped since the store was opened: each time healthy() turned
  /// false, and each time the store found its file gone and wrote the record anew (after which
  /// it may be healthy again at once). A store that cannot fail keeps 0.
  virtual int savingStops() const { return 0; }
  /// Whether a Transaction is open on the store.
  bool inTransaction() const { return _openTransactions > 0; }

 protected:
  KeyValueStore() = default;
  /// Called when the outermost Transaction ends: the backend commits what was changed in it.
  virtual void commitTransaction() {}

 private:
  int _openTransactions = 0;
};

/// Keeps values in memory only; they are gone with the store. The backend for tests. Nothing can
/// fail here, so a Transaction only groups changes that are already in effect.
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
  std::map<std::string, Value, std::less<>> _values;
};

/// Keeps values in an SQLite file. A change made outside a Transaction is committed before the
/// call returns, the changes of a Transaction when it ends (setting the value a key holds, or
/// removing an absent key, changes nothing and commits nothing); neither a crash, a kill of the
/// process nor a power cut loses a commit that returned, as each is flushed to the disk. The file
/// is locked for the store's whole life, so a second store on it (another game on the same
/// folder) finds it in use. A commit never waits for another program writing the file: it fails
/// at once and is saved with the next commit that succeeds. After each commit the store checks
/// that its file is still the one at its path; when it was deleted or replaced (its folder
/// deleted in play, say), the whole record is written anew at the path, which the store locks
/// again, and savingStops() counts it.
class SqliteStore final : public KeyValueStore {
 public:
  /// The longest key the store reads or writes, in bytes.
  static constexpr size_t kLargestKey = 4 * 1024;
  /// The longest text value the store reads or writes, in bytes. A key or value beyond these
  /// (which only another program can have put in the file) makes its row damaged: opening sets
  /// such rows aside, and a key or value beyond them that is set is kept for the run only.
  static constexpr size_t kLargestText = 1024 * 1024;

  /// What the store could make of its file.
  enum class Access {
    Writable,    ///< Read, and every commit goes to the file.
    ReadOnly,    ///< Read, but it cannot be written: changes are kept in memory only.
    InUse,       ///< Another program holds the file: nothing was read, changes are kept in memory.
    MemoryOnly,  ///< No store can be kept at the path: changes are kept in memory only.
  };

  /// Opens the store in the file at `path`, creating it and its folder when missing. A file that
  /// cannot be used as a store (damaged, not a database, holding other tables) is renamed, with
  /// its `-wal`, `-shm` and `-journal` companions, to `<path>.corrupt-<UTC time>` and a fresh
  /// store started in its place; a sound file that only cannot be written is read and kept. Rows
  /// beyond kLargestKey or kLargestText are moved, in one commit, to a store file of their own
  /// beside it, `<path>.aside-<UTC time>`. A file held by another program is waited for at most
  /// half a second. Integers stored beyond 32 bits read as the nearest 32-bit value. Every such
  /// event is logged. Never returns null.
  static std::unique_ptr<SqliteStore> open(const std::string& path);
  /// Calls saveBeforeClosing(), unless it was called after the last change.
  ~SqliteStore() override;

  /// Gives changes that could not be saved one last try, waiting at most 3 s for another
  /// program writing the file. True when every change is saved (or none could be, the file being
  /// read-only from the start); false, with an error in the log naming the keys lost, when some
  /// are not.
  bool saveBeforeClosing();

  /// What became of the file at open.
  Access access() const;
  /// Calls `observer` after each commit that reached the file (an empty function stops).
  void setCommitObserver(std::function<void()> observer);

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
  /// See KeyValueStore::healthy; always false unless access() is Writable.
  bool healthy() const override;
  /// See KeyValueStore::savingStops.
  int savingStops() const override;

 protected:
  void commitTransaction() override;

 private:
  class Impl;
  explicit SqliteStore(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> _impl;
};

}  // namespace engine
