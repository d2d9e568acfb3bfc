#pragma once
/// Small lookups the screens and the analytics calls share, and the game's source of chance.

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/scene/object.h"

namespace game {

/// A text-to-text dictionary that keeps insertion order, as the event calls send it.
using StringDictionary = std::vector<std::pair<std::string, std::string>>;

class Utils {
 public:
  /// The direct child of `owner` named `name`, or null (also when `owner` is null).
  static engine::Object* GetChildSceneObject(const engine::Object* owner, std::string_view name);
  /// The component T on the direct child of `owner` named `name`, or null.
  template <class T>
  static T* GetChildByName(const engine::Object* owner, std::string_view name) {
    engine::Object* child = GetChildSceneObject(owner, name);
    return child ? child->getComponent<T>() : nullptr;
  }
  /// {"k":"v","k2":"v2"} in insertion order; nothing is escaped.
  static std::string Dictionary2String(const StringDictionary& dict);

  /// The one source of chance of the game (coin rows, the shop's random unlocks), seeded from
  /// the system at first use unless SeedRandom has fixed it.
  static std::mt19937& Random();
  /// Starts the source of chance again from `seed`, so a run can be played again exactly.
  static void SeedRandom(std::uint32_t seed);
};

}  // namespace game
