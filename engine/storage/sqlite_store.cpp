#include "engine/storage/store.h"

#include <fmt/chrono.h>
#include <fmt/ranges.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <utility>

#include "engine/log/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using Value = KeyValueStore::Value;

constexpr std::string_view kIntKind = "int";
constexpr std::string_view kFloatKind = "float";
constexpr std::string_view kTextKind = "text";

// Only the value column of the row's kind is set; the others stay NULL. A float is kept as its
// bit pattern, as SQLite's REAL would turn -0 into 0 and a NaN into NULL.
constexpr const char* kCreateTable =
    "CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, "
    "int_value INTEGER, float_bits INTEGER, text_value TEXT) WITHOUT ROWID";

// A column as `PRAGMA table_info` describes it.
struct Column {
  std::string name;
  std::string type;
  int notNull = 0;
  int primaryKey = 0;
  bool operator==(const Column&) const = default;
};

// The files SQLite may keep beside a database, named by what it appends to the path.
constexpr std::array<std::string_view, 3> kCompanions{"-wal", "-shm", "-journal"};

constexpr int kBusyTimeoutMs = 250;

// Why a file could not be opened as a store.
class OpenFailure : public std::runtime_error {
 public:
  // `fileAtFault`: the file itself is unusable, so moving it aside and starting afresh helps.
  // Otherwise the folder or the system failed, and the file is left where it is.
  OpenFailure(bool fileAtFault, const std::string& reason)
      : std::runtime_error(reason), fileAtFault_(fileAtFault) {}
  bool fileAtFault() const { return fileAtFault_; }

 private:
  bool fileAtFault_;
};

