// The player record's file as the game finds it on disk: an input is the whole file. The store
// opens it (setting a damaged file aside and starting afresh), and the player record reads what
// it holds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/storage/store.h"
#include "game/core/GameContext.h"
#include "game/player/PlayerInfoManager.h"

namespace {

namespace fs = std::filesystem;

const fs::path& folder() {
  static const fs::path made = [] {
    // In memory where there is a place for it: the store syncs its file several times a run.
    const fs::path base = fs::is_directory("/dev/shm") ? "/dev/shm" : fs::temp_directory_path();
    return base / ("veltrap-fuzz-store-" + std::to_string(::getpid()));
  }();
  return made;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  game::PlayerInfoManager::SetToday("2026:06:01");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The folder lives for one input only: the fuzzer ends its runs without the exit handlers.
  std::error_code ignored;
  fs::remove_all(folder(), ignored);
  fs::create_directories(folder());
  const fs::path file = folder() / "record.db";
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  {
    const auto store = engine::SqliteStore::open(file.string());
    game::GameContext::store = store.get();
    game::PlayerInfoManager::ResetInstance();
    game::PlayerInfoManager::GetInstance().ReadDataFromCache();
    store->entries();
    game::PlayerInfoManager::ResetInstance();
    game::GameContext::Reset();
  }
  fs::remove_all(folder(), ignored);
  return 0;
}
