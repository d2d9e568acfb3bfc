// The configuration documents: every input is read as each of the five kinds in turn, as the
// game reads the files it ships.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/config/GameDataManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using Document = game::GameDataManager::Document;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const struct {
    Document document;
    const char* path;
  } kinds[] = {{Document::Gun, "Config/gun"},
               {Document::Target, "Config/target"},
               {Document::Obstacle, "Config/obstacle"},
               {Document::Level, "Config/level"},
               {Document::GoldLevel, "Config/goldlevel"}};
  for (const auto& kind : kinds) {
    game::GameDataManager::ResetInstance();
    game::GameDataManager::GetInstance().ReadDocument(kind.document, kind.path, text);
  }
  game::GameDataManager::ResetInstance();
  return 0;
}
