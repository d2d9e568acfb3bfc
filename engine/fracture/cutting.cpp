/*
 * Cuts discs, boxes and balls into chunk meshes with colliders, positions, volumes and colour
 * slots. Wedges of discs and balls are built around +x with the axis along +y, then finish()
 * centres each mesh and stores the rotation that puts it in place; box cells need no rotation and
 * are filled in directly. Random numbers are drawn in cutting order from the generator passed in,
 * so the same seed and the same parts give the same cuts.
 */
#include "engine/fracture/cutting.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>

#include "engine/geometry/primitives.h"

namespace engine::fracture_detail {
namespace {

constexpr float kTau = glm::two_pi<float>();
/// Arc segments a whole turn is drawn with.
constexpr int kSegmentsPerTurn = 48;
/// Bands of a ball's surface from pole to equator.
constexpr int kSphereBands = 6;
/// Colliders stand out this far (world units, at least) beyond their chunk, so that a ray along
/// the seam between two chunks still meets one of them.
constexpr float kSkin = 0.01f;
// Takes over from kSkin once a chunk's longest side passes a third of a unit: a side of 1 gets
// 0.03.
constexpr float kSkinShare = 0.03f;

const glm::vec3 kUp(0.0f, 1.0f, 0.0f);

/// The rotation that stands a shape built along +y along `axis`.
glm::quat axisRotation(FractureAxis axis) {
  // Turning by -90 degrees about z takes +y to +x, and by +90 degrees about x takes +y to +z.
  switch (axis) {
    case FractureAxis::X:
      return glm::angleAxis(-0.5f * glm::pi<float>(), glm::vec3(0.0f, 0.0f, 1.0f));
    case FractureAxis::Z:
      return glm::angleAxis(0.5f * glm::pi<float>(), glm::vec3(1.0f, 0.0f, 0.0f));
    case FractureAxis::Y:
      break;
  }
  return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

/// A triangle facing `outward`, whatever order its corners come in.
void face(MeshBuilder& mesh, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 outward) {
  if (glm::dot(glm::cross(b - a, c - a), outward) < 0.0f) std::swap(b, c);
  mesh.addTriangle(a, b, c);
}

/// The quad a, b, c, d (in order around it) facing `outward`.
void quad(MeshBuilder& mesh, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d,
          glm::vec3 outward) {
  face(mesh, a, b, c, outward);
  face(mesh, a, c, d, outward);
}

// A full turn has 48 segments of 7.5 degrees, so a wedge of 72 degrees needs 9.6 and gets 10. The
// minimum of 2 keeps the arc of a narrow wedge from becoming one flat face.
int arcSegments(float span) {
  return std::max(2, static_cast<int>(std::ceil(span / (kTau / kSegmentsPerTurn))));
}

/// A point of a wedge-local frame, whose +x is the wedge's middle direction.
glm::vec3 polar(float radius, float angle, float height) {
  return {radius * std::cos(angle), height, radius * std::sin(angle)};
}
glm::vec3 radial(float angle) {
  return polar(1.0f, angle, 0.0f);
}
/// The way round the axis of growing angle.
glm::vec3 tangent(float angle) {
  return {-std::sin(angle), 0.0f, std::cos(angle)};
}

/// Centres the built mesh on its chunk's origin and places the chunk in the object's space, given
/// the rotation of the frame the mesh was built in.
ChunkShape finish(MeshBuilder& builder, const glm::vec3& partCenter, const glm::quat& frame,
                  float volume, int colorSlot, glm::vec3 reachBelow = glm::vec3(0.0f)) {
  std::shared_ptr<const Mesh> built = builder.build();
  const glm::vec3 middle = built->center();
  MeshData data;
  data.positions.reserve(built->vertexCount());
  for (const glm::vec3& p : built->positions()) data.positions.push_back(p - middle);
  data.normals = built->normals();
  data.uvs = built->uvs();
  data.indices = built->indices();

  ChunkShape chunk;
  chunk.mesh = std::make_shared<const Mesh>(std::move(data));
  // The mesh was shifted by -middle, so adding the rotated middle puts its vertices back where
  // they were cut.
  chunk.position = partCenter + frame * middle;
  chunk.rotation = frame;
  const glm::vec3 size = built->size();
  const float skin = std::max(kSkin, kSkinShare * std::max({size.x, size.y, size.z}));
  // `reachBelow` stretches the box toward −x of the build frame (a wedge's tip, on the axis).
  chunk.boxSize = size + glm::vec3(2.0f * skin) + reachBelow;
  // Moving the centre back by half the stretch keeps the +x side where it was: a size of 1 with a
  // reach of 0.1 spans -0.6 to 0.5 before the skin.
  chunk.boxCenter = -0.5f * reachBelow;
  chunk.volume = volume;
  chunk.colorSlot = colorSlot;
  return chunk;
}

// Builds the top, the bottom and the outer wall, and an inner wall when there is a hole. The two
// flat ends of the arc stay open: a full turn has none, and cutDisc() closes them for wedges. At
// r0 = 0 two corners of the top and bottom quads coincide, which leaves one real triangle of each.
void addRing(MeshBuilder& mesh, float r0, float r1, float a0, float a1, float y0, float y1) {
  const int segments = arcSegments(a1 - a0);
  const float step = (a1 - a0) / static_cast<float>(segments);
  for (int i = 0; i < segments; ++i) {
    const float p = a0 + step * static_cast<float>(i);
    const float q = p + step;
    const glm::vec3 out = radial(0.5f * (p + q));
    quad(mesh, polar(r0, p, y1), polar(r0, q, y1), polar(r1, q, y1), polar(r1, p, y1), kUp);
    quad(mesh, polar(r0, p, y0), polar(r0, q, y0), polar(r1, q, y0), polar(r1, p, y0), -kUp);
    quad(mesh, polar(r1, p, y0), polar(r1, q, y0), polar(r1, q, y1), polar(r1, p, y1), out);
    if (r0 > 0.0f)
      quad(mesh, polar(r0, p, y0), polar(r0, q, y0), polar(r0, q, y1), polar(r0, p, y1), -out);
  }
}

// With several rings the innermost is one solid core and the others are split: 3 rings, 8 pieces
// and 2 layers give 2 * (1 + 2 * 8) = 34 chunks. With one ring the wedges reach the axis. The
// counts are divisors, so they must be above zero.
void cutDisc(const DiscCut& disc, CutRandom& random, std::vector<ChunkShape>& out) {
  const glm::quat frame = axisRotation(disc.axis);
  const float layerHeight = disc.thickness / static_cast<float>(disc.layers);
  const float bandWidth = disc.radius / static_cast<float>(disc.rings);
  const float wedge = kTau / static_cast<float>(disc.pieces);
  // Each layer turns its cuts a little, so the pieces do not line up from one layer to the next.
  for (int layer = 0; layer < disc.layers; ++layer) {
    const float y0 = -0.5f * disc.thickness + layerHeight * static_cast<float>(layer);
    const float y1 = y0 + layerHeight;
    // One draw per layer, so the rings of a layer share their cuts. With 8 pieces the turn is at
    // most 11.25 degrees either way.
    const float turn = 0.25f * wedge * random.symmetric();
    MeshBuilder builder;
    int firstBand = 0;
    if (disc.rings > 1) {
      addRing(builder, 0.0f, bandWidth, 0.0f, kTau, y0, y1);
      const float volume = glm::pi<float>() * bandWidth * bandWidth * layerHeight;
      out.push_back(finish(builder, disc.center, frame, volume, 0));
      firstBand = 1;
    }
    for (int band = firstBand; band < disc.rings; ++band) {
      const float r0 = bandWidth * static_cast<float>(band);
      const float r1 = r0 + bandWidth;
      for (int piece = 0; piece < disc.pieces; ++piece) {
        const float middle = turn + wedge * (static_cast<float>(piece) + 0.5f);
        const float half = 0.5f * wedge;
        addRing(builder, r0, r1, -half, half, y0, y1);
        const glm::vec3 side0 = -tangent(-half);
        const glm::vec3 side1 = tangent(half);
        quad(builder, polar(r0, -half, y0), polar(r1, -half, y0), polar(r1, -half, y1),
             polar(r0, -half, y1), side0);
        quad(builder, polar(r0, half, y0), polar(r1, half, y0), polar(r1, half, y1),
             polar(r0, half, y1), side1);
        // The area of a ring sector is half its angle times the difference of the squared radii.
        // This measures the true arc, not the flat-sided mesh.
        const float volume = half * (r1 * r1 - r0 * r0) * layerHeight;
        // Angles in polar() grow from +x toward +z, which is a negative turn about +y, hence the
        // minus.
        const glm::quat turnTo = frame * glm::angleAxis(-middle, kUp);
        const glm::vec3 reach = r0 > 0.0f ? glm::vec3(0.0f) : glm::vec3(0.1f * r1, 0.0f, 0.0f);
        out.push_back(finish(builder, disc.center, turnTo, volume, band, reach));
      }
    }
  }
}

void cutBox(const BoxCut& box, CutRandom& random, std::vector<ChunkShape>& out) {
  // Cut positions along each axis; grids are at most 8 cells a side.
  float cuts[3][9];
  for (int axis = 0; axis < 3; ++axis) {
    const int cells = box.grid[axis];
    const float cell = box.size[axis] / static_cast<float>(cells);
    for (int i = 0; i <= cells; ++i) {
      float at = -0.5f * box.size[axis] + cell * static_cast<float>(i);
      // The outer cuts stay put so that the box keeps its size. Inner ones move by up to jitter
      // times a cell: at 0.45, two neighbouring cuts still keep a tenth of a cell between them.
      if (i > 0 && i < cells) at += box.jitter * cell * random.symmetric();
      cuts[axis][i] = at;
    }
  }
  for (int x = 0; x < box.grid.x; ++x)
    for (int y = 0; y < box.grid.y; ++y)
      for (int z = 0; z < box.grid.z; ++z) {
        const glm::vec3 low(cuts[0][x], cuts[1][y], cuts[2][z]);
        const glm::vec3 high(cuts[0][x + 1], cuts[1][y + 1], cuts[2][z + 1]);
        const glm::vec3 size = high - low;
        ChunkShape chunk;
        chunk.mesh = primitives::box(size);
        chunk.position = box.center + 0.5f * (low + high);
        const float skin = std::max(kSkin, kSkinShare * std::max({size.x, size.y, size.z}));
        chunk.boxSize = size + glm::vec3(2.0f * skin);
        chunk.volume = size.x * size.y * size.z;
        // Cells that share a face differ by 1 here, so with two colours they alternate.
        chunk.colorSlot = x + y + z;
        out.push_back(std::move(chunk));
      }
}

// Both halves of the ball are cut into the same number of wedges, so out gains 2 * pieces chunks.
// Polar angles run from 0 at the +y pole to 90 degrees at the equator for the upper half, and on
// to 180 for the lower.
void cutSphere(const SphereCut& sphere, std::vector<ChunkShape>& out) {
  const glm::quat frame = axisRotation(sphere.axis);
  const float wedge = kTau / static_cast<float>(sphere.pieces);
  const float half = 0.5f * wedge;
  const int segments = arcSegments(wedge);
  const float step = wedge / static_cast<float>(segments);
  const float r = sphere.radius;
  auto at = [r](float polarAngle, float angle) {
    return glm::vec3(r * std::sin(polarAngle) * std::cos(angle), r * std::cos(polarAngle),
                     r * std::sin(polarAngle) * std::sin(angle));
  };
  const glm::vec3 centre(0.0f);
  for (int lower = 0; lower < 2; ++lower) {
    const float top = lower ? 0.5f * glm::pi<float>() : 0.0f;
    const float band = 0.5f * glm::pi<float>() / kSphereBands;
    for (int piece = 0; piece < sphere.pieces; ++piece) {
      MeshBuilder builder;
      for (int b = 0; b < kSphereBands; ++b) {
        const float t0 = top + band * static_cast<float>(b);
        const float t1 = t0 + band;
        for (int s = 0; s < segments; ++s) {
          const float p = -half + step * static_cast<float>(s);
          const float q = p + step;
          const glm::vec3 outward = glm::normalize(at(0.5f * (t0 + t1), 0.5f * (p + q)));
          quad(builder, at(t0, p), at(t0, q), at(t1, q), at(t1, p), outward);
        }
        face(builder, centre, at(t0, -half), at(t1, -half), -tangent(-half));
        face(builder, centre, at(t0, half), at(t1, half), tangent(half));
      }
      const float equator = 0.5f * glm::pi<float>();
      for (int s = 0; s < segments; ++s) {
        const float p = -half + step * static_cast<float>(s);
        face(builder, centre, at(equator, p), at(equator, p + step), lower ? kUp : -kUp);
      }
      const float middle = wedge * (static_cast<float>(piece) + 0.5f);
      // A ball's 4/3 * pi * r^3 shared by 2 * pieces chunks comes to wedge * r^3 / 3.
      const float volume = wedge * r * r * r / 3.0f;
      out.push_back(finish(builder, sphere.center, frame * glm::angleAxis(-middle, kUp), volume,
                           piece, glm::vec3(0.1f * r, 0.0f, 0.0f)));
    }
  }
}

}  // namespace

// The state is never zero: the constructor turns a seed of 0 into 1, and these steps take nonzero
// values to nonzero values. From zero it could not get away. Dividing by half the 32-bit maximum
// gives 0..2, and taking 1 off gives -1..1.
float CutRandom::symmetric() {
  // xorshift32
  _state ^= _state << 13;
  _state ^= _state >> 17;
  _state ^= _state << 5;
  return static_cast<float>(_state) / 2147483647.5f - 1.0f;
}

void cut(const FracturePart& part, CutRandom& random, std::vector<ChunkShape>& out) {
  if (const auto* disc = std::get_if<DiscCut>(&part))
    cutDisc(*disc, random, out);
  else if (const auto* box = std::get_if<BoxCut>(&part))
    cutBox(*box, random, out);
  else
    cutSphere(std::get<SphereCut>(part), out);
}

}  // namespace engine::fracture_detail
