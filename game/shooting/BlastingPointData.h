#pragma once
/// One struck point of a shot, filled by the gun and carried by its bullet.

#include <glm/glm.hpp>

#include <memory>

#include "engine/scene/handle.h"
#include "engine/scene/object.h"

namespace engine {
class Template;
}

namespace game {

struct BlastingPointData {
  /// World point where the shot's ray struck.
  glm::vec3 position{0.0f};
  /// The shot's direction, (−1, 0, 0).
  glm::vec3 direction{-1.0f, 0.0f, 0.0f};
  /// The blast template ("Prefabs/Bullet/Bomb"); null when it could not be loaded.
  std::shared_ptr<const engine::Template> bomb;
  /// The struck object; the bullet does not own it, so it may be gone by the time it resolves.
  engine::Handle<engine::Object> transform;
};

}  // namespace game
