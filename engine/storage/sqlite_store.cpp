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
  OpenFailure(Fault fault, const std::string& reason) : std::runtime_error(reason), fault_(fault) {}
  Fault fault() const { return fault_; }

 private:
  Fault fault_;
};

constexpr int kLockRetryMs = 50;

std::string errnoText() {
  return std::system_category().message(errno);
}

class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~FileDescriptor() { reset(); }
  explicit operator bool() const { return fd_ >= 0; }
  int get() const { return fd_; }

 private:
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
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
  Disk(const std::string& path, bool forReading, int waitMs = kOpenWaitMs) : path_(path) {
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
    db_.reset(opened);
    if (!db_) throw OpenFailure(Fault::Elsewhere, "out of memory");
    if (code != SQLITE_OK) fail(code, "cannot open it");
    // A file found unusable is moved aside as it was: closing must not fold its write-ahead log
    // into it, nor delete the log.
    sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db_.get(), waitMs);
    checkIntegrity();
    const bool fresh = !checkTables();
    if (forReading) return;
    if (sqlite3_db_readonly(db_.get(), "main") == 1) {
      throw OpenFailure(Fault::ReadOnly, "it cannot be written");
    }
    const std::string journal =
        firstText(fmt::format("PRAGMA journal_mode={}", kJournalMode).c_str(), "cannot set it up");
    if (journal != kJournalMode) {
      log::warn("the store {} keeps journal mode '{}', as '{}' is refused", path_, journal,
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
    sqlite3_busy_timeout(db_.get(), 0);

    put_ = prepare(
        "REPLACE INTO entries (key, kind, int_value, float_bits, text_value) "
        "VALUES (?1, ?2, ?3, ?4, ?5)",
        SQLITE_PREPARE_PERSISTENT);
    erase_ = prepare("DELETE FROM entries WHERE key = ?1", SQLITE_PREPARE_PERSISTENT);
    eraseAll_ = prepare("DELETE FROM entries", SQLITE_PREPARE_PERSISTENT);
    begin_ = prepare("BEGIN IMMEDIATE", SQLITE_PREPARE_PERSISTENT);
    commit_ = prepare("COMMIT", SQLITE_PREPARE_PERSISTENT);
    rollback_ = prepare("ROLLBACK", SQLITE_PREPARE_PERSISTENT);
    sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  }

  // Copies every value in the file into `values`. A row that this store never writes is skipped
  // with a warning and left in the file. Throws OpenFailure.
  void loadInto(MemoryStore& values) const {
    // Only a file that cannot be written still holds such rows; they are not read.
    const std::string beyond = firstText(
        fmt::format("SELECT count(*) FROM entries WHERE {}", kOversized).c_str(), "cannot read it");
    if (beyond != "0") {
      log::warn("the store {} holds {} values beyond the store's limits; they are skipped", path_,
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
                    path_, sqlite3_column_int64(rows.get(), 2), key, std::get<int32_t>(*value));
        }
        values.set(key, std::move(*value));
      } else {
        log::warn("the store {} holds an unreadable value under '{}'; it is skipped", path_, key);
      }
    }
  }

  // Commits every change of `pending` (after erasing every key when `eraseFirst`) in one
  // transaction: all of them or, on false, none; error() then tells why.
  bool commit(const Pending& pending, bool eraseFirst) {
    bool done = finish(begin_.get(), true) && (!eraseFirst || finish(eraseAll_.get(), true));
    for (auto change = pending.begin(); done && change != pending.end(); ++change) {
      const auto& [key, value] = *change;
      done = value ? put(key, *value) : erase(key);
    }
    done = done && finish(commit_.get(), true);
    if (done) return true;
    error_ = sqlite3_errmsg(db_.get());
    if (sqlite3_get_autocommit(db_.get()) == 0) finish(rollback_.get(), true);
    return false;
  }
  const std::string& error() const { return error_; }
  // Lets the next commits wait up to `ms` for another program writing the file.
  void waitForTheFile(int ms) { sqlite3_busy_timeout(db_.get(), ms); }

  // Whether the file this store holds is still the one at its path: false once it, or its
  // folder, has been deleted or replaced.
  bool stillAtPath() const {
    struct stat held {};
    struct stat there {};
    if (::fstat(held_.get(), &held) != 0) return true;
    if (::stat(path_.c_str(), &there) != 0) return errno != ENOENT && errno != ENOTDIR;
    return held.st_dev == there.st_dev && held.st_ino == there.st_ino;
  }

  // Lets go of a file that is no longer at the path. Closing then leaves the files at the path
  // alone: it neither folds the log into the file nor deletes the log, both by name.
  void abandon() { sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr); }

 private:
  bool put(std::string_view key, const Value& value) {
    const bool bound = bindText(put_.get(), 1, key) && std::visit(BindValue{put_.get()}, value);
    return finish(put_.get(), bound);
  }
  bool erase(std::string_view key) { return finish(erase_.get(), bindText(erase_.get(), 1, key)); }

  // One game plays on one record: the file is locked for this store's life, apart from the locks
  // SQLite takes for its transactions, and a second store finds it held.
  void holdFile(int waitMs) {
    const bool existed = fs::exists(fs::symlink_status(path_));
    held_ = FileDescriptor(::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (!held_) throw OpenFailure(Fault::Elsewhere, fmt::format("cannot open it: {}", errnoText()));
    // A new file's name is on the disk only once its folder is: a power cut must not take the
    // whole record with it.
    if (!existed) syncFolder();
    for (int tries = 0; ::flock(held_.get(), LOCK_EX | LOCK_NB) != 0; ++tries) {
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
    const fs::path parent = fs::path(path_).parent_path();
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
    const std::string aside = freeName(path_ + ".aside");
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
          path_, count, SqliteStore::kLargestKey, SqliteStore::kLargestText, aside);
    } catch (const OpenFailure& failure) {
      // Left where they are, they are still never read.
      sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_exec(db_.get(), "DETACH DATABASE aside", nullptr, nullptr, nullptr);
      log::error(
          "the store {} holds {} values beyond the store's limits and cannot set them "
          "aside in {} ({}); they are skipped",
          path_, count, aside, failure.what());
    }
  }

  [[noreturn]] void fail(int code, std::string_view doing) const {
    throw OpenFailure(faultOf(code), fmt::format("{}: {}", doing, sqlite3_errmsg(db_.get())));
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

  std::string path_;
  // Closed after the connection: closing another descriptor of the file while SQLite has it open
  // would drop SQLite's own locks.
  FileDescriptor held_;
  Database db_;
  Statement put_;
  Statement erase_;
  Statement eraseAll_;
  Statement begin_;
  Statement commit_;
  Statement rollback_;
  std::string error_;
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
  explicit Impl(std::string path) : path_(std::move(path)) {}
  // Unless the closing save has been tried since the last change: what it said was lost stays so.
  ~Impl() {
    if (!closeTried_) saveBeforeClosing();
  }

  // Changes that could not be saved in play get one last try, which may wait for the file;
  // false when some are still not saved, which the log then says.
  bool saveBeforeClosing() {
    closeTried_ = true;
    if (!waiting()) return true;
    closing_ = true;
    commit(kCloseWaitMs);
    closing_ = false;
    if (!waiting()) return true;
    log::error("the store {}: {} could not be saved before the game closed ({}); they are lost",
               path_, keysOf(pending_, eraseFirst_), lastError_);
    return false;
  }

  // Opens the file; when it cannot be written, reads what it can and keeps changes in memory.
  void open() {
    try {
      disk_ = openOrReplace(path_, values_);
      access_ = Access::Writable;
      healthy_ = true;
      log::info("opened the store {}", path_);
      return;
    } catch (const OpenFailure& failure) {
      values_.removeAll();
      if (failure.fault() == Fault::InUse) {
        access_ = Access::InUse;
        log::error("the store {} is in use by another program ({}); nothing was read from it",
                   path_, failure.what());
        return;
      }
      if (failure.fault() == Fault::ReadOnly && openForReading()) return;
      log::error("cannot keep a store in {}: {}; values are kept in memory only", path_,
                 failure.what());
    } catch (const std::exception& failure) {
      values_.removeAll();
      log::error("cannot keep a store in {}: {}; values are kept in memory only", path_,
                 failure.what());
    }
    access_ = Access::MemoryOnly;
  }

  std::optional<Value> get(std::string_view key) const { return values_.get(key); }

  void set(std::string_view key, Value value) {
    // Setting what a key already holds changes nothing, so nothing is committed.
    if (const std::optional<Value> held = values_.get(key); held && sameBits(*held, value)) return;
    closeTried_ = false;
    if (!withinLimits(key, value)) {
      const std::string* text = std::get_if<std::string>(&value);
      log::error(
          "the store {}: a value of {} bytes under a key of {} is beyond the store's "
          "limits; it is kept for this run only",
          path_, text ? text->size() : sizeof(int32_t), key.size());
    } else if (saving()) {
      pending_[std::string(key)] = value;
    }
    values_.set(key, std::move(value));
  }

  void remove(std::string_view key) {
    if (!values_.get(key)) return;
    closeTried_ = false;
    if (saving()) pending_[std::string(key)] = std::nullopt;
    values_.remove(key);
  }

  void removeAll() {
    closeTried_ = false;
    pending_.clear();
    eraseFirst_ = saving();
    values_.removeAll();
  }

  // Commits what changed since the last commit that succeeded, the changes of failed commits
  // included. `waitMs`: how long to wait for a file that has to be opened anew.
  void commit(int waitMs = 0) {
    if (!waiting()) return;
    if (!disk_ && !reopen(waitMs)) return;
    if (waitMs > 0) disk_->waitForTheFile(waitMs);
    const bool saved = disk_->commit(pending_, eraseFirst_);
    if (waitMs > 0) disk_->waitForTheFile(0);
    // Saved or not, it went into a file nobody will find again.
    if (!disk_->stillAtPath()) {
      lost();
      if (reopen(waitMs)) commit(waitMs);
      return;
    }
    if (!saved) {
      lastError_ = disk_->error();
      stopSaving();
      if (!closing_) {
        log::error(
            "the store {}: cannot save {}: {}; the changes are kept in memory and saved with the "
            "next commit that succeeds",
            path_, keysOf(pending_, eraseFirst_), lastError_);
      }
      return;
    }
    pending_.clear();
    eraseFirst_ = false;
    if (!healthy_) log::info("the store {} saves again, with every change kept meanwhile", path_);
    healthy_ = true;
    if (observer_) observer_();
  }

  std::vector<Entry> entries() const { return values_.entries(); }
  bool healthy() const { return healthy_; }
  int savingStops() const { return savingStops_; }
  Access access() const { return access_; }
  void setCommitObserver(std::function<void()> observer) { observer_ = std::move(observer); }

 private:
  // Loads a sound file that cannot be written; false when it cannot be read either.
  bool openForReading() {
    try {
      Disk(path_, true).loadInto(values_);
    } catch (const std::exception& failure) {
      values_.removeAll();
      log::error("the store {} cannot be written, nor read: {}", path_, failure.what());
      return false;
    }
    access_ = Access::ReadOnly;
    log::warn("the store {} cannot be written; its values were read, but no change will be kept",
              path_);
    return true;
  }

  static bool withinLimits(std::string_view key, const Value& value) {
    const std::string* text = std::get_if<std::string>(&value);
    return key.size() <= kLargestKey && (text == nullptr || text->size() <= kLargestText);
  }

  // Whether changes are to be committed: the file could be written when the store opened.
  bool saving() const { return disk_ || access_ == Access::Writable; }
  // Whether there are changes that no commit has saved yet.
  bool waiting() const { return saving() && (!pending_.empty() || eraseFirst_); }

  void stopSaving() {
    if (healthy_) ++savingStops_;
    healthy_ = false;
  }

  // The file the store wrote to was deleted or replaced (its folder deleted, say): what was
  // committed since is in no file at the path. The whole record is written anew there, and the
  // player is told, as for a commit that failed.
  void lost() {
    log::error(
        "the store {}: its file was deleted or replaced during play; the whole record is "
        "written anew at its path",
        path_);
    disk_->abandon();
    disk_.reset();
    ++savingStops_;
    healthy_ = false;
    lastError_ = "its file was deleted or replaced";
    pending_.clear();
    for (Entry& entry : values_.entries()) {
      if (withinLimits(entry.key, entry.value)) pending_[entry.key] = std::move(entry.value);
    }
    eraseFirst_ = true;
  }

  // Takes hold of the file at the path again, as opening does, for a record to be written anew:
  // whatever the file there holds is replaced by the whole record at the next commit.
  bool reopen(int waitMs) {
    try {
      MemoryStore replaced;
      disk_ = openOrReplace(path_, replaced, waitMs);
      log::info("the store {} holds the file at its path again", path_);
      return true;
    } catch (const std::exception& failure) {
      lastError_ = failure.what();
      stopSaving();
      log::error(
          "the store {}: cannot write the record anew at its path ({}); the changes are "
          "kept in memory and tried again with the next commit",
          path_, lastError_);
      return false;
    }
  }

  std::string path_;
  // Every value, so that reads never touch the disk and a change that could not be saved still
  // holds for this run.
  MemoryStore values_;
  std::unique_ptr<Disk> disk_;  // Null when values are kept in memory only.
  // Changes since the last commit that succeeded.
  Pending pending_;
  bool eraseFirst_ = false;
  Access access_ = Access::MemoryOnly;
  bool healthy_ = false;
  int savingStops_ = 0;
  std::string lastError_;
  bool closing_ = false;
  bool closeTried_ = false;
  std::function<void()> observer_;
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
  if (!inTransaction()) impl_->commit();
}
void SqliteStore::remove(std::string_view key) {
  impl_->remove(key);
  if (!inTransaction()) impl_->commit();
}
void SqliteStore::removeAll() {
  impl_->removeAll();
  if (!inTransaction()) impl_->commit();
}
void SqliteStore::commitTransaction() {
  impl_->commit();
}
SqliteStore::Access SqliteStore::access() const {
  return impl_->access();
}
void SqliteStore::setCommitObserver(std::function<void()> observer) {
  impl_->setCommitObserver(std::move(observer));
}
std::vector<KeyValueStore::Entry> SqliteStore::entries() const {
  return impl_->entries();
}
bool SqliteStore::healthy() const {
  return impl_->healthy();
}
int SqliteStore::savingStops() const {
  return impl_->savingStops();
}
bool SqliteStore::saveBeforeClosing() {
  return impl_->saveBeforeClosing();
}

}  // namespace engine
