#include "engine/storage/store.h"

#include <fcntl.h>
#include <fmt/chrono.h>
#include <fmt/ranges.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <limits>
#include <map>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "engine/log/log.h"
#include "engine/storage/float_bits.h"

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
    "CREATE TABLE {}entries (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, "
    "int_value INTEGER, float_bits INTEGER, text_value TEXT) WITHOUT ROWID";

// A column as `PRAGMA table_info` describes it.
struct Column {
  std::string name;
  std::string type;
  int notNull = 0;
  int primaryKey = 0;
  bool operator==(const Column&) const = default;
};

// What a row may hold, in bytes, beyond which it is read as damaged (see store.h). Each column is
// measured as the bytes it holds, so a number stored as text or a blob counts as well.
const std::string kOversized = fmt::format(
    "coalesce(length(CAST(key AS BLOB)), 0) > {0} OR coalesce(length(CAST(kind AS BLOB)), 0) > {1} "
    "OR coalesce(length(CAST(int_value AS BLOB)), 0) > {1} OR "
    "coalesce(length(CAST(float_bits AS BLOB)), 0) > {1} OR "
    "coalesce(length(CAST(text_value AS BLOB)), 0) > {2}",
    SqliteStore::kLargestKey, 32, SqliteStore::kLargestText);

// The files SQLite may keep beside a database, named by what it appends to the path.
constexpr std::array<std::string_view, 3> kCompanions{"-wal", "-shm", "-journal"};

#ifdef __EMSCRIPTEN__
// In a browser page the file lives in memory and is copied to IndexedDB after each commit (see
// docs/web.md). A rollback journal is gone once its commit ends, so each copy is the database
// alone, whole; a write-ahead log would keep commits in a second file and its index in a shared
// memory map that such a copy does not see.
constexpr std::string_view kJournalMode = "delete";
#else
constexpr std::string_view kJournalMode = "wal";
#endif

// How long opening waits for another program to let go of the file. In play, commits never wait.
constexpr int kOpenWaitMs = 500;
// How long the last commit, as the game closes, waits for another program writing the file.
// Three seconds: a player who closes the game sees the window stay that long at most, and only
// when a commit has already failed; a desktop asks whether to force a window that does not answer
// for five, and a logout's SIGTERM is followed by SIGKILL only after many more.
constexpr int kCloseWaitMs = 3000;

// Whose fault it is that a file could not be opened as a writable store.
enum class Fault {
  File,       // the file itself is unusable: moving it aside and starting afresh helps
  InUse,      // another program holds it
  ReadOnly,   // it is sound, but cannot be written
  Elsewhere,  // the folder or the system failed; the file is left where it is
};

class OpenFailure : public std::runtime_error {
 public:
  OpenFailure(Fault fault, const std::string& reason) : std::runtime_error(reason), _fault(fault) {}
  Fault fault() const { return _fault; }

 private:
  Fault _fault;
};

constexpr int kLockRetryMs = 50;

std::string errnoText() {
  return std::system_category().message(errno);
}

class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : _fd(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : _fd(std::exchange(other._fd, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      reset();
      _fd = std::exchange(other._fd, -1);
    }
    return *this;
  }
  ~FileDescriptor() { reset(); }
  explicit operator bool() const { return _fd >= 0; }
  int get() const { return _fd; }

 private:
  void reset() {
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
  }
  int _fd = -1;
};

