#pragma once
/// Directional lights: a colour shining from far away along the light object's local +z (the
/// same axis a camera looks along), like the sun. The scene's ambient colour is in
/// RenderSettings.
///
/// Template form:
///   { "type": "Light", "color": [1, 0.95, 0.9], "intensity": 1.2, "ambient": [0.3, 0.3, 0.35],
///     "enabled": true }
/// "ambient", when given, becomes the scene's ambient colour once the light enters the scene.

#include <glm/glm.hpp>

#include <optional>
#include <string_view>

#include "engine/scene/component.h"

namespace engine {

/// A directional light.
class Light : public Cloneable<Light> {
 public:
  /// What a light is made with.
  struct Settings {
    /// RGBA 0..1 (alpha unused).
    glm::vec4 color{1.0f};
    /// Multiplies the colour; 0 is dark.
    float intensity = 1.0f;
    /// When set, the ambient colour this light gives the scene it enters (RenderSettings).
    std::optional<glm::vec4> sceneAmbient;
  };

  /// A white light of intensity 1.
  Light() = default;
  explicit Light(const Settings& settings) : _settings(settings) {}

  /// The settings; changes count from the next frame drawn.
  const Settings& settings() const { return _settings; }
  Settings& settings() { return _settings; }
  /// Whether it lights anything.
  bool enabled() const { return _enabled; }
  void setEnabled(bool enabled) { _enabled = enabled; }

  /// The world direction the light travels in (unit): its object's +z.
  glm::vec3 direction() const;

  std::string_view kindName() const override { return "Light"; }

 protected:
  void onEnterScene() override;

 private:
  Settings _settings;
  bool _enabled = true;
};

}  // namespace engine
