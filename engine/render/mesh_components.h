#pragma once
/// What an object draws: a MeshFilter names the mesh, a MeshRenderer the material and the flags.
/// An object is drawn when it is active in the hierarchy and has both, the renderer enabled and
/// the mesh not empty; it is drawn with its world matrix (Object::localToWorld).
///
/// Template forms:
///   { "type": "MeshFilter", "mesh": "box", "size": [1, 1, 1] }
///   { "type": "MeshFilter", "mesh": "sphere", "diameter": 1, "rings": 16, "segments": 32 }
///   { "type": "MeshFilter", "mesh": "cylinder", "radius": 0.5, "height": 2, "segments": 32 }
///   { "type": "MeshFilter", "mesh": "disc", "radius": 0.5, "thickness": 0.1 }
///   { "type": "MeshFilter", "mesh": "capsule", "radius": 0.5, "height": 2 }
///   { "type": "MeshFilter", "mesh": "quad", "size": [1, 1] }      (also "plane")
///   { "type": "MeshRenderer", "shader": "Standard", "color": [1, 0, 0, 1],
///     "texture": "Textures/wood", "colors": { "_EmissionColor": [1, 1, 1] },
///     "floats": { "_Glossiness": 0.5 }, "castShadows": true, "enabled": true }
/// Parameters left out take the defaults of the shapes in engine/geometry/primitives.h.

#include <memory>
#include <string_view>

#include "engine/geometry/mesh.h"
#include "engine/render/material.h"
#include "engine/scene/component.h"

namespace engine {

/// The mesh an object draws. Copies share the mesh.
class MeshFilter : public Cloneable<MeshFilter> {
 public:
  /// A filter naming `mesh` (null: nothing to draw yet).
  explicit MeshFilter(std::shared_ptr<const Mesh> mesh = nullptr) : _mesh(std::move(mesh)) {}

  /// The mesh, or null.
  const std::shared_ptr<const Mesh>& mesh() const { return _mesh; }
  void setMesh(std::shared_ptr<const Mesh> mesh) { _mesh = std::move(mesh); }

  std::string_view kindName() const override { return "MeshFilter"; }

 private:
  std::shared_ptr<const Mesh> _mesh;
};

/// How an object's mesh is drawn.
///
/// Renderers share materials: copies of a renderer (template instances) draw with the same one,
/// and changing sharedMaterial() changes all of them. material() gives this renderer a material
/// of its own instead: the first call copies the shared one, later calls return that copy.
class MeshRenderer : public Cloneable<MeshRenderer> {
 public:
  /// A renderer drawing with `material` (null: a new white "Standard" one).
  explicit MeshRenderer(std::shared_ptr<Material> material = nullptr);
  /// A copy shares the original's shared material; an original with a material of its own gives
  /// the copy a copy of that, of the copy's own.
  MeshRenderer(const MeshRenderer& other);

  /// The material this renderer draws with, shared or not; never null. Renderers read this one.
  const std::shared_ptr<Material>& sharedMaterial() const { return _material; }
  /// Draws with `material` from now on (null: a new white "Standard" one), shared with whoever
  /// else holds it.
  void setSharedMaterial(std::shared_ptr<Material> material);
  /// This renderer's own material, copied from the shared one on first use.
  Material& material();

  /// Whether it draws at all.
  bool enabled() const { return _enabled; }
  void setEnabled(bool enabled) { _enabled = enabled; }
  /// Whether the mesh casts shadows where the renderer draws them.
  bool castShadows() const { return _castShadows; }
  void setCastShadows(bool cast) { _castShadows = cast; }

  std::string_view kindName() const override { return "MeshRenderer"; }

 private:
  std::shared_ptr<Material> _material;
  bool _ownsMaterial = false;
  bool _enabled = true;
  bool _castShadows = true;
};

}  // namespace engine
