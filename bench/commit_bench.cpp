// What one commit of the player's record costs: the store's own commit (one change the player
// makes, flushed to the disk before it returns), and the same statements on a plain SQLite
// connection with the write-ahead log flushed at every commit (synchronous=FULL, the store's
// choice) or only at checkpoints (NORMAL, the store's choice before). The files are made in the
// folder the benchmark runs in (or VELTRAP_BENCH_DIR), so run it on the disk a record would be
// on: a tmpfs has no flush to wait for. Also: a commit beside a row of 64 MiB, as a record that
// another program filled would have made it before such rows were set aside.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/log/log.h"
#include "engine/storage/store.h"

namespace {

namespace fs = std::filesystem;

fs::path benchFolder(const std::string& name) {
  const char* base = std::getenv("VELTRAP_BENCH_DIR");
  const fs::path folder = fs::path(base ? base : ".") / ("commit-bench-" + name);
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

void run(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
}

// The store's own commit: the gold of a cleared step, as the game writes it. range(0) is the size
// in bytes of one more row that another program put in the record before the store opened it
// (which the store sets aside).
void BM_StoreCommit(benchmark::State& state) {
  engine::log::setEnabled(false);
  const fs::path folder = benchFolder("store");
  const std::string file = (folder / "record.db").string();
  engine::SqliteStore::open(file)->setInt("level", 1);
  if (state.range(0) > 0) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    run(db, ("REPLACE INTO entries (key, kind, text_value) VALUES ('huge', 'text', "
             "CAST(zeroblob(" +
             std::to_string(state.range(0)) + ") AS TEXT))")
                .c_str());
    sqlite3_close(db);
  }
  {
    const auto store = engine::SqliteStore::open(file);
    int gold = 0;
    for (auto _ : state) store->setInt("gold", ++gold);
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_StoreCommit)
    ->ArgName("extra_row_bytes")
    ->Arg(0)
    ->Arg(64 << 20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The same commit on a plain connection: range(0) 1 flushes at every commit, 0 only at
// checkpoints; range(1) is the size in bytes of one more row the record holds.
void BM_PlainCommit(benchmark::State& state) {
  const fs::path folder = benchFolder("plain");
  sqlite3* db = nullptr;
  sqlite3_open((folder / "record.db").string().c_str(), &db);
  run(db, "PRAGMA journal_mode=WAL");
  run(db, state.range(0) == 1 ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
  run(db,
      "CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, int_value "
      "INTEGER, float_bits INTEGER, text_value TEXT) WITHOUT ROWID");
  for (const char* key : {"accumulateGold", "date", "firstGame", "gold", "goldlevel", "goldstep",
                          "gunType", "level", "nearmiss", "owned_gun_list", "owned_target_list",
                          "playdays", "score", "step", "targetType"}) {
    run(db, ("REPLACE INTO entries (key, kind, int_value) VALUES ('" + std::string(key) +
             "', 'int', 1)")
                .c_str());
  }
  if (state.range(1) > 0) {
    run(db, ("REPLACE INTO entries (key, kind, text_value) VALUES ('huge', 'text', "
             "CAST(zeroblob(" +
             std::to_string(state.range(1)) + ") AS TEXT))")
                .c_str());
  }
  run(db, "PRAGMA wal_checkpoint(TRUNCATE)");
  sqlite3_stmt* put = nullptr;
  sqlite3_prepare_v2(db, "REPLACE INTO entries (key, kind, int_value) VALUES ('gold', 'int', ?1)",
                     -1, &put, nullptr);
  int gold = 0;
  for (auto _ : state) {
    run(db, "BEGIN IMMEDIATE");
    sqlite3_bind_int(put, 1, ++gold);
    if (sqlite3_step(put) != SQLITE_DONE) std::abort();
    sqlite3_reset(put);
    run(db, "COMMIT");
  }
  sqlite3_finalize(put);
  sqlite3_close(db);
  fs::remove_all(folder);
}
BENCHMARK(BM_PlainCommit)
    ->ArgNames({"full", "extra_row_bytes"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 64 << 20})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
