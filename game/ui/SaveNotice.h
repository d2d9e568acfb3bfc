#pragma once
/// What the player is told when progress stops being saved (the disk is full, the record is
/// read-only or another program holds it, its file was deleted in play): a brief band over the top
/// of the game, once each time saving stops, and nothing when it works again. The store's log line
/// says why. Built in code, over everything, and it takes no taps.

#include "engine/scene/handle.h"
#include "engine/scene/object.h"

namespace engine {
class Scene;
class KeyValueStore;
}  // namespace engine

namespace game {

class SaveNotice {
 public:
  /// The top-level object the band is built under.
  static constexpr const char* OBJECT_NAME = "SaveNotice";
  /// What the band says.
  static constexpr const char* TEXT = "Progress can't be saved right now";
  /// How long the band stays up, game seconds.
  static constexpr float SHOWN_SECONDS = 3.0f;

  /// Looks at `store` once a frame: shows the band when it has stopped saving since the last
  /// look (or at the first look, when it cannot save from the start), even if it saves again.
  void OnFrameUpdate(engine::Scene& scene, const engine::KeyValueStore& store);

 private:
  bool _told = false;
  int _stopsSeen = 0;
};

}  // namespace game
