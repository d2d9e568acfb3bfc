#pragma once
/// What a renderer needs for one frame of a scene, gathered in one walk over the tree: the main
/// camera, the lights, the ambient colour, every mesh to draw with its world matrix and
/// material, and the emitters with live particles. Renderers keep one RenderList and refill it
/// every frame; its arrays keep their room, so a steady scene allocates nothing.

#include <glm/glm.hpp>

#include <memory>
#include <vector>

#include "engine/geometry/mesh.h"
#include "engine/render/material.h"

namespace engine {

class Camera;
class Light;
class ParticleEmitter;
class Scene;

/// One mesh to draw.
struct DrawItem {
  /// Local to world (Object::localToWorld).
  glm::mat4 world{1.0f};
  /// Never null in a collected list.
  const Mesh* mesh = nullptr;
  /// MeshRenderer::sharedMaterial; never null in a collected list.
  const Material* material = nullptr;
  bool castShadows = true;
  /// The mesh's owner, for renderers that keep data per mesh and must notice when it is gone.
  std::weak_ptr<const Mesh> meshOwner;
};

/// One frame's worth. Its pointers are valid until the scene changes: collect again every frame.
struct RenderList {
  /// Camera::main of the scene, or null (nothing to draw from).
  const Camera* camera = nullptr;
  /// RenderSettings::ambientColor.
  glm::vec4 ambientColor{0.0f};
  /// Enabled lights on active objects.
  std::vector<const Light*> lights;
  /// Enabled mesh renderers on active objects whose mesh filter has a mesh that is not empty.
  std::vector<DrawItem> items;
  /// Emitters on active objects with particles alive.
  std::vector<const ParticleEmitter*> emitters;

  /// Empties the list and fills it from `scene`, depth first over the tree.
  void collect(Scene& scene);
};

/// Whether the box from `boundsMin` to `boundsMax` (local units) lies wholly outside the view
/// volume that `clipFromLocal` (projection × view × world) maps it into: beyond one of its six
/// planes, with a margin of a ten-thousandth of the volume's size, so a mesh this is true for draws
/// no pixel.
bool boxOutsideView(const glm::mat4& clipFromLocal, glm::vec3 boundsMin, glm::vec3 boundsMax);

}  // namespace engine