struct CloseDatabase {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct FinalizeStatement {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// What an SQLite error met while opening says about the file. Permissions never make a file
// unusable: a file that cannot be read or written is left alone.
Fault faultOf(int code) {
  switch (code & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return Fault::File;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return Fault::InUse;
    case SQLITE_READONLY:
      return Fault::ReadOnly;
    default:
      return Fault::Elsewhere;
  }
}

// `path` with the characters that mean something in a URI escaped.
std::string uriPath(const std::string& path) {
  std::string escaped;
  for (const char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      escaped += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    } else {
      escaped += c;
    }
  }
  return escaped;
}

bool folderWritable(const std::string& path) {
  const fs::path parent = fs::path(path).parent_path();
  return ::access(parent.empty() ? "." : parent.c_str(), W_OK) == 0;
}

// Whether an existing file at `path` can be read but not written, where it is.
bool readOnlyFile(const std::string& path) {
  return fs::exists(path) && ::access(path.c_str(), R_OK) == 0 &&
         (::access(path.c_str(), W_OK) != 0 || !folderWritable(path));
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
           sqlite3_bind_int64(statement, 4, floatBits(number)) == SQLITE_OK;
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
// something this store never writes. An integer beyond 32 bits (written by something else) reads
// as the nearest 32-bit one, and `widened` says so.
std::optional<Value> decodeValue(sqlite3_stmt* row, bool& widened) {
  const std::string kind = columnText(row, 1);
  widened = false;
  if (kind == kIntKind) {
    if (sqlite3_column_type(row, 2) != SQLITE_INTEGER) return std::nullopt;
    const sqlite3_int64 number = sqlite3_column_int64(row, 2);
    const sqlite3_int64 clamped = std::clamp<sqlite3_int64>(
        number, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    widened = clamped != number;
    return static_cast<int32_t>(clamped);
  }
  if (kind == kFloatKind) {
    if (const auto bits = integerIn<uint32_t>(row, 3)) return floatFromBits(*bits);
  } else if (kind == kTextKind && sqlite3_column_type(row, 4) == SQLITE_TEXT) {
    return columnText(row, 4);
  }
  return std::nullopt;
}

// Whether two values are the same bit for bit: -0 is not 0, and a NaN is the same as itself.
bool sameBits(const Value& a, const Value& b) {
  const float* x = std::get_if<float>(&a);
  const float* y = std::get_if<float>(&b);
  if (x == nullptr || y == nullptr) return a == b;
  return floatBits(*x) == floatBits(*y);
}

bool nameTaken(const std::string& name) {
  if (fs::exists(fs::symlink_status(name))) return true;
  return std::any_of(kCompanions.begin(), kCompanions.end(), [&](std::string_view suffix) {
    return fs::exists(fs::symlink_status(name + std::string(suffix)));
  });
}

// `<stem>-<UTC time>`, numbered when a file (or a companion) of that name is there.
std::string freeName(const std::string& stem) {
  const std::string stamp = fmt::format("{:%Y%m%dT%H%M%SZ}", fmt::gmtime(std::time(nullptr)));
  std::string name = fmt::format("{}-{}", stem, stamp);
  for (int number = 2; nameTaken(name); ++number)
    name = fmt::format("{}-{}-{}", stem, stamp, number);
  return name;
}

// Changes waiting for a commit: a value to put, or none to erase the key.
using Pending = std::map<std::string, std::optional<Value>, std::less<>>;

// The file behind a SqliteStore: one connection, and the statements it keeps for its whole life.
class Disk {
 public:
  // Opens `path`, checks that it holds a sound store (creating the table in a new, empty file),
  // takes hold of it for good and prepares the statements. `forReading`: opens it read-only, only
  // to load its values. `waitMs`: how long to wait for another program holding it. Throws
  // OpenFailure.
  Disk(const std::string& path, bool forReading, int waitMs = kOpenWaitMs) : _path(path) {
    if (!forReading) holdFile(waitMs);
    const int flags = forReading ? SQLITE_OPEN_READONLY | SQLITE_OPEN_URI
                                 : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    // Read-only, a store in a folder that cannot be written is read as a file that does not
    // change, as SQLite cannot make its lock files there; that sees no write-ahead log, so
    // only a file without one is read that way.
    const bool logBeside = fs::exists(fs::symlink_status(path + "-wal"));
    const std::string name =
        !forReading ? path
                    : fmt::format("file:{}?{}", uriPath(path),
                                  folderWritable(path) || logBeside ? "mode=ro" : "immutable=1");
    sqlite3* opened = nullptr;
    const int code = sqlite3_open_v2(name.c_str(), &opened, flags, nullptr);
    _db.reset(opened);
    if (!_db) throw OpenFailure(Fault::Elsewhere, "out of memory");
    if (code != SQLITE_OK) fail(code, "cannot open it");
    // A file found unusable is moved aside as it was: closing must not fold its write-ahead log
    // into it, nor delete the log.
    sqlite3_db_config(_db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(_db.get(), waitMs);
    checkIntegrity();
    const bool fresh = !checkTables();
    if (forReading) return;
    if (sqlite3_db_readonly(_db.get(), "main") == 1) {
      throw OpenFailure(Fault::ReadOnly, "it cannot be written");
    }
    const std::string journal =
        firstText(fmt::format("PRAGMA journal_mode={}", kJournalMode).c_str(), "cannot set it up");
    if (journal != kJournalMode) {
      log::warn("the store {} keeps journal mode '{}', as '{}' is refused", _path, journal,
                kJournalMode);
    }
    // A change the screen has shown as done (a purchase, a claim) must outlast a power cut, not
    // only a kill: FULL flushes the write-ahead log to the disk at every commit, before the
    // commit returns. That is a flush per change the player makes, a few a minute
    // (bench/RESULTS.md has its cost).
    run("PRAGMA synchronous=FULL");
    if (fresh) run(fmt::format(kCreateTable, "").c_str());
    if (!fresh) setAsideOversized();
    // From now on a commit that finds another program writing fails at once, and is saved with
    // the next one, rather than holding up the frame.
    sqlite3_busy_timeout(_db.get(), 0);

    _put = prepare(
        "REPLACE INTO entries (key, kind, int_value, float_bits, text_value) "
        "VALUES (?1, ?2, ?3, ?4, ?5)",
        SQLITE_PREPARE_PERSISTENT);
    _erase = prepare("DELETE FROM entries WHERE key = ?1", SQLITE_PREPARE_PERSISTENT);
    _eraseAll = prepare("DELETE FROM entries", SQLITE_PREPARE_PERSISTENT);
    _begin = prepare("BEGIN IMMEDIATE", SQLITE_PREPARE_PERSISTENT);
    _commit = prepare("COMMIT", SQLITE_PREPARE_PERSISTENT);
    _rollback = prepare("ROLLBACK", SQLITE_PREPARE_PERSISTENT);
    sqlite3_db_config(_db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  }

  // Copies every value in the file into `values`. A row that this store never writes is skipped
  // with a warning and left in the file. Throws OpenFailure.
  void loadInto(MemoryStore& values) const {
    // Only a file that cannot be written still holds such rows; they are not read.
    const std::string beyond = firstText(
        fmt::format("SELECT count(*) FROM entries WHERE {}", kOversized).c_str(), "cannot read it");
    if (beyond != "0") {
      log::warn("the store {} holds {} values beyond the store's limits; they are skipped", _path,
                beyond);
    }
    const Statement rows = prepare(
        fmt::format(
            "SELECT key, kind, int_value, float_bits, text_value FROM entries WHERE NOT ({})",
            kOversized)
            .c_str());
    while (step(rows.get(), "cannot read its values")) {
      std::string key = columnText(rows.get(), 0);
      bool widened = false;
      if (std::optional<Value> value = decodeValue(rows.get(), widened)) {
        if (widened) {
          log::warn("the store {} holds {} under '{}', beyond a 32-bit integer; it reads as {}",
                    _path, sqlite3_column_int64(rows.get(), 2), key, std::get<int32_t>(*value));
        }
        values.set(key, std::move(*value));
      } else {
        log::warn("the store {} holds an unreadable value under '{}'; it is skipped", _path, key);
      }
    }
  }

  // Commits every change of `pending` (after erasing every key when `eraseFirst`) in one
  // transaction: all of them or, on false, none; error() then tells why.
  bool commit(const Pending& pending, bool eraseFirst) {
    bool done = finish(_begin.get(), true) && (!eraseFirst || finish(_eraseAll.get(), true));
    for (auto change = pending.begin(); done && change != pending.end(); ++change) {
      const auto& [key, value] = *change;
      done = value ? put(key, *value) : erase(key);
    }
    done = done && finish(_commit.get(), true);
    if (done) return true;
    _error = sqlite3_errmsg(_db.get());
    if (sqlite3_get_autocommit(_db.get()) == 0) finish(_rollback.get(), true);
    return false;
  }
  const std::string& error() const { return _error; }
  // Lets the next commits wait up to `ms` for another program writing the file.
  void waitForTheFile(int ms) { sqlite3_busy_timeout(_db.get(), ms); }

  // Whether the file this store holds is still the one at its path: false once it, or its
  // folder, has been deleted or replaced.
  bool stillAtPath() const {
    struct stat held {};
    struct stat there {};
    if (::fstat(_held.get(), &held) != 0) return true;
    if (::stat(_path.c_str(), &there) != 0) return errno != ENOENT && errno != ENOTDIR;
    return held.st_dev == there.st_dev && held.st_ino == there.st_ino;
  }

  // Lets go of a file that is no longer at the path. Closing then leaves the files at the path
  // alone: it neither folds the log into the file nor deletes the log, both by name.
  void abandon() { sqlite3_db_config(_db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr); }

 private:
  bool put(std::string_view key, const Value& value) {
    const bool bound = bindText(_put.get(), 1, key) && std::visit(BindValue{_put.get()}, value);
    return finish(_put.get(), bound);
  }
  bool erase(std::string_view key) { return finish(_erase.get(), bindText(_erase.get(), 1, key)); }

  // One game plays on one record: the file is locked for this store's life, apart from the locks
  // SQLite takes for its transactions, and a second store finds it held.
  void holdFile(int waitMs) {
    const bool existed = fs::exists(fs::symlink_status(_path));
    _held = FileDescriptor(::open(_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (!_held) throw OpenFailure(Fault::Elsewhere, fmt::format("cannot open it: {}", errnoText()));
    // A new file's name is on the disk only once its folder is: a power cut must not take the
    // whole record with it.
    if (!existed) syncFolder();
    for (int tries = 0; ::flock(_held.get(), LOCK_EX | LOCK_NB) != 0; ++tries) {
      if (errno != EWOULDBLOCK) {
        throw OpenFailure(Fault::Elsewhere, fmt::format("cannot lock it: {}", errnoText()));
      }
      if (tries * kLockRetryMs >= waitMs) {
        throw OpenFailure(Fault::InUse, "another program holds its lock");
      }
      ::usleep(kLockRetryMs * 1000);
    }
  }

  void syncFolder() const {
    const fs::path parent = fs::path(_path).parent_path();
    const FileDescriptor folder(
        ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder) ::fsync(folder.get());
  }

  // Rows beyond the store's limits go, in one commit, to a store file of their own beside the
  // record (`<path>.aside-<UTC time>`), so that nothing is lost and the record never reads them
  // again. Finding a key's place in the record compares it with the rows on the way, and SQLite
  // reads a row that spills over its page whole to compare it: one huge row slows every commit
  // by the time it takes to read it, until it is gone.
  void setAsideOversized() {
    const std::string count = firstText(
        fmt::format("SELECT count(*) FROM entries WHERE {}", kOversized).c_str(), "cannot read it");
    if (count == "0") return;
    const std::string aside = freeName(_path + ".aside");
    try {
      const Statement attach = prepare("ATTACH DATABASE ?1 AS aside");
      if (!bindText(attach.get(), 1, aside)) throw OpenFailure(Fault::Elsewhere, "out of memory");
      step(attach.get(), "cannot make the file");
      run(fmt::format(kCreateTable, "aside.").c_str());
      run("BEGIN IMMEDIATE");
      run(fmt::format("INSERT INTO aside.entries SELECT * FROM main.entries WHERE {}", kOversized)
              .c_str());
      run(fmt::format("DELETE FROM main.entries WHERE {}", kOversized).c_str());
      run("COMMIT");
      run("DETACH DATABASE aside");
      log::warn(
          "the store {} held {} values beyond the store's limits (keys of {} bytes, values "
          "of {}); they are set aside in {}",
          _path, count, SqliteStore::kLargestKey, SqliteStore::kLargestText, aside);
    } catch (const OpenFailure& failure) {
      // Left where they are, they are still never read.
      sqlite3_exec(_db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_exec(_db.get(), "DETACH DATABASE aside", nullptr, nullptr, nullptr);
      log::error(
          "the store {} holds {} values beyond the store's limits and cannot set them "
          "aside in {} ({}); they are skipped",
          _path, count, aside, failure.what());
    }
  }

  [[noreturn]] void fail(int code, std::string_view doing) const {
    throw OpenFailure(faultOf(code), fmt::format("{}: {}", doing, sqlite3_errmsg(_db.get())));
  }

  Statement prepare(const char* sql, unsigned flags = 0) const {
    sqlite3_stmt* made = nullptr;
    const int code = sqlite3_prepare_v3(_db.get(), sql, -1, flags, &made, nullptr);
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
    std::replace(verdict.begin(), verdict.end(), '\n', ' ');
    throw OpenFailure(Fault::File, fmt::format("it is damaged: {}", verdict));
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
      throw OpenFailure(Fault::File,
                        fmt::format("it holds {}, not a store", fmt::join(found, ", ")));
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
    if (described != expected) {
      throw OpenFailure(Fault::File, "its entries table has other columns");
    }
    return true;
  }

  // Runs a bound statement and makes it ready for the next call.
  static bool finish(sqlite3_stmt* statement, bool bound) {
    const bool done = bound && sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return done;
  }

  std::string _path;
  // Closed after the connection: closing another descriptor of the file while SQLite has it open
  // would drop SQLite's own locks.
  FileDescriptor _held;
  Database _db;
  Statement _put;
  Statement _erase;
  Statement _eraseAll;
  Statement _begin;
  Statement _commit;
  Statement _rollback;
  std::string _error;
};

// Renames the file at `path` and its companions to `<path>.corrupt-<UTC time>`, numbering the
// name when it is taken, and returns the file's new name. Throws filesystem_error.
std::string moveAside(const std::string& path) {
  const std::string aside = freeName(path + ".corrupt");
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
// fresh store started. Throws when no writable store can be kept at `path`.
std::unique_ptr<Disk> openOrReplace(const std::string& path, MemoryStore& values,
                                    int waitMs = kOpenWaitMs) {
  // SQLite would make a store that vanishes on closing for either.
  if (path.empty() || path == ":memory:") throw OpenFailure(Fault::Elsewhere, "it names no file");
  const fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) fs::create_directories(parent);
  const fs::file_status status = fs::status(path);
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    throw OpenFailure(Fault::Elsewhere, "it is not a regular file");
  }
  if (readOnlyFile(path)) throw OpenFailure(Fault::ReadOnly, "it or its folder cannot be written");

  try {
    auto disk = std::make_unique<Disk>(path, false, waitMs);
    disk->loadInto(values);
    return disk;
  } catch (const OpenFailure& failure) {
    if (failure.fault() != Fault::File) throw;
    values.removeAll();
    std::string aside;
    try {
      aside = moveAside(path);
    } catch (const fs::filesystem_error& moving) {
      throw OpenFailure(Fault::Elsewhere, fmt::format("{}, and moving it aside failed: {}",
                                                      failure.what(), moving.what()));
    }
    log::error("the store {} is unusable ({}); moved it to {} and started a fresh store", path,
               failure.what(), aside);
    return std::make_unique<Disk>(path, false, waitMs);
  }
}

// At most this many keys are named when a commit fails.
constexpr size_t kKeysNamed = 8;

std::string keysOf(const Pending& pending, bool eraseFirst) {
  std::vector<std::string> named;
  if (eraseFirst) named.emplace_back("every key");
  for (const auto& [key, value] : pending) {
    if (named.size() == kKeysNamed) {
      named.emplace_back(
          fmt::format("{} more", pending.size() + (eraseFirst ? 1 : 0) - named.size()));
      break;
    }
    named.push_back(fmt::format("'{}'", key));
  }
  return fmt::format("{}", fmt::join(named, ", "));
}

}  // namespace

class SqliteStore::Impl {
 public:
  explicit Impl(std::string path) : _path(std::move(path)) {}
  // Unless the closing save has been tried since the last change: what it said was lost stays so.
  ~Impl() {
    if (!_closeTried) saveBeforeClosing();
  }

  // Changes that could not be saved in play get one last try, which may wait for the file;
  // false when some are still not saved, which the log then says.
  bool saveBeforeClosing() {
    _closeTried = true;
    if (!waiting()) return true;
    _closing = true;
    commit(kCloseWaitMs);
    _closing = false;
    if (!waiting()) return true;
    log::error("the store {}: {} could not be saved before the game closed ({}); they are lost",
               _path, keysOf(_pending, _eraseFirst), _lastError);
    return false;
  }

  // Opens the file; when it cannot be written, reads what it can and keeps changes in memory.
  void open() {
    try {
      _disk = openOrReplace(_path, _values);
      _access = Access::Writable;
      _healthy = true;
      log::info("opened the store {}", _path);
      return;
    } catch (const OpenFailure& failure) {
      _values.removeAll();
      if (failure.fault() == Fault::InUse) {
        _access = Access::InUse;
        log::error("the store {} is in use by another program ({}); nothing was read from it",
                   _path, failure.what());
        return;
      }
      if (failure.fault() == Fault::ReadOnly && openForReading()) return;
      log::error("cannot keep a store in {}: {}; values are kept in memory only", _path,
                 failure.what());
    } catch (const std::exception& failure) {
      _values.removeAll();
      log::error("cannot keep a store in {}: {}; values are kept in memory only", _path,
                 failure.what());
    }
    _access = Access::MemoryOnly;
  }

  std::optional<Value> get(std::string_view key) const { return _values.get(key); }

  void set(std::string_view key, Value value) {
    // Setting what a key already holds changes nothing, so nothing is committed.
    if (const std::optional<Value> held = _values.get(key); held && sameBits(*held, value)) return;
    _closeTried = false;
    if (!withinLimits(key, value)) {
      const std::string* text = std::get_if<std::string>(&value);
      log::error(
          "the store {}: a value of {} bytes under a key of {} is beyond the store's "
          "limits; it is kept for this run only",
          _path, text ? text->size() : sizeof(int32_t), key.size());
    } else if (saving()) {
      _pending[std::string(key)] = value;
    }
    _values.set(key, std::move(value));
  }

  void remove(std::string_view key) {
    if (!_values.get(key)) return;
    _closeTried = false;
    if (saving()) _pending[std::string(key)] = std::nullopt;
    _values.remove(key);
  }

  void removeAll() {
    _closeTried = false;
    _pending.clear();
    _eraseFirst = saving();
    _values.removeAll();
  }

  // Commits what changed since the last commit that succeeded, the changes of failed commits
  // included. `waitMs`: how long to wait for a file that has to be opened anew.
  void commit(int waitMs = 0) {
    if (!waiting()) return;
    if (!_disk && !reopen(waitMs)) return;
    if (waitMs > 0) _disk->waitForTheFile(waitMs);
    const bool saved = _disk->commit(_pending, _eraseFirst);
    if (waitMs > 0) _disk->waitForTheFile(0);
    // Saved or not, it went into a file nobody will find again.
    if (!_disk->stillAtPath()) {
      lost();
      if (reopen(waitMs)) commit(waitMs);
      return;
    }
    if (!saved) {
      _lastError = _disk->error();
      stopSaving();
      if (!_closing) {
        log::error(
            "the store {}: cannot save {}: {}; the changes are kept in memory and saved with the "
            "next commit that succeeds",
            _path, keysOf(_pending, _eraseFirst), _lastError);
      }
      return;
    }
    _pending.clear();
    _eraseFirst = false;
    if (!_healthy) log::info("the store {} saves again, with every change kept meanwhile", _path);
    _healthy = true;
    if (_observer) _observer();
  }

  std::vector<Entry> entries() const { return _values.entries(); }
  bool healthy() const { return _healthy; }
  int savingStops() const { return _savingStops; }
  Access access() const { return _access; }
  void setCommitObserver(std::function<void()> observer) { _observer = std::move(observer); }

 private:
  // Loads a sound file that cannot be written; false when it cannot be read either.
  bool openForReading() {
    try {
      Disk(_path, true).loadInto(_values);
    } catch (const std::exception& failure) {
      _values.removeAll();
      log::error("the store {} cannot be written, nor read: {}", _path, failure.what());
      return false;
    }
    _access = Access::ReadOnly;
    log::warn("the store {} cannot be written; its values were read, but no change will be kept",
              _path);
    return true;
  }

  static bool withinLimits(std::string_view key, const Value& value) {
    const std::string* text = std::get_if<std::string>(&value);
    return key.size() <= kLargestKey && (text == nullptr || text->size() <= kLargestText);
  }

  // Whether changes are to be committed: the file could be written when the store opened.
  bool saving() const { return _disk || _access == Access::Writable; }
  // Whether there are changes that no commit has saved yet.
  bool waiting() const { return saving() && (!_pending.empty() || _eraseFirst); }

  void stopSaving() {
    if (_healthy) ++_savingStops;
    _healthy = false;
  }

  // The file the store wrote to was deleted or replaced (its folder deleted, say): what was
  // committed since is in no file at the path. The whole record is written anew there, and the
  // player is told, as for a commit that failed.
  void lost() {
    log::error(
        "the store {}: its file was deleted or replaced during play; the whole record is "
        "written anew at its path",
        _path);
    _disk->abandon();
    _disk.reset();
    ++_savingStops;
    _healthy = false;
    _lastError = "its file was deleted or replaced";
    _pending.clear();
    for (Entry& entry : _values.entries()) {
      if (withinLimits(entry.key, entry.value)) _pending[entry.key] = std::move(entry.value);
    }
    _eraseFirst = true;
  }

  // Takes hold of the file at the path again, as opening does, for a record to be written anew:
  // whatever the file there holds is replaced by the whole record at the next commit.
  bool reopen(int waitMs) {
    try {
      MemoryStore replaced;
      _disk = openOrReplace(_path, replaced, waitMs);
      log::info("the store {} holds the file at its path again", _path);
      return true;
    } catch (const std::exception& failure) {
      _lastError = failure.what();
      stopSaving();
      log::error(
          "the store {}: cannot write the record anew at its path ({}); the changes are "
          "kept in memory and tried again with the next commit",
          _path, _lastError);
      return false;
    }
  }

  std::string _path;
  // Every value, so that reads never touch the disk and a change that could not be saved still
  // holds for this run.
  MemoryStore _values;
  std::unique_ptr<Disk> _disk;  // Null when values are kept in memory only.
  // Changes since the last commit that succeeded.
  Pending _pending;
  bool _eraseFirst = false;
  Access _access = Access::MemoryOnly;
  bool _healthy = false;
  int _savingStops = 0;
  std::string _lastError;
  bool _closing = false;
  bool _closeTried = false;
  std::function<void()> _observer;
};

std::unique_ptr<SqliteStore> SqliteStore::open(const std::string& path) {
  auto impl = std::make_unique<Impl>(path);
  impl->open();
  return std::unique_ptr<SqliteStore>(new SqliteStore(std::move(impl)));
}

SqliteStore::SqliteStore(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}
SqliteStore::~SqliteStore() = default;

std::optional<KeyValueStore::Value> SqliteStore::get(std::string_view key) const {
  return _impl->get(key);
}
void SqliteStore::set(std::string_view key, Value value) {
  _impl->set(key, std::move(value));
  if (!inTransaction()) _impl->commit();
}
void SqliteStore::remove(std::string_view key) {
  _impl->remove(key);
  if (!inTransaction()) _impl->commit();
}
void SqliteStore::removeAll() {
  _impl->removeAll();
  if (!inTransaction()) _impl->commit();
}
void SqliteStore::commitTransaction() {
  _impl->commit();
}
SqliteStore::Access SqliteStore::access() const {
  return _impl->access();
}
void SqliteStore::setCommitObserver(std::function<void()> observer) {
  _impl->setCommitObserver(std::move(observer));
}
std::vector<KeyValueStore::Entry> SqliteStore::entries() const {
  return _impl->entries();
}
bool SqliteStore::healthy() const {
  return _impl->healthy();
}
int SqliteStore::savingStops() const {
  return _impl->savingStops();
}
bool SqliteStore::saveBeforeClosing() {
  return _impl->saveBeforeClosing();
}

}  // namespace engine
