/*
 * Checks the key-value stores: behaviour common to the memory and SQLite stores runs against both,
 * and the rest puts SQLite files through crashes, damage, locks, full disks and deletion.
 * `StoreTest` gives each test a folder and collects the log, since what a store reports is part of
 * what is checked. Most tests write through one store, let it close at the end of a scope or
 * statement, and open the file again to see what was saved. That closing matters, because a file
 * still held by one store is refused to a second. A plain SQLite connection plays the other
 * program, making odd files or holding the write lock.
 */
#include "engine/storage/store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/log/log.h"
#include "engine/storage/float_bits.h"

namespace engine {

// Long texts are cut short, so that a failure stays readable.
std::string show(const KeyValueStore::Value& value) {
  const auto* text = std::get_if<std::string>(&value);
  if (text != nullptr && text->size() > 40) return std::to_string(text->size()) + " bytes of text";
  return testing::PrintToString(value);
}

// Googletest finds this through the namespace of `Entry`, so it has to stay in `engine`; moved out
// of it, failures would no longer print entries this way.
void PrintTo(const KeyValueStore::Entry& entry, std::ostream* out) {
  *out << testing::PrintToString(entry.key) << " = " << show(entry.value);
}

}  // namespace engine

namespace {

namespace fs = std::filesystem;
using engine::KeyValueStore;
using engine::MemoryStore;
using engine::SqliteStore;
using Entry = KeyValueStore::Entry;
using Value = KeyValueStore::Value;

// Floats compare bit for bit, so -0 is not 0, and any NaN matches any NaN.
bool identical(const Value& a, const Value& b) {
  const float* x = std::get_if<float>(&a);
  const float* y = std::get_if<float>(&b);
  // Unless both are floats, the variant's own comparison decides. It also calls values of
  // different kinds unequal, so the integer 3 does not match 3.0f.
  if (x == nullptr || y == nullptr) return a == b;
  return (std::isnan(*x) && std::isnan(*y)) || engine::floatBits(*x) == engine::floatBits(*y);
}

bool identical(const std::vector<Entry>& a, const std::vector<Entry>& b) {
  // With both ends given, `std::equal` also compares the lengths, so a missing or extra entry is a
  // difference.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Entry& x, const Entry& y) {
    return x.key == y.key && identical(x.value, y.value);
  });
}

