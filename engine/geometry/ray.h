#pragma once
/// A half-line in world space.

#include <glm/glm.hpp>

namespace engine {

/// A ray: where it starts and where it goes.
struct Ray {
  /// Start point, world units.
  glm::vec3 origin{0.0f};
  /// Unit direction.
  glm::vec3 direction{0.0f, 0.0f, 1.0f};
};

}  // namespace engine