struct CloseDatabase {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct FinalizeStatement {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// Whether an SQLite error met while opening `path` is the file's own fault. A permission error is
// only when the file's own permissions refuse this process, not when the folder does.
bool fileAtFault(int code, const std::string& path) {
  switch (code & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return true;
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
      return ::access(path.c_str(), R_OK | W_OK) != 0 && errno == EACCES;
    default:
      return false;
  }
}

std::string columnText(sqlite3_stmt* row, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
  if (text == nullptr) return {};
  return std::string(text, static_cast<size_t>(sqlite3_column_bytes(row, column)));
}

// Binds without copying: every statement is stepped, then reset and cleared, before the bound
// text goes away.
bool bindText(sqlite3_stmt* statement, int index, std::string_view text) {
  // A null pointer would bind NULL rather than an empty text.
  const char* bytes = text.data() != nullptr ? text.data() : "";
  return sqlite3_bind_text64(statement, index, bytes, text.size(), SQLITE_STATIC, SQLITE_UTF8) ==
         SQLITE_OK;
}

// Binds a value to the kind and value parameters of the statement that saves an entry.
struct BindValue {
  sqlite3_stmt* statement;
  bool operator()(int32_t number) const {
    return bindText(statement, 2, kIntKind) && sqlite3_bind_int(statement, 3, number) == SQLITE_OK;
  }
  bool operator()(float number) const {
    return bindText(statement, 2, kFloatKind) &&
           sqlite3_bind_int64(statement, 4, std::bit_cast<uint32_t>(number)) == SQLITE_OK;
  }
  bool operator()(const std::string& text) const {
    return bindText(statement, 2, kTextKind) && bindText(statement, 5, text);
  }
};

// The integer in `column` when it is one and fits in T.
template <class T>
std::optional<T> integerIn(sqlite3_stmt* row, int column) {
  if (sqlite3_column_type(row, column) != SQLITE_INTEGER) return std::nullopt;
  const sqlite3_int64 number = sqlite3_column_int64(row, column);
  if (number < std::numeric_limits<T>::min() || number > std::numeric_limits<T>::max()) {
    return std::nullopt;
  }
  return static_cast<T>(number);
}

// The value of a row of `key, kind, int_value, float_bits, text_value`; none when the row holds
// something this store never writes.
std::optional<Value> decodeValue(sqlite3_stmt* row) {
  const std::string kind = columnText(row, 1);
  if (kind == kIntKind) {
    if (const auto number = integerIn<int32_t>(row, 2)) return *number;
  } else if (kind == kFloatKind) {
    if (const auto bits = integerIn<uint32_t>(row, 3)) return std::bit_cast<float>(*bits);
  } else if (kind == kTextKind && sqlite3_column_type(row, 4) == SQLITE_TEXT) {
    return columnText(row, 4);
  }
  return std::nullopt;
}

// The file behind a SqliteStore: one connection, and the statements it keeps for its whole life.
class Disk {
 public:
  // Opens `path`, checks that it holds a sound store (creating the table in a new, empty file)
  // and prepares the statements. Throws OpenFailure.
  explicit Disk(const std::string& path) : path_(path) {
    sqlite3* opened = nullptr;
    const int code =
        sqlite3_open_v2(path.c_str(), &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    db_.reset(opened);
    if (!db_) throw OpenFailure(false, "out of memory");
    if (code != SQLITE_OK) fail(code, "cannot open it");
    // A file found unusable is moved aside as it was: closing must not fold its write-ahead log
    // into it, nor delete the log.
    sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db_.get(), kBusyTimeoutMs);

    checkIntegrity();
    const bool fresh = !checkTables();
    if (sqlite3_db_readonly(db_.get(), "main") == 1) {
      throw OpenFailure(fileAtFault(SQLITE_READONLY, path_), "it is read-only");
    }
    const std::string journal = firstText("PRAGMA journal_mode=WAL", "cannot set it up");
    if (journal != "wal") {
      log::warn("the store {} keeps journal mode '{}', as write-ahead logging is refused", path_,
                journal);
    }
    // With the write-ahead log, a committed set survives the process being killed whatever this
    // says, and NORMAL spares the main thread a flush to the disk on every set (on a phone, long
    // enough to miss frames); only a power cut may lose the last sets, never the store. Without
    // the log, only FULL keeps the store whole through a power cut.
    run(journal == "wal" ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL");
    if (fresh) run(kCreateTable);

    put_ = prepare(
        "REPLACE INTO entries (key, kind, int_value, float_bits, text_value) "
        "VALUES (?1, ?2, ?3, ?4, ?5)",
        SQLITE_PREPARE_PERSISTENT);
    erase_ = prepare("DELETE FROM entries WHERE key = ?1", SQLITE_PREPARE_PERSISTENT);
    eraseAll_ = prepare("DELETE FROM entries", SQLITE_PREPARE_PERSISTENT);
    sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  }

  // Copies every value in the file into `values`. A row that this store never writes is skipped
  // with a warning and left in the file. Throws OpenFailure.
  void loadInto(MemoryStore& values) const {
    const Statement rows =
        prepare("SELECT key, kind, int_value, float_bits, text_value FROM entries");
    while (step(rows.get(), "cannot read its values")) {
      std::string key = columnText(rows.get(), 0);
      if (std::optional<Value> value = decodeValue(rows.get())) {
        values.set(key, std::move(*value));
      } else {
        log::warn("the store {} holds an unreadable value under '{}'; it is skipped", path_, key);
      }
    }
  }

  // Each of these is committed when it returns true; on false, error() tells why.
  bool put(std::string_view key, const Value& value) {
    const bool bound = bindText(put_.get(), 1, key) && std::visit(BindValue{put_.get()}, value);
    return finish(put_.get(), bound);
  }
  bool erase(std::string_view key) { return finish(erase_.get(), bindText(erase_.get(), 1, key)); }
  bool eraseAll() { return finish(eraseAll_.get(), true); }
  const char* error() const { return sqlite3_errmsg(db_.get()); }

 private:
  [[noreturn]] void fail(int code, std::string_view doing) const {
    throw OpenFailure(fileAtFault(code, path_), fmt::format("{}: {}", doing, error()));
  }

  Statement prepare(const char* sql, unsigned flags = 0) const {
    sqlite3_stmt* made = nullptr;
    const int code = sqlite3_prepare_v3(db_.get(), sql, -1, flags, &made, nullptr);
    Statement statement(made);
    if (code != SQLITE_OK) fail(code, "cannot read it");
    return statement;
  }

  // True when `statement` produced a row, false when it is done.
  bool step(sqlite3_stmt* statement, std::string_view doing) const {
    const int code = sqlite3_step(statement);
    if (code == SQLITE_ROW) return true;
    if (code != SQLITE_DONE) fail(code, doing);
    return false;
  }

  void run(const char* sql) const {
    const Statement statement = prepare(sql);
    while (step(statement.get(), "cannot set it up")) {
    }
  }

  // The first column of the first row that `sql` yields.
  std::string firstText(const char* sql, std::string_view doing) const {
    const Statement statement = prepare(sql);
    return step(statement.get(), doing) ? columnText(statement.get(), 0) : "";
  }

  void checkIntegrity() const {
    // The first problem found is enough to tell; SQLite spreads it over several lines.
    std::string verdict = firstText("PRAGMA quick_check(1)", "cannot read it");
    if (verdict == "ok") return;
    std::ranges::replace(verdict, '\n', ' ');
    throw OpenFailure(true, fmt::format("it is damaged: {}", verdict));
  }

  // False for a file with no tables yet; throws when it holds anything but a store's table.
  bool checkTables() const {
    const Statement objects = prepare(
        "SELECT type || ' ' || name FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE "
        "'\\' ORDER BY name");
    std::vector<std::string> found;
    while (step(objects.get(), "cannot read its tables")) {
      found.push_back(columnText(objects.get(), 0));
    }
    if (found.empty()) return false;
    if (found != std::vector<std::string>{"table entries"}) {
      throw OpenFailure(true, fmt::format("it holds {}, not a store", fmt::join(found, ", ")));
    }

    const std::vector<Column> expected{{"key", "TEXT", 1, 1},
                                       {"kind", "TEXT", 1, 0},
                                       {"int_value", "INTEGER", 0, 0},
                                       {"float_bits", "INTEGER", 0, 0},
                                       {"text_value", "TEXT", 0, 0}};
    const Statement columns = prepare("PRAGMA table_info(entries)");
    std::vector<Column> described;
    while (step(columns.get(), "cannot read its table")) {
      described.push_back({columnText(columns.get(), 1), columnText(columns.get(), 2),
                           sqlite3_column_int(columns.get(), 3),
                           sqlite3_column_int(columns.get(), 5)});
    }
    if (described != expected) throw OpenFailure(true, "its entries table has other columns");
    return true;
  }

  // Runs a bound statement and makes it ready for the next call.
  static bool finish(sqlite3_stmt* statement, bool bound) {
    const bool done = bound && sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return done;
  }

  std::string path_;
  Database db_;
  Statement put_;
  Statement erase_;
  Statement eraseAll_;
};

bool nameTaken(const std::string& name) {
  if (fs::exists(fs::symlink_status(name))) return true;
  return std::ranges::any_of(kCompanions, [&](std::string_view suffix) {
    return fs::exists(fs::symlink_status(name + std::string(suffix)));
  });
}

// Renames the file at `path` and its companions to `<path>.corrupt-<UTC time>`, numbering the
// name when it is taken, and returns the file's new name. Throws filesystem_error.
std::string moveAside(const std::string& path) {
  const std::string stamp = fmt::format("{:%Y%m%dT%H%M%SZ}", fmt::gmtime(std::time(nullptr)));
  std::string aside = fmt::format("{}.corrupt-{}", path, stamp);
  for (int number = 2; nameTaken(aside); ++number) {
    aside = fmt::format("{}.corrupt-{}-{}", path, stamp, number);
  }
  // The companions go first: a fresh store must never start beside the old write-ahead log,
  // which SQLite would replay into it.
  for (std::string_view suffix : kCompanions) {
    const std::string companion = path + std::string(suffix);
    if (fs::exists(fs::symlink_status(companion))) {
      fs::rename(companion, aside + std::string(suffix));
    }
  }
  fs::rename(path, aside);
  return aside;
}

// Opens the store at `path` and loads its values; a file that is at fault is moved aside and a
// fresh store started. Throws when no store can be kept at `path`.
std::unique_ptr<Disk> openOrReplace(const std::string& path, MemoryStore& values) {
  // SQLite would make a store that vanishes on closing for either.
  if (path.empty() || path == ":memory:") throw OpenFailure(false, "it names no file");
  const fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) fs::create_directories(parent);
  const fs::file_status status = fs::status(path);
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    throw OpenFailure(false, "it is not a regular file");
  }

