/*
 * Turns shape parameters into a mesh, either afresh or through a cache behind a lock. generate
 * picks the make overload for the shape held in the variant; make first replaces unusable
 * parameters, then appends vertices and indices to a local Builder and moves its arrays into a
 * Mesh. Round shapes are stacks of rings around y, built from the bottom upwards, with bands of
 * triangles joining neighbouring rings. get looks up the parameters as they were asked for, before
 * any replacement, so two requests that end in the same corrected values still have separate
 * entries.
 */
#include "engine/geometry/primitives.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/log/log.h"

namespace engine::primitives {

namespace {

constexpr float kTau = glm::two_pi<float>();
constexpr float kPi = glm::pi<float>();

// NaN compares false with everything and infinity fails isfinite, so both end in the fallback just
// as zero and negative sizes do.
float positive(float value, float fallback, const char* shape, const char* what) {
  if (std::isfinite(value) && value > 0.0f) return value;
  log::warn("a {} {} of {} is not a positive size; {} is used", shape, what, value, fallback);
  return fallback;
}

// lowest must not exceed highest, as std::clamp requires. The upper limit also bounds the mesh:
// the largest sphere has 129 rows of 257 points, 33153 vertices.
int count(int value, int lowest, int highest, const char* shape, const char* what) {
  const int clamped = std::clamp(value, lowest, highest);
  if (clamped != value)
    log::warn("a {} cannot have {} {} (only {}..{}); {} are used", shape, value, what, lowest,
              highest, clamped);
  return clamped;
}

// Gathers the arrays of one mesh. It leaves colors empty, so hasColors() is false for what is made
// here.
struct Builder {
  MeshData data;

