#pragma once
/// Cameras: where the scene is seen from, how it is projected, and the screen around it.
///
/// Axis convention: a camera looks along its object's local +z, with local +y up and local +x to
/// the right of the screen. A camera object turned (0, -90, 0) in Euler degrees looks along world
/// −x with world +z to its right.
///
/// viewMatrix() maps that into OpenGL's camera space (x right, y up, looking along −z) and so
/// mirrors z: its determinant is negative. Triangles that are counter-clockwise seen from their
/// front (every engine mesh) come out clockwise on screen; a GL renderer culling back faces sets
/// glFrontFace(GL_CW).
///
/// Screen points are in pixels with (0, 0) at the bottom left corner of the screen.
///
/// Template form:
///   { "type": "Camera", "fov": 60, "near": 0.3, "far": 1000, "clearColor": [0, 0, 0, 1],
///     "main": true, "enabled": true,
///     "effects": [ { "shader": "Lumo/Camera_Filter", "color": [1, 1, 1, 0.5], "enabled": true,
///                    "floats": { "_Amount": 1 } } ] }

#include <glm/glm.hpp>

#include <string_view>
#include <vector>

#include "engine/geometry/ray.h"
#include "engine/render/material.h"
#include "engine/scene/component.h"

namespace engine {

/// A full-screen pass drawn over the camera's picture, in list order: a material (shader name,
/// "_Color" and whatever else that shader reads) the renderer applies to the whole screen.
struct ImageEffect {
  Material material;
  bool enabled = true;
};

/// A perspective camera. Its world position and rotation come from its object (scale is ignored),
/// so everything below settings() needs it attached.
class Camera : public Cloneable<Camera> {
 public:
  /// What a camera is made with.
  struct Settings {
    /// Vertical field of view, degrees (0..180).
    float fieldOfView = 60.0f;
    /// Distances of the near and far clipping planes along the view, world units (0 < near <
    /// far).
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    /// The colour the screen is cleared to, RGBA 0..1.
    glm::vec4 clearColor{0.0f, 0.0f, 0.0f, 1.0f};
    /// Candidate for Camera::main.
    bool isMain = true;
  };

  /// A camera with the default settings.
  Camera() = default;
  explicit Camera(const Settings& settings) : _settings(settings) {}

  /// The main camera of `scene`: the first camera to have entered it that is marked main, enabled
  /// and on an active object; null when there is none.
  static Camera* main(Scene& scene);

  /// The settings; changes count from their next use.
  const Settings& settings() const { return _settings; }
  Settings& settings() { return _settings; }
  /// Whether it draws at all (and can be the main camera).
  bool enabled() const { return _enabled; }
  void setEnabled(bool enabled) { _enabled = enabled; }

  /// The full-screen effects, drawn in order after the scene.
  std::vector<ImageEffect>& imageEffects() { return _effects; }
  const std::vector<ImageEffect>& imageEffects() const { return _effects; }
  /// The first effect whose material uses `shader`, or null.
  ImageEffect* findImageEffect(std::string_view shader);

  /// The world direction the camera looks in (unit).
  glm::vec3 forward() const;
  /// World to OpenGL camera space (see the axis convention above).
  glm::mat4 viewMatrix() const;
  /// Camera space to OpenGL clip space for a screen `aspectRatio` wide per unit high.
  glm::mat4 projectionMatrix(float aspectRatio) const;

  /// Where `world` appears on a screen of the given size (pixels): x and y in pixels from the
  /// bottom left, z its distance in front of the camera along the view in world units. A point
  /// behind the camera has z < 0 and x, y mean nothing.
  glm::vec3 worldToScreenPoint(glm::vec3 world, int screenWidth, int screenHeight) const;
  /// The ray from the near plane through the screen point (pixels from the bottom left) on a
  /// screen of the given size: what a tap there points at.
  Ray screenPointToRay(glm::vec2 screen, int screenWidth, int screenHeight) const;

  std::string_view kindName() const override { return "Camera"; }

 protected:
  void onEnterScene() override;

 private:
  float aspect(int screenWidth, int screenHeight) const;

  Settings _settings;
  bool _enabled = true;
  std::vector<ImageEffect> _effects;
};

}  // namespace engine
