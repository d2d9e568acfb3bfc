#pragma once
/// Settings of a scene's rendering as a whole.

#include <glm/glm.hpp>

namespace engine {

class Scene;

/// One per scene.
struct RenderSettings {
  /// The scene's settings, made with the defaults on first use.
  static RenderSettings& of(Scene& scene);

  /// Light that reaches every surface from everywhere, RGBA 0..1 (alpha unused).
  glm::vec4 ambientColor{0.2f, 0.2f, 0.2f, 1.0f};
};

}  // namespace engine