// One of each edge of each kind, under keys that are edges too.
const std::vector<Entry>& edgeValues() {
  // The length is passed for strings with a nul inside, since building them from the literal alone
  // would stop at the nul. Such keys and texts show whether a store cuts them short on the way to
  // SQLite and back.
  static const std::vector<Entry> values{
      {"int zero", 0},
      {"int lowest", std::numeric_limits<int32_t>::min()},
      {"int highest", std::numeric_limits<int32_t>::max()},
      {"float tenth", 0.1f},
      {"float whole", 3.0f},
      {"float negative zero", -0.0f},
      {"float infinity", -std::numeric_limits<float>::infinity()},
      {"float tiniest", std::numeric_limits<float>::denorm_min()},
      {"float largest", std::numeric_limits<float>::max()},
      {"float nan", std::numeric_limits<float>::quiet_NaN()},
      {"text empty", ""},
      {"text unicode", "Ünïcødé ✓"},
      {"text with a nul", std::string("a\0b", 3)},
      {"text long", std::string(100'000, 'x')},
      {"", 1},
      {"ключ", 2},
      {std::string("k\0y", 3), 3},
  };
  return values;
}

std::vector<Entry> sortedByKey(std::vector<Entry> entries) {
  // Strings compare byte by byte as unsigned values, so the Cyrillic key sorts after all the ASCII
  // ones and the empty key comes first.
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.key < b.key; });
  return entries;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const fs::path& path, const std::string& bytes) {
  // The stream is a temporary, so the file is flushed and closed before the function returns and
  // can be opened by a store at once.
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string randomBytes(size_t count) {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::string bytes(count, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

// A plain SQLite connection, for making files by hand and for getting in a store's way.
class RawDatabase {
 public:
  // Creates the database if there is no such file, which the cases below use to build files of
  // their own.
  explicit RawDatabase(const std::string& path) { sqlite3_open(path.c_str(), &db_); }
  ~RawDatabase() { sqlite3_close(db_); }
  RawDatabase(const RawDatabase&) = delete;
  RawDatabase& operator=(const RawDatabase&) = delete;

  void run(const char* sql) {
    // Stays null when the statement succeeds, and `sqlite3_free` accepts null, so one call covers
    // both outcomes.
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << error;
    }
    sqlite3_free(error);
  }

  // Leaves the write-ahead log unapplied on close, as a crash would.
  void keepLogOnClose() { sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr); }

 private:
  sqlite3* db_ = nullptr;
};

// A folder for each test, removed afterwards, and every line logged meanwhile.
class StoreTest : public testing::Test {
 protected:
  void SetUp() override {
    static int made = 0;
    // The process id keeps test programs running side by side apart, and the counter does so for
    // tests within one. An earlier process may have had the same id, so leftovers are removed
    // first.
    folder_ = fs::temp_directory_path() /
              ("veltrap-storage-" + std::to_string(getpid()) + "-" + std::to_string(++made));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // The sink captures `this`, so `TearDown` has to take it away before the fixture is destroyed.
    engine::log::setSink([this](engine::log::Severity severity, std::string_view line) {
      logged_.emplace_back(severity, line);
    });
  }

  void TearDown() override {
    engine::log::setSink({});
    // With an error code given, a folder that cannot be removed does not throw and fail a test
    // that passed.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  std::string path(std::string_view name) const { return (folder_ / name).string(); }

  // Whether one line logged at `severity` mentions every one of `parts`.
  bool logged(engine::log::Severity severity, std::initializer_list<std::string_view> parts) const {
    // All parts have to be on the same line; parts spread over several lines do not count.
    return std::any_of(logged_.begin(), logged_.end(), [&](const auto& line) {
      return line.first == severity &&
             std::all_of(parts.begin(), parts.end(), [&](std::string_view part) {
               return line.second.find(part) != std::string::npos;
             });
    });
  }

  // The files in the folder whose names start with `prefix`.
  std::vector<std::string> filesStartingWith(std::string_view prefix) const {
    std::vector<std::string> names;
    for (const auto& file : fs::directory_iterator(folder_)) {
      const std::string name = file.path().filename().string();
      if (name.starts_with(prefix)) names.push_back(name);
    }
    // Directory iteration has no fixed order, so the names are sorted to keep results and messages
    // steady.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder_;
  std::vector<std::pair<engine::log::Severity, std::string>> logged_;
};

// A kind of store to run the shared tests on. `open` receives the path of a file, which the memory
// store ignores.
struct Backend {
  const char* name;
  std::function<std::unique_ptr<KeyValueStore>(const std::string& path)> open;
};

void PrintTo(const Backend& backend, std::ostream* out) {
  *out << backend.name;
}

class EveryStore : public StoreTest, public testing::WithParamInterface<Backend> {
 protected:
  void SetUp() override {
    // Comes first because it makes the folder that `path` points into.
    StoreTest::SetUp();
    store_ = GetParam().open(path("store.db"));
  }

  std::unique_ptr<KeyValueStore> store_;
};

// The empty first argument leaves the test names without a prefix.
INSTANTIATE_TEST_SUITE_P(
    , EveryStore,
    testing::Values(
        Backend{"Memory", [](const std::string&) { return std::make_unique<MemoryStore>(); }},
        Backend{"Sqlite", [](const std::string& path) { return SqliteStore::open(path); }}),
    [](const auto& backend) { return backend.param.name; });

TEST_P(EveryStore, EveryValueReadsBackExactlyAsItWasSet) {
  // All values are set before any is read, so a key that is cut short or confused with another
  // shows up as a wrong value.
  for (const auto& [key, value] : edgeValues()) store_->set(key, value);

  for (const auto& [key, value] : edgeValues()) {
    const std::optional<Value> read = store_->get(key);
    ASSERT_TRUE(read.has_value()) << testing::PrintToString(key);
    EXPECT_TRUE(identical(*read, value))
        << testing::PrintToString(key) << " reads " << engine::show(*read);
  }
  EXPECT_TRUE(store_->healthy());
}

TEST_P(EveryStore, AKeyAnswersOnlyForTheKindItHoldsNow) {
  using Kinds =
      std::tuple<std::optional<int32_t>, std::optional<float>, std::optional<std::string>>;
  // Reads the key as all three kinds at once, so each expectation also shows that the two other
  // kinds answer nothing.
  const auto read = [&] {
    return Kinds(store_->getInt("k"), store_->getFloat("k"), store_->getString("k"));
  };

  EXPECT_EQ(read(), Kinds());
  store_->setInt("k", 7);
  EXPECT_EQ(read(), Kinds(7, std::nullopt, std::nullopt));
  store_->setFloat("k", 2.5f);
  EXPECT_EQ(read(), Kinds(std::nullopt, 2.5f, std::nullopt));
  // The text looks like a number, yet `getInt` must not convert it.
  store_->setString("k", "7");
  EXPECT_EQ(read(), Kinds(std::nullopt, std::nullopt, "7"));
}

TEST_P(EveryStore, RemoveForgetsOneKeyAndRemoveAllForgetsEveryKey) {
  store_->setInt("a", 1);
  store_->setFloat("b", 2.0f);
  store_->setString("c", "three");

  store_->remove("b");
  // Removing a key that was never set does nothing and is no error.
  store_->remove("never set");
  EXPECT_EQ(store_->get("b"), std::nullopt);
  EXPECT_EQ(store_->entries(), (std::vector<Entry>{{"a", 1}, {"c", "three"}}));

  store_->removeAll();
  EXPECT_EQ(store_->entries(), std::vector<Entry>());
  EXPECT_EQ(store_->get("a"), std::nullopt);
}

TEST_P(EveryStore, EntriesListEveryKeySortedByKey) {
  for (const auto& [key, value] : edgeValues()) store_->set(key, value);
  // Gives an integer key a text value. The key must then be listed once with its new kind, not
  // once for each kind.
  store_->setString("int zero", "replaced");

  std::vector<Entry> expected = sortedByKey(edgeValues());
  // The result is used without comparing it to the end, which holds because `edgeValues` contains
  // this key.
  std::find_if(expected.begin(), expected.end(), [](const Entry& e) {
    return e.key == "int zero";
  })->value = "replaced";
  EXPECT_TRUE(identical(store_->entries(), expected)) << testing::PrintToString(store_->entries());
}

TEST_F(StoreTest, ValuesSurviveClosingAndReopeningTheFile) {
  // The folder `saves` does not exist yet; opening the store has to make it.
  const std::string file = path("saves/store.db");
  {
    const auto store = SqliteStore::open(file);
    for (const auto& [key, value] : edgeValues()) store->set(key, value);
    // Covers a change of kind and a removal too: the file must hold the last state of a key, not
    // what it held on the way.
    store->setInt("replaced", 1);
    store->setString("replaced", "two");
    store->setInt("removed", 3);
    store->remove("removed");
  }

  std::vector<Entry> expected = edgeValues();
  expected.push_back({"replaced", "two"});
  {
    const auto reopened = SqliteStore::open(file);
    EXPECT_TRUE(reopened->healthy());
    EXPECT_TRUE(identical(reopened->entries(), sortedByKey(expected)))
        << testing::PrintToString(reopened->entries());
    reopened->removeAll();
  }
  // The removal made through the reopened store must have reached the file as well.
  EXPECT_EQ(SqliteStore::open(file)->entries(), std::vector<Entry>());
}

std::string keyOf(int32_t index) {
  return "key " + std::to_string(index);
}

// Sets keys 0, 1, 2, … in the store at `path` and writes each index to `reports` once it is
// committed, until killed.
[[noreturn]] void writeUntilKilled(const std::string& path, int reports) {
  const auto store = SqliteStore::open(path);
  for (int32_t index = 0;; ++index) {
    // Both keys are committed before the index is reported, and the health check comes between. An
    // index in the pipe is therefore a promise that its values are on file.
    store->setInt(keyOf(index), index);
    store->setInt("latest", index);
    // `_exit` leaves at once, without running the exit handlers and cleanup that the child
    // inherited from the test program.
    if (!store->healthy()) _exit(1);
    if (write(reports, &index, sizeof index) != static_cast<ssize_t>(sizeof index)) _exit(1);
  }
}

TEST_F(StoreTest, EveryValueCommittedBeforeAKillIsThereAfterIt) {
  const std::string file = path("store.db");
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const pid_t writer = fork();
  ASSERT_NE(writer, -1);
  if (writer == 0) {
    close(ends[0]);
    writeUntilKilled(file, ends[1]);
  }
  // The parent has to give up its copy of the writing end. While any copy is open, the read below
  // would not see the end of the pipe after the child's death, and the loop would hang.
  close(ends[1]);

  // Reports written before the kill landed are still read: those were committed too.
  constexpr int kReportsBeforeKill = 300;
  int reports = 0;
  int32_t last = -1;
  // Ends when the pipe is empty and the dead child's end is closed. `last` is then the highest
  // index reported; it stays −1 if there was none. Four bytes are few enough for a pipe to pass
  // them whole, so no index arrives in halves.
  for (int32_t index = 0; read(ends[0], &index, sizeof index) == sizeof index; last = index) {
    if (++reports == kReportsBeforeKill) kill(writer, SIGKILL);
  }
  close(ends[0]);
  int status = 0;
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  // Had the writer stopped by itself, the rest would say nothing about a kill, so that counts as a
  // failure.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
      << "the writer stopped by itself after " << reports << " writes";

  const auto store = SqliteStore::open(file);
  // The killed process never closed its store, yet its hold on the file must have ended with it.
  EXPECT_EQ(store->access(), SqliteStore::Access::Writable);
  EXPECT_TRUE(store->healthy());
  int missing = 0;
  for (int32_t index = 0; index <= last; ++index) {
    // An empty optional is unequal to any number, so an absent key counts as missing just like a
    // wrong value.
    if (store->getInt(keyOf(index)) != index) ++missing;
  }
  EXPECT_EQ(missing, 0) << "of " << last + 1 << " committed values";
  // May be higher than `last`: the writer can be killed after committing the next index and before
  // reporting it.
  EXPECT_GE(store->getInt("latest"), last);
}

// Something found where a store should be. `make` writes the files at the given path.
struct UnusableFile {
  const char* name;
  std::function<void(const std::string& path)> make;
  const char* reason;  // part of the error logged
};

void PrintTo(const UnusableFile& file, std::ostream* out) {
  *out << file.name;
}

// Needs nothing beyond the folder and log of `StoreTest`; each parameter makes its own files.
class UnusableFileTest : public StoreTest, public testing::WithParamInterface<UnusableFile> {};

INSTANTIATE_TEST_SUITE_P(
    , UnusableFileTest,
    testing::Values(UnusableFile{"RandomBytes",
                                 [](const std::string& path) {
                                   // The companions are rubbish as well, to show that all three
                                   // files are moved together and not just the main one.
                                   writeFile(path, randomBytes(8192));
                                   writeFile(path + "-wal", randomBytes(100));
                                   writeFile(path + "-shm", randomBytes(100));
                                 },
                                 "not a database"},
                    UnusableFile{"AnotherProgramsDatabase",
                                 [](const std::string& path) {
                                   RawDatabase other(path);
                                   other.run("PRAGMA journal_mode=WAL");
                                   other.run("CREATE TABLE scores (name TEXT, points INTEGER)");
                                   other.run("INSERT INTO scores VALUES ('ada', 900)");
                                   // Closing the last connection would otherwise apply the log and
                                   // delete it. Kept, it may be the only place that holds the
                                   // other program's row, so losing it would lose data.
                                   other.keepLogOnClose();
                                 },
                                 "table scores"},
                    UnusableFile{"AnEntriesTableOfAnotherShape",
                                 [](const std::string& path) {
                                   // The table has the name the store uses but not its columns, so
                                   // looking for the name alone would not be enough.
                                   RawDatabase(path).run(
                                       "CREATE TABLE entries (key TEXT, value BLOB)");
                                 },
                                 "other columns"},
                    UnusableFile{"AStoreWithADamagedPage",
                                 [](const std::string& path) {
                                   {
                                     // The store closes at the end of this scope, which moves its
                                     // rows from the log into the main file, where the damage is
                                     // then done.
                                     const auto store = SqliteStore::open(path);
                                     for (int32_t index = 0; index < 200; ++index) {
                                       store->setString(keyOf(index), std::string(100, 'v'));
                                     }
                                   }
                                   std::string bytes = readFile(path);
                                   // 200 texts of 100 bytes are 20,000 bytes, well over three
                                   // pages of 4096, so the page overwritten next holds part of the
                                   // store.
                                   ASSERT_GT(bytes.size(), 3 * 4096u);
                                   // Replaces the second page and leaves the first, with the file
                                   // header and table definitions, as it was. The file still looks
                                   // like a store, and the damage shows only when its contents are
                                   // checked.
                                   bytes.replace(4096, 4096, randomBytes(4096));
                                   writeFile(path, bytes);
                                 },
                                 "damaged"}),
    [](const auto& file) { return file.param.name; });

TEST_P(UnusableFileTest, IsMovedAsideIntactAndAFreshStoreStarts) {
  const std::string file = path("store.db");
  GetParam().make(file);
  // Read before the store opens, since opening moves the files and puts new ones under the old
  // names.
  std::vector<std::pair<std::string, std::string>> before;  // suffix and contents
  for (const char* suffix : {"", "-wal", "-shm"}) {
    if (fs::exists(file + suffix)) before.emplace_back(suffix, readFile(file + suffix));
  }
  // Making the files may itself have opened a store, and its lines must not be mistaken for those
  // of the opening under test.
  logged_.clear();

  const auto store = SqliteStore::open(file);

  EXPECT_EQ(store->entries(), std::vector<Entry>());
  store->setInt("fresh", 1);
  EXPECT_EQ(store->getInt("fresh"), 1);
  EXPECT_TRUE(store->healthy());

  std::vector<std::string> moved = filesStartingWith("store.db.corrupt-");
  // Keeps the names that end with the time stamp and so drops the moved `-wal` and `-shm` files,
  // whose suffix comes after it.
  std::erase_if(moved, [](const std::string& name) {
    return !std::regex_match(name, std::regex(R"(store\.db\.corrupt-\d{8}T\d{6}Z)"));
  });
  ASSERT_EQ(moved.size(), 1u) << testing::PrintToString(filesStartingWith("store.db"));
  const std::string aside = moved.front();
  for (const auto& [suffix, contents] : before) {
    // The suffix has to follow the new name: SQLite looks for a log at the database's path plus
    // `-wal`, so any other name would part the two.
    const fs::path companion = folder_ / (aside + suffix);
    ASSERT_TRUE(fs::exists(companion)) << companion;
    // SQLite rebuilds the -shm index whenever it opens a log, so only its presence is kept.
    if (suffix != "-shm") {
      // Compared inside `EXPECT_TRUE` so that a failure does not print kilobytes of binary data.
      EXPECT_TRUE(readFile(companion) == contents) << suffix;
    }
  }
  EXPECT_TRUE(logged(engine::log::Severity::Error, {file, GetParam().reason, aside}));
}

TEST_F(StoreTest, ASecondUnusableFileDoesNotReplaceTheFirstMovedAside) {
  const std::string file = path("store.db");
  writeFile(file, "first");
  // The store returned is a temporary and closes at the end of the statement, so the file can be
  // overwritten on the next line.
  SqliteStore::open(file);
  writeFile(file, "second");
  // Both openings can fall within one second, and the time stamp counts whole seconds. The second
  // file still needs a name of its own, or it would overwrite the first.
  SqliteStore::open(file);

  std::vector<std::string> contents;
  for (const std::string& name : filesStartingWith("store.db.corrupt-")) {
    contents.push_back(readFile(folder_ / name));
  }
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"first", "second"}));
}

