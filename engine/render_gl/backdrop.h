#pragma once
/// The place the stage stands in: a sky gradient behind everything and a floor under the stage,
/// both drawn by the GL renderer. Put one on any object of the scene; without one the screen is
/// cleared to the camera's clear colour and there is no floor.
///
/// Template form (every member optional):
///   { "type": "Backdrop", "skyTop": "#5b9fe8", "skyHorizon": "#dcebf7", "floor": "#c9cbd8",
///     "floorY": 0, "showFloor": true, "tile": 1, "hazeStart": 25, "hazeEnd": 140 }

#include <glm/glm.hpp>

#include <string_view>

#include "engine/scene/component.h"

namespace engine {

class Scene;

class Backdrop : public Cloneable<Backdrop> {
 public:
  struct Settings {
    /// sRGB 0..1, straight up.
    glm::vec3 skyTop{0.36f, 0.62f, 0.91f};
    /// sRGB 0..1, at the horizon; far things fade into it.
    glm::vec3 skyHorizon{0.86f, 0.92f, 0.97f};
    /// sRGB 0..1.
    glm::vec3 floorColor{0.79f, 0.80f, 0.86f};
    /// Height of the floor, world units.
    float floorY = 0.0f;
    bool showFloor = true;
    /// Edge of the floor's faint tiles, world units; 0 for a plain floor.
    float tile = 1.0f;
    /// Distances from the camera where the haze begins and where it is complete, world units.
    float hazeStart = 25.0f;
    float hazeEnd = 140.0f;
  };

  /// A backdrop with the default sky and floor.
  Backdrop() = default;
  explicit Backdrop(Settings settings) : _settings(settings) {}

  /// The backdrop of `scene`: the first enabled one on an active object; null when none.
  static const Backdrop* of(const Scene& scene);

  /// The colours and sizes; change them at any time.
  const Settings& settings() const { return _settings; }
  Settings& settings() { return _settings; }
  /// A disabled backdrop is not drawn.
  bool enabled() const { return _enabled; }
  void setEnabled(bool enabled) { _enabled = enabled; }

  std::string_view kindName() const override { return "Backdrop"; }

 protected:
  void onEnterScene() override;

 private:
  Settings _settings;
  bool _enabled = true;
};

/// Registers the "Backdrop" template kind.
void registerBackdropKind();

}  // namespace engine
