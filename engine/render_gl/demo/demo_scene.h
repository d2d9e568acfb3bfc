#pragma once
/// A small stage for looking at the GL renderer: a track on a floor under a sky, coloured boxes
/// and balls, a target with sparks, a light, a camera and a button. Used by render_demo and the
/// renderer's benchmarks.

namespace engine {
class Scene;
}

namespace demo {

/// Fills `scene` with the stage. `extraMeshes` more small boxes stand along the track.
void buildStage(engine::Scene& scene, int extraMeshes = 0);

}  // namespace demo