TEST_F(StoreTest, AnUnreadableRowIsSkippedWithAWarningAndTheFileIsKept) {
  const std::string file = path("store.db");
  SqliteStore::open(file)->setInt("good", 1);
  // The row claims to be an integer but fills only the text column, so there is no integer to
  // read.
  RawDatabase(file).run("INSERT INTO entries (key, kind, text_value) VALUES ('bad', 'int', 'x')");

  const auto store = SqliteStore::open(file);

  EXPECT_EQ(store->entries(), (std::vector<Entry>{{"good", 1}}));
  EXPECT_TRUE(store->healthy());
  EXPECT_TRUE(logged(engine::log::Severity::Warning, {file, "'bad'"}));
  // One bad row costs only itself; the file is not treated as corrupt, which would have taken the
  // good values away too.
  EXPECT_TRUE(filesStartingWith("store.db.corrupt-").empty());
}

TEST_F(StoreTest, WhereNoFileCanBeWrittenTheStoreKeepsValuesInMemoryAndIsNotHealthy) {
  writeFile(folder_ / "plain file", "not a folder");
  fs::create_directories(folder_ / "a folder");
  // Three ways to have no file: a folder that cannot be made because a plain file has its name, a
  // path that is itself a folder, and no path at all.
  for (const std::string& place : {path("plain file/store.db"), path("a folder"), std::string()}) {
    SCOPED_TRACE(place);
    logged_.clear();

    const auto store = SqliteStore::open(place);

    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(store->healthy());
    // Setting and reading must go on working for the rest of the run, so callers need no special
    // case when nothing can be saved.
    store->setString("name", "ada");
    EXPECT_EQ(store->getString("name"), "ada");
    EXPECT_TRUE(logged(engine::log::Severity::Error, {place, "memory"}));
  }
  // What stood in the way belongs to somebody else, so it must be neither moved nor overwritten.
  EXPECT_TRUE(fs::is_directory(folder_ / "a folder"));
  EXPECT_EQ(readFile(folder_ / "plain file"), "not a folder");
}

