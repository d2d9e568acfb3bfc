#pragma once
/// Generated primitive meshes. Each shape is generated once per set of parameters and shared
/// from then on, so asking again is cheap and every box of one size draws the same mesh.
///
/// All shapes are centred on the local origin with smooth normals on curved surfaces and flat
/// ones on flat faces. Curved shapes whose segment count is a multiple of 4 (and, for spheres,
/// whose ring count is even) have vertices at their extremes, so their bounds are exact.

#include <glm/glm.hpp>

#include <memory>
#include <variant>

#include "engine/geometry/mesh.h"

namespace engine {

namespace primitives {
/// Slices around the axis of a curved shape.
inline constexpr int kMinSegments = 3;
inline constexpr int kMaxSegments = 256;
/// Bands of a sphere from pole to pole.
inline constexpr int kMinSphereRings = 2;
inline constexpr int kMaxSphereRings = 128;
/// Bands across each end of a capsule.
inline constexpr int kMinCapsuleRings = 1;
inline constexpr int kMaxCapsuleRings = 64;
}  // namespace primitives

/// A box; faces uv-mapped 0..1 each.
struct BoxShape {
  /// Edge lengths along x, y, z, local units.
  glm::vec3 size{1.0f};
  bool operator==(const BoxShape&) const = default;
};

/// A latitude-longitude sphere; u runs around y, v from the bottom pole to the top.
struct SphereShape {
  /// Local units.
  float diameter = 1.0f;
  /// Bands from pole to pole (kMinSphereRings..kMaxSphereRings).
  int rings = 16;
  /// Slices around y (kMinSegments..kMaxSegments).
  int segments = 32;
  bool operator==(const SphereShape&) const = default;
};

/// A capped cylinder standing along y.
struct CylinderShape {
  /// Local units.
  float radius = 0.5f;
  /// From cap to cap, local units.
  float height = 2.0f;
  /// Slices around y (kMinSegments..kMaxSegments).
  int segments = 32;
  bool operator==(const CylinderShape&) const = default;
};

/// A flat cylinder standing along y: a coin, a target face.
struct DiscShape {
  /// Local units.
  float radius = 0.5f;
  /// Along y, local units.
  float thickness = 0.1f;
  /// Slices around y (kMinSegments..kMaxSegments).
  int segments = 32;
  bool operator==(const DiscShape&) const = default;
};

/// A cylinder with half-sphere ends, standing along y.
struct CapsuleShape {
  /// Local units.
  float radius = 0.5f;
  /// Overall, ends included, local units; never less than the diameter.
  float height = 2.0f;
  /// Bands across each end (kMinCapsuleRings..kMaxCapsuleRings).
  int rings = 8;
  /// Slices around y (kMinSegments..kMaxSegments).
  int segments = 32;
  bool operator==(const CapsuleShape&) const = default;
};

/// A one-sided rectangle in the xy plane facing −z (towards a camera that looks along +z).
struct QuadShape {
  /// Width along x and height along y, local units.
  glm::vec2 size{1.0f};
  bool operator==(const QuadShape&) const = default;
};

/// A one-sided rectangle in the xz plane facing +y: a floor.
struct PlaneShape {
  /// Extent along x and along z, local units.
  glm::vec2 size{1.0f};
  bool operator==(const PlaneShape&) const = default;
};

/// Any primitive shape with its parameters.
using Shape = std::variant<BoxShape, SphereShape, CylinderShape, DiscShape, CapsuleShape, QuadShape,
                           PlaneShape>;

namespace primitives {

/// The shared mesh of `shape`, generated on first use. Parameters out of range are logged (once
/// per parameter set) and replaced by the nearest usable value, or by the default for sizes that
/// are not positive.
std::shared_ptr<const Mesh> get(const Shape& shape);

/// A new mesh of `shape` that nothing else shares; the cache is neither read nor filled.
Mesh generate(const Shape& shape);

/// Short forms of get().
inline std::shared_ptr<const Mesh> box(glm::vec3 size = glm::vec3(1.0f)) {
  return get(BoxShape{size});
}
inline std::shared_ptr<const Mesh> sphere(const SphereShape& shape = {}) {
  return get(shape);
}
inline std::shared_ptr<const Mesh> cylinder(const CylinderShape& shape = {}) {
  return get(shape);
}
inline std::shared_ptr<const Mesh> disc(const DiscShape& shape = {}) {
  return get(shape);
}
inline std::shared_ptr<const Mesh> capsule(const CapsuleShape& shape = {}) {
  return get(shape);
}
inline std::shared_ptr<const Mesh> quad(glm::vec2 size = glm::vec2(1.0f)) {
  return get(QuadShape{size});
}
inline std::shared_ptr<const Mesh> plane(glm::vec2 size = glm::vec2(1.0f)) {
  return get(PlaneShape{size});
}

}  // namespace primitives

}  // namespace engine