  try {
    auto disk = std::make_unique<Disk>(path);
    disk->loadInto(values);
    return disk;
  } catch (const OpenFailure& failure) {
    if (!failure.fileAtFault()) throw;
    values.removeAll();
    std::string aside;
    try {
      aside = moveAside(path);
    } catch (const fs::filesystem_error& moving) {
      throw OpenFailure(
          false, fmt::format("{}, and moving it aside failed: {}", failure.what(), moving.what()));
    }
    log::error("the store {} is unusable ({}); moved it to {} and started a fresh store", path,
               failure.what(), aside);
    return std::make_unique<Disk>(path);
  }
}

}  // namespace

class SqliteStore::Impl {
 public:
  explicit Impl(std::string path) : path_(std::move(path)) {}

  // Opens the file, leaving the store in memory only when no file can be kept.
  void open() {
    try {
      disk_ = openOrReplace(path_, values_);
      healthy_ = true;
      log::info("opened the store {}", path_);
    } catch (const std::exception& failure) {
      values_.removeAll();
      log::error("cannot keep a store in {}: {}; values are kept in memory only", path_,
                 failure.what());
    }
  }

  std::optional<Value> get(std::string_view key) const { return values_.get(key); }

  void set(std::string_view key, Value value) {
    if (disk_ && !disk_->put(key, value)) failed(fmt::format("cannot save '{}'", key));
    values_.set(key, std::move(value));
  }

