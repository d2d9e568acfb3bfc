#pragma once
/// Per-scene bookkeeping of the render components (internal to engine_render_data): the scene's
/// render settings, and the components found by kind or driven by the animation phase.

#include <vector>

#include "engine/render/render_settings.h"
#include "engine/scene/handle.h"

namespace engine {

class Animator;
class Camera;
class ParticleEmitter;

namespace render_detail {

struct SceneState {
  RenderSettings settings;
  /// In the order they entered the scene.
  std::vector<Handle<Camera>> cameras;
  std::vector<Handle<Animator>> animators;
  std::vector<Handle<ParticleEmitter>> emitters;

  /// One animation phase: animators pose their objects, then emitters simulate.
  void advance(float seconds);
};

/// The state of `scene`, made on first use together with the animation system that advances it.
SceneState& sceneState(Scene& scene);

}  // namespace render_detail
}  // namespace engine
