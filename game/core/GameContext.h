#pragma once
/// The engine services the game's static managers reach: set by the program that runs the game
/// (the window build, the headless runner, a test) before the scene starts.

namespace engine {
class Scene;
class Resources;
class KeyValueStore;
class Behaviour;
class Device;
namespace android {
class Bridge;
}
}  // namespace engine

namespace game {

struct GameContext {
  /// The scene the game plays in.
  static inline engine::Scene* scene = nullptr;
  /// Where templates, configuration and sounds come from.
  static inline engine::Resources* resources = nullptr;
  /// The persistent key-value store of the player record.
  static inline engine::KeyValueStore* store = nullptr;
  /// The behaviour every timed sequence of the game runs on (the GameManager once it started).
  static inline engine::Behaviour* sequenceHost = nullptr;
  /// The Android side of the adverts and analytics events (or what stands in for it).
  static inline engine::android::Bridge* android = nullptr;
  /// The device's id and vibration.
  static inline engine::Device* device = nullptr;

  static void Reset() {
    scene = nullptr;
    resources = nullptr;
    store = nullptr;
    sequenceHost = nullptr;
    android = nullptr;
    device = nullptr;
  }
};

}  // namespace game