// Files may not grow past their present size while one lives, as on a full disk.
class DiskFull {
 public:
  explicit DiskFull(const std::string& file) {
    getrlimit(RLIMIT_FSIZE, &before_);
    // Has to come before the limit is lowered: by default a write past the limit kills the process
    // with this signal. When it is ignored, the write fails with an error, which the store can
    // handle.
    previousHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit full = before_;
    // Lowers the soft limit only. The hard one stays, so the destructor may raise the limit again
    // without special rights. The limit holds for the whole process, and so for every file it
    // writes meanwhile.
    full.rlim_cur = static_cast<rlim_t>(fs::file_size(file));
    setrlimit(RLIMIT_FSIZE, &full);
  }
  ~DiskFull() {
    // The limit goes back up before the signal gets its old handler, so no write in between can
    // set it off.
    setrlimit(RLIMIT_FSIZE, &before_);
    signal(SIGXFSZ, previousHandler_);
  }
  DiskFull(const DiskFull&) = delete;
  DiskFull& operator=(const DiskFull&) = delete;

 private:
  rlimit before_{};
  sighandler_t previousHandler_ = nullptr;
};

TEST_F(StoreTest, AFailedCommitIsLoggedWithItsKeysAndSavedWithTheNextOneThatSucceeds) {
  const std::string file = path("store.db");
  {
    const auto store = SqliteStore::open(file);
    store->setInt("saved", 1);
    {
      // Commits are appended to the write-ahead log, so holding that file at its present size is
      // what makes them fail.
      const DiskFull full(file + "-wal");
      // Declared after `full` and therefore destroyed before it: the commit at the end of the
      // scope runs while the disk is still full.
      const KeyValueStore::Transaction change(*store);
      // 20,000 bytes need several new pages in the log, which cannot fit.
      store->setString("blocked", std::string(20'000, 'b'));
      store->setInt("with it", 2);
    }
    EXPECT_FALSE(store->healthy());
    EXPECT_TRUE(logged(engine::log::Severity::Error, {file, "'blocked'", "'with it'"}));
    EXPECT_EQ(store->getInt("with it"), 2) << "the change holds while the store is open";

    logged_.clear();
    // This commit succeeds and takes the two changes that failed along with it, as the reopened
    // file shows below.
    store->setInt("later", 3);
    EXPECT_TRUE(store->healthy());
    EXPECT_TRUE(logged(engine::log::Severity::Info, {file, "saves again"}));
  }
  const auto reopened = SqliteStore::open(file);
  EXPECT_EQ(reopened->getInt("with it"), 2);
  EXPECT_EQ(reopened->getInt("later"), 3);
  EXPECT_EQ(reopened->getString("blocked")->size(), 20'000u);
}

TEST_F(StoreTest, ACommitThatFindsAnotherProgramWritingFailsAndIsSavedWithTheNextOne) {
  const std::string file = path("store.db");
  {
    const auto store = SqliteStore::open(file);
    store->setInt("saved", 1);
    {
      // The scope ends the other connection, and its open transaction and write lock with it,
      // before `later` is set.
      RawDatabase other(file);
      other.run("BEGIN IMMEDIATE");  // holds the write lock
      store->setInt("blocked", 2);
      EXPECT_FALSE(store->healthy());
      EXPECT_TRUE(logged(engine::log::Severity::Error, {file, "'blocked'"}));
      EXPECT_EQ(store->getInt("blocked"), 2) << "the change holds while the store is open";
    }
    store->setInt("later", 3);
    EXPECT_TRUE(store->healthy());
  }
  // Nothing else was set after `later`, so `blocked` can only have been saved together with it.
  EXPECT_EQ(SqliteStore::open(file)->entries(),
            (std::vector<Entry>{{"blocked", 2}, {"later", 3}, {"saved", 1}}));

  // Still failing when the store closes, the change gets its last try then.
  {
    const auto store = SqliteStore::open(file);
    RawDatabase other(file);
    other.run("BEGIN IMMEDIATE");
    store->setInt("at the end", 4);
    EXPECT_FALSE(store->healthy());
    // The lock is released while the store is still open and no further change is made, which
    // leaves closing as the only chance to save.
    other.run("ROLLBACK");
  }
  EXPECT_EQ(SqliteStore::open(file)->getInt("at the end"), 4);
}

TEST_F(StoreTest, AChangeStillBlockedWhenTheGameClosesIsWaitedForAndThenSaidToBeLost) {
  const std::string file = path("store.db");
  for (const bool letGo : {true, false}) {
    SCOPED_TRACE(letGo ? "the other program lets go within the wait" : "it never lets go");
    logged_.clear();
    {
      const auto store = SqliteStore::open(file);
      RawDatabase other(file);
      other.run("BEGIN IMMEDIATE");
      // The first round saves 1 and the second tries to put 2 in its place. That is why 1 is
      // expected after both: saved in the first, and left standing in the second.
      store->setInt("last change", letGo ? 1 : 2);
      std::thread letting;
      if (letGo) {
        letting = std::thread([&] {
          // The lock is held for 1.5 s after the failed commit, so `saveBeforeClosing` has to wait
          // and try for longer than that to succeed.
          std::this_thread::sleep_for(std::chrono::milliseconds(1500));
          other.run("ROLLBACK");
        });
      }
      // The failed commit above has logged its own error. What counts from here on is what is said
      // while closing.
      logged_.clear();
      EXPECT_EQ(store->saveBeforeClosing(), letGo);
      // The thread uses `other`, and destroying a thread that has not been joined ends the
      // program, so it is joined before the scope closes.
      if (letting.joinable()) letting.join();
      EXPECT_EQ(logged(engine::log::Severity::Error, {file, "'last change'", "lost"}), !letGo);
      EXPECT_FALSE(logged(engine::log::Severity::Error, {"next commit"}))
          << "nothing promises a later commit as the game closes";
      // The lock is free again before the store is destroyed. The value already reported as lost
      // must not be saved after all, as the check below shows.
      if (!letGo) other.run("ROLLBACK");
    }
    EXPECT_EQ(SqliteStore::open(file)->getInt("last change"), 1);
  }
}

// What can become of a record's file while the game plays on it.
struct LostFile {
  // `lose` gets both the folder and the file, since some cases remove the folder and one replaces
  // only the file.
  const char* name;
  std::function<void(const fs::path& folder, const fs::path& file)> lose;
};

void PrintTo(const LostFile& lost, std::ostream* out) {
  *out << lost.name;
}

class LostFileTest : public StoreTest, public testing::WithParamInterface<LostFile> {};

INSTANTIATE_TEST_SUITE_P(
    , LostFileTest,
    testing::Values(LostFile{"ItsFolderDeleted", [](const fs::path& folder,
                                                    const fs::path&) { fs::remove_all(folder); }},
                    LostFile{"ItsFolderDeletedAndMadeAgain",
                             [](const fs::path& folder, const fs::path&) {
                               // The path leads nowhere after this, although the store still has
                               // the old file open. On POSIX systems its writes would go on
                               // succeeding there without an error.
                               fs::remove_all(folder);
                               fs::create_directories(folder);
                             }},
                    LostFile{"AnOlderCopyPutInItsPlace",
                             [](const fs::path& folder, const fs::path& file) {
                               // Built outside the folder and then renamed over the file, so the
                               // path suddenly leads to a different database. It holds 0 for
                               // `before` where the open store holds 1, which tells the two
                               // records apart at the end.
                               const fs::path old = folder.parent_path() / "old.db";
                               SqliteStore::open(old.string())->setInt("before", 0);
                               fs::rename(old, file);
                             }}),
    [](const auto& lost) { return lost.param.name; });

TEST_P(LostFileTest, IsWrittenAnewWithTheWholeRecordAndLockedAgain) {
  // A folder inside the test's own, so that deleting it leaves the test's folder in place.
  const fs::path folder = folder_ / "data";
  const std::string file = (folder / "store.db").string();
  const auto store = SqliteStore::open(file);
  store->setInt("before", 1);
  GetParam().lose(folder, file);

  // The loss has to be noticed by this commit, without the store being reopened.
  store->setInt("after", 2);

  EXPECT_EQ(store->savingStops(), 1) << "the player is told";
  EXPECT_TRUE(store->healthy()) << "and it saves again at once";
  EXPECT_TRUE(logged(engine::log::Severity::Error, {file, "deleted or replaced"}));
  // Opening the path from here reaches the new file, so being refused proves that the store holds
  // that one and not just the file it lost.
  EXPECT_EQ(SqliteStore::open(file)->access(), SqliteStore::Access::InUse)
      << "a second game on the new file is refused";
  store->setInt("later", 3);
  // Still 1: the count goes up when saving stops, not with each later change.
  EXPECT_EQ(store->savingStops(), 1);
  sqlite3* raw = nullptr;
  // The store is still open, so another `SqliteStore` would be refused. A plain read-only
  // connection can look at what has been committed without changing it.
  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* rows = nullptr;
  sqlite3_prepare_v2(raw, "SELECT key, int_value FROM entries ORDER BY key", -1, &rows, nullptr);
  std::vector<std::pair<std::string, int>> saved;
  while (sqlite3_step(rows) == SQLITE_ROW) {
    // SQLite keeps this text valid only until the next step, so it is copied into a string at
    // once.
    saved.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(rows, 0)),
                       sqlite3_column_int(rows, 1));
  }
  sqlite3_finalize(rows);
  sqlite3_close(raw);
  // `before` is back at 1, though only `after` and `later` were set since the loss: the whole
  // record was written, not just the change.
  EXPECT_EQ(saved,
            (std::vector<std::pair<std::string, int>>{{"after", 2}, {"before", 1}, {"later", 3}}));
}

TEST_F(StoreTest, RowsBeyondTheLimitsAreSetAsideInAFileOfTheirOwnAndNeverReadAgain) {
  const std::string file = path("store.db");
  SqliteStore::open(file)->setInt("gold", 40);
  {
    RawDatabase other(file);
    // SQLite makes the long text itself, one byte over the limit, which keeps the statement short.
    // The next row does the same for a key.
    other.run(
        ("INSERT INTO entries (key, kind, text_value) VALUES ('huge', 'text', CAST(zeroblob(" +
         std::to_string(SqliteStore::kLargestText + 1) + ") AS TEXT))")
            .c_str());
    other.run(("INSERT INTO entries (key, kind, int_value) VALUES (CAST(zeroblob(" +
               std::to_string(SqliteStore::kLargestKey + 1) + ") AS TEXT) || 'k', 'int', 1)")
                  .c_str());
    // Exactly at the limit, so this row has to be kept.
    other.run(("INSERT INTO entries (key, kind, text_value) VALUES ('largest', 'text', "
               "CAST(zeroblob(" +
               std::to_string(SqliteStore::kLargestText) + ") AS TEXT))")
                  .c_str());
  }

  {
    const auto store = SqliteStore::open(file);
    EXPECT_TRUE(store->healthy());
    EXPECT_EQ(store->getInt("gold"), 40);
    EXPECT_EQ(store->getString("largest")->size(), SqliteStore::kLargestText);
    // `gold` and `largest` remain of the four rows in the file.
    EXPECT_EQ(store->entries().size(), 2u) << "nothing beyond the limits is read";
  }
  const std::vector<std::string> aside = filesStartingWith("store.db.aside-");
  // Both oversized rows go into one file, not one each.
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_TRUE(logged(engine::log::Severity::Warning, {file, "2 values", aside.front()}));
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path(aside.front()).c_str(), &raw, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  sqlite3_stmt* rows = nullptr;
  sqlite3_prepare_v2(raw, "SELECT count(*) FROM entries", -1, &rows, nullptr);
  ASSERT_EQ(sqlite3_step(rows), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(rows, 0), 2) << "nothing is lost";
  sqlite3_finalize(rows);
  sqlite3_close(raw);

  logged_.clear();
  // The rows have left the store's own file, so a second opening finds nothing to set aside and
  // makes no further file.
  EXPECT_EQ(SqliteStore::open(file)->entries().size(), 2u);
  EXPECT_EQ(filesStartingWith("store.db.aside-").size(), 1u) << "the record holds them no more";
}

TEST_F(StoreTest, AValueBeyondTheLimitsThatIsSetIsKeptForTheRunOnly) {
  const std::string file = path("store.db");
  {
    const auto store = SqliteStore::open(file);
    store->setString("huge", std::string(SqliteStore::kLargestText + 1, 'h'));
    store->setInt(std::string(SqliteStore::kLargestKey + 1, 'k'), 1);
    // Readable like any other value while the store is open; it is only kept out of the file.
    EXPECT_EQ(store->getString("huge")->size(), SqliteStore::kLargestText + 1);
    EXPECT_TRUE(logged(engine::log::Severity::Error, {file, "beyond the store's limits"}));
    // A value that is not meant for the file does not count as unsaved. Otherwise closing would
    // wait and report a loss each time.
    EXPECT_TRUE(store->saveBeforeClosing());
  }
  EXPECT_EQ(SqliteStore::open(file)->entries(), std::vector<Entry>());
}

// Runs `body` in a child process and gives its exit status; a failed expectation in the child is
// its exit status 1.
int inChild(const std::function<bool()>& body) {
  const pid_t child = fork();
  // `_exit` keeps the child from going on with the remaining tests and from running cleanup that
  // belongs to the parent.
  if (child == 0) _exit(body() ? 0 : 1);
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal gives 128 plus its number, as in a shell, so a crash cannot pass for
  // success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(StoreTest, ATransactionCommitsEverythingSetInItAtItsEndOrNothingBeforeIt) {
  const std::string file = path("store.db");
  SqliteStore::open(file)->setInt("before", 1);

  // A process that dies inside the scope, nested scope closed or not, leaves none of it.
  for (const bool innerClosed : {false, true}) {
    EXPECT_EQ(inChild([&]() -> bool {
                // Leaving by `_exit` runs no destructors, so the outer transaction never ends,
                // just as in a crash. The exit status also tells whether the child could read its
                // own uncommitted values.
                const auto store = SqliteStore::open(file);
                const KeyValueStore::Transaction outer(*store);
                store->setInt("level", 8);
                {
                  const KeyValueStore::Transaction inner(*store);
                  store->setInt("step", 1);
                  if (!innerClosed) _exit(store->getInt("step") == 1 ? 0 : 1);
                }
                _exit(store->getInt("level") == 8 ? 0 : 1);
                // Not reached, since both ways through the body end in `_exit`.
                return false;
              }),
              0);
    // With the inner scope closed in the second round, this shows that ending a nested transaction
    // writes nothing by itself.
    EXPECT_EQ(SqliteStore::open(file)->entries(), (std::vector<Entry>{{"before", 1}}));
  }

  int commits = 0;
  {
    const auto store = SqliteStore::open(file);
    // Counts commits, so the test can tell one commit for the whole transaction from one for each
    // change.
    store->setCommitObserver([&] { ++commits; });
    const KeyValueStore::Transaction outer(*store);
    store->setInt("level", 8);
    {
      const KeyValueStore::Transaction inner(*store);
      store->setInt("step", 1);
      store->remove("before");
    }
    EXPECT_EQ(commits, 0);
  }
  // `outer` is destroyed before `store` and makes the one commit; closing the store adds no other.
  EXPECT_EQ(commits, 1);
  {
    const auto store = SqliteStore::open(file);
    store->setCommitObserver([&] { ++commits; });
    // `level` already holds the integer 8 and the next key does not exist, so neither call changes
    // anything.
    store->setInt("level", 8);
    store->remove("never set");
    EXPECT_EQ(commits, 1) << "what a key already holds is not committed again";
    // The same number as a float is a different kind and so a real change, which is committed.
    store->setFloat("level", 8.0f);
    EXPECT_EQ(commits, 2);
  }
  EXPECT_EQ(SqliteStore::open(file)->entries(), (std::vector<Entry>{{"level", 8.0f}, {"step", 1}}));
}

TEST_P(EveryStore, ReadsInsideATransactionSeeItsChanges) {
  store_->setInt("gold", 100);
  {
    const KeyValueStore::Transaction outer(*store_);
    store_->setInt("gold", 10);
    // Both transactions end at the same brace, the inner one first, since locals are destroyed in
    // reverse order.
    const KeyValueStore::Transaction inner(*store_);
    store_->setString("owned", "1_2");
    EXPECT_TRUE(store_->inTransaction());
    EXPECT_EQ(store_->getInt("gold"), 10);
    EXPECT_EQ(store_->getString("owned"), "1_2");
  }
  // Read after the scope, so nesting has to be counted back down to none and not just closed once.
  EXPECT_FALSE(store_->inTransaction());
  EXPECT_EQ(store_->entries(), (std::vector<Entry>{{"gold", 10}, {"owned", "1_2"}}));
  EXPECT_TRUE(store_->healthy());
}

TEST_F(StoreTest, ASecondStoreOnAFileInUseReadsNothingAndSaysSo) {
  const std::string file = path("store.db");
  const auto first = SqliteStore::open(file);
  first->setInt("gold", 5);

  const auto second = SqliteStore::open(file);

  EXPECT_EQ(second->access(), SqliteStore::Access::InUse);
  EXPECT_FALSE(second->healthy());
  // `gold` is in the file, but a store that was refused must not show values that the other may be
  // changing.
  EXPECT_EQ(second->entries(), std::vector<Entry>());
  EXPECT_TRUE(logged(engine::log::Severity::Error, {file, "in use"}));
  first->setInt("gold", 6);
  EXPECT_TRUE(first->healthy()) << "the first one still saves";
  // A file in use is not a damaged one. Moving it aside would take it from under the store that
  // has it open.
  EXPECT_TRUE(filesStartingWith("store.db.corrupt-").empty());
}

TEST_F(StoreTest, ASoundFileThatCannotBeWrittenIsReadAndKeptAsItIs) {
  const std::string file = path("store.db");
  SqliteStore::open(file)->setInt("gold", 123);
  // Taken after the store has closed, when its log has been moved into this file, so these bytes
  // are the whole record.
  const std::string bytes = readFile(file);
  // Root writes whatever the permissions say, so the store is opened as somebody else.
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // The folder is closed to others too, because SQLite would create its log beside the file. The
  // owner keeps full rights so that the folder can be removed afterwards.
  fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);

  EXPECT_EQ(inChild([&] {
              // Root gives up its rights for another user, in the child only, so the parent can
              // still clean up. Run by an ordinary user, the read-only file is obstacle enough.
              if (geteuid() == 0 && setresuid(65534, 65534, 65534) != 0) return false;
              const auto store = SqliteStore::open(file);
              if (store->access() != SqliteStore::Access::ReadOnly) return false;
              if (store->getInt("gold") != 123 || store->healthy()) return false;
              store->setInt("gold", 124);
              // The new value holds for the run, and the store goes on saying that it is not
              // saved.
              return store->getInt("gold") == 124 && !store->healthy();
            }),
            0);
  EXPECT_TRUE(readFile(file) == bytes);
  EXPECT_TRUE(filesStartingWith("store.db.corrupt-").empty());
}

TEST_F(StoreTest, AnIntegerStoredBeyond32BitsReadsAsTheNearestOneWithAWarning) {
  const std::string file = path("store.db");
  SqliteStore::open(file)->setInt("good", 1);
  // Written through a plain connection, because `setInt` takes 32 bits and could not store such
  // numbers.
  RawDatabase(file).run(
      "INSERT INTO entries (key, kind, int_value) VALUES ('gold', 'int', 5000000000), "
      "('debt', 'int', -5000000000)");

  const auto store = SqliteStore::open(file);

  // Held at the limit of 2147483647 and not cut to the low 32 bits, which would turn 5000000000
  // into 705032704. Below zero the lowest integer takes that place.
  EXPECT_EQ(store->getInt("gold"), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(store->getInt("debt"), std::numeric_limits<int32_t>::min());
  EXPECT_TRUE(logged(engine::log::Severity::Warning, {file, "5000000000", "'gold'"}));
}

}  // namespace