  void remove(std::string_view key) {
    if (disk_ && !disk_->erase(key)) failed(fmt::format("cannot remove '{}'", key));
    values_.remove(key);
  }

  void removeAll() {
    if (disk_ && !disk_->eraseAll()) failed("cannot remove all values");
    values_.removeAll();
  }

  std::vector<Entry> entries() const { return values_.entries(); }
  bool healthy() const { return healthy_; }

 private:
  void failed(const std::string& what) {
    healthy_ = false;
    log::error("the store {}: {}: {}; the change is kept in memory only", path_, what,
               disk_->error());
  }

  std::string path_;
  // Every value, so that reads never touch the disk and a change that could not be saved still
  // holds for this run.
  MemoryStore values_;
  std::unique_ptr<Disk> disk_;  // Null when values are kept in memory only.
  bool healthy_ = false;
};

std::unique_ptr<SqliteStore> SqliteStore::open(const std::string& path) {
  auto impl = std::make_unique<Impl>(path);
  impl->open();
  return std::unique_ptr<SqliteStore>(new SqliteStore(std::move(impl)));
}

SqliteStore::SqliteStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SqliteStore::~SqliteStore() = default;

std::optional<KeyValueStore::Value> SqliteStore::get(std::string_view key) const {
  return impl_->get(key);
}
void SqliteStore::set(std::string_view key, Value value) {
  impl_->set(key, std::move(value));
}
void SqliteStore::remove(std::string_view key) {
  impl_->remove(key);
}
void SqliteStore::removeAll() {
  impl_->removeAll();
}
std::vector<KeyValueStore::Entry> SqliteStore::entries() const {
  return impl_->entries();
}
bool SqliteStore::healthy() const {
  return impl_->healthy();
}

}  // namespace engine