  // Pushes to all three arrays together, which keeps their lengths equal as Mesh requires.
  std::uint32_t vertex(glm::vec3 position, glm::vec3 normal, glm::vec2 uv) {
    data.positions.push_back(position);
    data.normals.push_back(normal);
    data.uvs.push_back(uv);
    return static_cast<std::uint32_t>(data.positions.size() - 1);
  }
  void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    data.indices.insert(data.indices.end(), {a, b, c});
  }
  // Joins two rows of `columns + 1` vertices, `below` first, into counter-clockwise quads.
  // Rows of one point (a pole) get triangles only on their open side.
  void band(std::uint32_t below, std::uint32_t above, int columns, bool belowIsPoint,
            bool aboveIsPoint) {
    for (int j = 0; j < columns; ++j) {
      const auto offset = static_cast<std::uint32_t>(j);
      // Corners of quad j, counter-clockwise from the lower left as seen from outside. With 4
      // columns, below 0 and above 5, j = 0 gives the triangles (0, 1, 6) and (0, 6, 5). The extra
      // last point of a row lets b and c reach j + 1 without wrapping round.
      const std::uint32_t a = below + offset;
      const std::uint32_t b = a + 1;
      const std::uint32_t c = above + offset + 1;
      const std::uint32_t d = above + offset;
      // At a lower pole a and b lie in one place, at an upper one c and d, so the triangle using
      // both would have no area.
      if (!belowIsPoint) triangle(a, b, c);
      if (!aboveIsPoint) triangle(a, c, d);
    }
  }
  // A row of `segments + 1` points around y at height `y` (the last repeats the first, for the
  // texture seam). The angle grows towards −z so rows run counter-clockwise seen from above.
  // The normal is (outward across, up) in the plane through y.
  std::uint32_t ring(float radius, float y, float across, float up, int segments, float v) {
    const auto first = static_cast<std::uint32_t>(data.positions.size());
    for (int j = 0; j <= segments; ++j) {
      const float u = static_cast<float>(j) / static_cast<float>(segments);
      const float theta = kTau * u;
      const glm::vec3 around(std::cos(theta), 0.0f, -std::sin(theta));
      // The normal does not depend on radius, so a pole, whose points all lie on the axis, still
      // gets a proper one.
      vertex(around * radius + glm::vec3(0.0f, y, 0.0f), around * across + glm::vec3(0, up, 0),
             {u, v});
    }
    return first;
  }
  // Closes an end with a fan around a centre vertex. The rim gets vertices of its own because its
  // normals point along y; sharing the side's ring would shade the edge as if it were rounded.
  void cap(float radius, float y, bool up, int segments) {
    const glm::vec3 normal(0.0f, up ? 1.0f : -1.0f, 0.0f);
    const std::uint32_t centre = vertex({0.0f, y, 0.0f}, normal, {0.5f, 0.5f});
    for (int j = 0; j <= segments; ++j) {
      const float theta = kTau * static_cast<float>(j) / static_cast<float>(segments);
      const float c = std::cos(theta);
      const float s = std::sin(theta);
      vertex({c * radius, y, -s * radius}, normal, {0.5f + 0.5f * c, 0.5f + 0.5f * s});
    }
    // The rim runs counter-clockwise seen from above, so the lower cap swaps two corners to face
    // down. With 3 segments and centre 8 the upper fan is (8, 9, 10), (8, 10, 11), (8, 11, 12),
    // where 12 repeats the position of 9.
    for (int j = 0; j < segments; ++j) {
      const std::uint32_t a = centre + 1 + static_cast<std::uint32_t>(j);
      if (up)
        triangle(centre, a, a + 1);
      else
        triangle(centre, a + 1, a);
    }
  }
};

// A corner touches three faces with different normals, so it is stored once for each: 24 vertices
// in all.
Mesh make(const BoxShape& shape) {
  const glm::vec3 size(positive(shape.size.x, 1.0f, "box", "width"),
                       positive(shape.size.y, 1.0f, "box", "height"),
                       positive(shape.size.z, 1.0f, "box", "depth"));
  const glm::vec3 half = size * 0.5f;
  // Each face: its normal and two edge directions whose cross product is that normal.
  const glm::vec3 faces[6][3] = {
      {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
  };
  Builder b;
  for (const auto& [n, u, v] : faces) {
    // Multiplying by half keeps only the component along each direction. For size (2, 4, 6) the +x
    // face has centre (1, 0, 0), du (0, 0, -3) and dv (0, 2, 0), so its first corner is (1, -2,
    // 3).
    const glm::vec3 centre = n * half;
    const glm::vec3 du = u * half;
    const glm::vec3 dv = v * half;
    const std::uint32_t first = b.vertex(centre - du - dv, n, {0, 0});
    b.vertex(centre + du - dv, n, {1, 0});
    b.vertex(centre + du + dv, n, {1, 1});
    b.vertex(centre - du + dv, n, {0, 1});
    b.triangle(first, first + 1, first + 2);
    b.triangle(first, first + 2, first + 3);
  }
  return Mesh(std::move(b.data));
}

// Stacks rings + 1 rows from pole to pole. Two rings are the least that work: a single band would
// have a pole on both sides and get no triangles.
Mesh make(const SphereShape& shape) {
  const float radius = positive(shape.diameter, 1.0f, "sphere", "diameter") * 0.5f;
  const int rings = count(shape.rings, kMinSphereRings, kMaxSphereRings, "sphere", "rings");
  const int segments = count(shape.segments, kMinSegments, kMaxSegments, "sphere", "segments");
  Builder b;
  std::uint32_t previous = 0;
  for (int i = 0; i <= rings; ++i) {
    const float v = static_cast<float>(i) / static_cast<float>(rings);
    const float phi = kPi * v;
    const float across = std::sin(phi);
    // across and up form a unit vector that serves as the normal and, times radius, as the
    // position. With 4 rings, i = 1 gives about 0.71 and -0.71.
    const float up = -std::cos(phi);
    const std::uint32_t row = b.ring(radius * across, radius * up, across, up, segments, v);
    if (i > 0) b.band(previous, row, segments, i == 1, i == rings);
    previous = row;
  }
  return Mesh(std::move(b.data));
}

// Expects sizes and segments already checked by the caller.
Mesh makeCylinder(float radius, float height, int segments) {
  Builder b;
  const float half = height * 0.5f;
  const std::uint32_t bottom = b.ring(radius, -half, 1.0f, 0.0f, segments, 0.0f);
  const std::uint32_t top = b.ring(radius, half, 1.0f, 0.0f, segments, 1.0f);
  b.band(bottom, top, segments, false, false);
  b.cap(radius, half, true, segments);
  b.cap(radius, -half, false, segments);
  return Mesh(std::move(b.data));
}

Mesh make(const CylinderShape& shape) {
  return makeCylinder(positive(shape.radius, 0.5f, "cylinder", "radius"),
                      positive(shape.height, 2.0f, "cylinder", "height"),
                      count(shape.segments, kMinSegments, kMaxSegments, "cylinder", "segments"));
}

Mesh make(const DiscShape& shape) {
  return makeCylinder(positive(shape.radius, 0.5f, "disc", "radius"),
                      positive(shape.thickness, 0.1f, "disc", "thickness"),
                      count(shape.segments, kMinSegments, kMaxSegments, "disc", "segments"));
}

Mesh make(const CapsuleShape& shape) {
  const float radius = positive(shape.radius, 0.5f, "capsule", "radius");
  float height = positive(shape.height, 2.0f, "capsule", "height");
  // Radius 1.5 with height 2 gets height 3. Without this, straight would be negative and the two
  // ends would cross.
  if (height < 2.0f * radius) {
    log::warn("a capsule of height {} is shorter than its diameter {}; it is made a sphere", height,
              2.0f * radius);
    height = 2.0f * radius;
  }
  const int rings = count(shape.rings, kMinCapsuleRings, kMaxCapsuleRings, "capsule", "rings");
  const int segments = count(shape.segments, kMinSegments, kMaxSegments, "capsule", "segments");
  // Distance of each end's centre from the origin: height 2 and radius 0.5 give 0.5.
  const float straight = height * 0.5f - radius;
  Builder b;
  // Rows from the bottom pole to the top one; the equator appears once per end, and the band
  // between those two copies is the straight part.
  std::uint32_t previous = 0;
  // With 8 rings, k 0..8 are the lower end and 9..17 the upper one.
  const int rows = 2 * (rings + 1);
  for (int k = 0; k < rows; ++k) {
    const bool upper = k > rings;
    // Stepping back by one gives both equator rows the same angle: with 8 rings, k 8 and 9 both
    // have step 8, and only y differs.
    const int step = upper ? k - 1 : k;
    const float phi = kPi * 0.5f * static_cast<float>(step) / static_cast<float>(rings);
    const float across = std::sin(phi);
    const float up = -std::cos(phi);
    const float y = radius * up + (upper ? straight : -straight);
    // v follows height, not angle: with height 2 and radius 0.5 the equators lie at 0.25 and 0.75.
    const float v = (y + height * 0.5f) / height;
    const std::uint32_t row = b.ring(radius * across, y, across, up, segments, v);
    // With straight at 0 the two equator rows coincide, and the band between them is left out
    // because its triangles would have no area.
    const bool band = k == rings + 1;
    if (k > 0 && !(band && straight <= 0.0f))
      b.band(previous, row, segments, k == 1, k == rows - 1);
    previous = row;
  }
  return Mesh(std::move(b.data));
}

// A rectangle whose texture u runs along `u` and v along `v`, wound to face `normal`.
Mesh makeRectangle(glm::vec3 normal, glm::vec3 u, glm::vec3 v, glm::vec2 size) {
  Builder b;
  const glm::vec3 du = u * size.x * 0.5f;
  const glm::vec3 dv = v * size.y * 0.5f;
  const std::uint32_t first = b.vertex(-du - dv, normal, {0, 0});
  b.vertex(du - dv, normal, {1, 0});
  b.vertex(du + dv, normal, {1, 1});
  b.vertex(-du + dv, normal, {0, 1});
  // The stored corners turn counter-clockwise around cross(u, v). For the quad that is +z, against
  // its normal, so the order is reversed; for the plane it is +y, along its normal, so the order
  // is kept.
  if (glm::dot(glm::cross(u, v), normal) > 0.0f) {
    b.triangle(first, first + 1, first + 2);
    b.triangle(first, first + 2, first + 3);
  } else {
    b.triangle(first, first + 2, first + 1);
    b.triangle(first, first + 3, first + 2);
  }
  return Mesh(std::move(b.data));
}

Mesh make(const QuadShape& shape) {
  const glm::vec2 size(positive(shape.size.x, 1.0f, "quad", "width"),
                       positive(shape.size.y, 1.0f, "quad", "height"));
  // Cameras keep +x on the right of the screen, so a texture on the quad reads along +x.
  return makeRectangle({0, 0, -1}, {1, 0, 0}, {0, 1, 0}, size);
}

Mesh make(const PlaneShape& shape) {
  const glm::vec2 size(positive(shape.size.x, 1.0f, "plane", "width"),
                       positive(shape.size.y, 1.0f, "plane", "depth"));
  return makeRectangle({0, 1, 0}, {1, 0, 0}, {0, 0, -1}, size);
}

}  // namespace

// A make overload has to be declared above this point: argument-dependent lookup searches engine,
// where the shapes live, and not this namespace.
Mesh generate(const Shape& shape) {
  return std::visit([](const auto& s) { return make(s); }, shape);
}

std::shared_ptr<const Mesh> get(const Shape& shape) {
  static std::mutex guard;
  static std::vector<std::pair<Shape, std::shared_ptr<const Mesh>>> made;
  // Held during generation too, so threads asking at once for the same new box wait and then share
  // one mesh. Entries are not removed, so a mesh outlives its last user.
  const std::lock_guard lock(guard);
  for (const auto& [key, mesh] : made)
    if (key == shape) return mesh;
  made.emplace_back(shape, std::make_shared<const Mesh>(generate(shape)));
  return made.back().second;
}

}  // namespace engine::primitives
