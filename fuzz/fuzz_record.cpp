// The stored player record as the game reads it at start-up. An input is a record, one value a
// line: `<key>\t<kind><value>`, the kind `i` (integer), `f` (float) or `s` (text), e.g.
// "level\ti12" or "owned_gun_list\ts1_3_2". The record is read by the player record, and
// written out as a headless run's trace closes with it.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/storage/store.h"
#include "engine/text/number_text.h"
#include "game/config/GameDataManager.h"
#include "game/core/GameContext.h"
#include "game/debug/HeadlessTrace.h"
#include "game/player/PlayerInfoManager.h"

namespace {

void fill(engine::MemoryStore& store, std::string_view text) {
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const auto tab = line.find('\t');
    if (tab == std::string_view::npos || tab + 1 >= line.size()) continue;
    const std::string_view key = line.substr(0, tab);
    const char kind = line[tab + 1];
    const std::string_view value = line.substr(tab + 2);
    if (kind == 'i') {
      std::int32_t number = 0;
      std::from_chars(value.data(), value.data() + value.size(), number);
      store.setInt(key, number);
    } else if (kind == 'f') {
      float number = 0.0f;
      engine::readNumber(value.data(), value.data() + value.size(), number);
      store.setFloat(key, number);
    } else {
      store.setString(key, value);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  game::PlayerInfoManager::SetToday("2026:06:01");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  engine::MemoryStore store;
  fill(store, std::string_view(reinterpret_cast<const char*>(data), size));
  game::GameContext::store = &store;
  game::PlayerInfoManager::ResetInstance();
  game::PlayerInfoManager& record = game::PlayerInfoManager::GetInstance();
  record.ReadDataFromCache();
  record.NextLevel();
  game::HeadlessTrace trace;
  if (trace.Open("/dev/null")) trace.WriteRecord(store);
  trace.Close();
  game::PlayerInfoManager::ResetInstance();
  game::GameContext::Reset();
  return 0;
}
