/*
 * Finds named children, writes dictionaries as text and holds the shared random generator.
 */
#include "game/core/Utils.h"

namespace game {

engine::Object* Utils::GetChildSceneObject(const engine::Object* owner, std::string_view name) {
  return owner ? owner->findChild(name) : nullptr;
}

std::string Utils::Dictionary2String(const StringDictionary& dict) {
  std::string text = "{";
  for (std::size_t i = 0; i < dict.size(); ++i) {
    text += '"';
    text += dict[i].first;
    text += "\":\"";
    text += dict[i].second;
    text += '"';
    if (i + 1 < dict.size()) text += ',';
  }
  text += '}';
  return text;
}

std::mt19937& Utils::Random() {
  static std::mt19937 random{std::random_device{}()};
  return random;
}

// Random() makes the generator on its first call, so seeding works before or after other use and
// replaces the system's seed.
void Utils::SeedRandom(std::uint32_t seed) {
  Random().seed(seed);
}

}  // namespace game
