/*
 * Turns raw vertex arrays into checked meshes and builds flat-shaded ones from loose triangles and
 * quads. The builder gathers corners in its own arrays, and build() hands them to the Mesh
 * constructor, which checks them, fills in missing uvs and computes the bounds. Throughout, the
 * builder keeps normals, uvs and, once a colour is set, colours as long as the positions, because
 * the constructor empties a mesh whose arrays disagree.
 */
#include "engine/geometry/mesh.h"

#include "engine/log/log.h"

namespace engine {

namespace {

// Cross products shorter than this count as no area: their direction is noise.
constexpr float kMinimumArea = 1e-12f;

// Returns the first mismatch found, or null when the arrays fit together. Empty uvs or colours
// pass as absent; with no positions, any index fails.
const char* problemWith(const MeshData& data) {
  const std::size_t count = data.positions.size();
  if (data.normals.size() != count) return "the normals do not match the positions";
  if (!data.uvs.empty() && data.uvs.size() != count) return "the uvs do not match the positions";
  if (!data.colors.empty() && data.colors.size() != count)
    return "the colours do not match the positions";
  if (data.indices.size() % 3 != 0) return "the indices do not make whole triangles";
  for (std::uint32_t index : data.indices)
    if (index >= count) return "an index names a missing vertex";
  return nullptr;
}

}  // namespace

Mesh::Mesh(MeshData data) : _data(std::move(data)) {
  if (const char* problem = problemWith(_data)) {
    log::error("mesh data of {} vertices is unusable ({}); the mesh is empty",
               _data.positions.size(), problem);
    _data = MeshData{};
    return;
  }
  // Colours are not filled in the same way, since an empty array is what makes hasColors() false.
  if (_data.uvs.empty()) _data.uvs.assign(_data.positions.size(), glm::vec2(0.0f));
  if (_data.positions.empty()) return;
  _min = _max = _data.positions.front();
  for (const glm::vec3& p : _data.positions) {
    _min = glm::min(_min, p);
    _max = glm::max(_max, p);
  }
}

MeshBuilder& MeshBuilder::setColor(glm::vec4 color) {
  if (!_colored) {
    _colored = true;
    // Catches up the vertices added before the first colour; from here addVertex adds one colour
    // per vertex.
    _data.colors.assign(_data.positions.size(), glm::vec4(1.0f));
  }
  _color = color;
  return *this;
}

std::uint32_t MeshBuilder::addVertex(glm::vec3 position, glm::vec3 normal, glm::vec2 uv) {
  const auto index = static_cast<std::uint32_t>(_data.positions.size());
  _data.positions.push_back(position);
  _data.normals.push_back(normal);
  _data.uvs.push_back(uv);
  if (_colored) _data.colors.push_back(_color);
  return index;
}

MeshBuilder& MeshBuilder::addTriangle(glm::vec3 a, glm::vec3 b, glm::vec3 c) {
  return addTriangle(a, b, c, glm::vec2(0.0f), glm::vec2(0.0f), glm::vec2(0.0f));
}

MeshBuilder& MeshBuilder::addTriangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec2 uvA,
                                      glm::vec2 uvB, glm::vec2 uvC) {
  const glm::vec3 cross = glm::cross(b - a, c - a);
  const float length = glm::length(cross);
  // Written as a negated test so that a NaN length is dropped too. Corners (0,0,0), (1,0,0),
  // (0,1,0) give the cross product (0,0,1), so the normal is +z.
  if (!(length > kMinimumArea)) return *this;
  const glm::vec3 normal = cross / length;
  _data.indices.push_back(addVertex(a, normal, uvA));
  _data.indices.push_back(addVertex(b, normal, uvB));
  _data.indices.push_back(addVertex(c, normal, uvC));
  return *this;
}

MeshBuilder& MeshBuilder::addQuad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
  const glm::vec3 first = glm::cross(b - a, c - a);
  const glm::vec3 second = glm::cross(c - a, d - a);
  const bool firstHasArea = glm::length(first) > kMinimumArea;
  const bool secondHasArea = glm::length(second) > kMinimumArea;
  // Both halves share one normal so the quad shades as one face even when slightly bent.
  const glm::vec3 sum = first + second;
  const float length = glm::length(sum);
  // The sum also vanishes when the halves face opposite ways and cancel out. Leaving before any
  // vertex is added keeps stray corners out of the bounds.
  if (!(length > kMinimumArea) || (!firstHasArea && !secondHasArea)) return *this;
  const glm::vec3 normal = sum / length;
  const std::uint32_t ia = addVertex(a, normal, {0.0f, 0.0f});
  const std::uint32_t ib = addVertex(b, normal, {1.0f, 0.0f});
  const std::uint32_t ic = addVertex(c, normal, {1.0f, 1.0f});
  const std::uint32_t id = addVertex(d, normal, {0.0f, 1.0f});
  // With d equal to a, only a, b, c is drawn, though all four vertices stay.
  if (firstHasArea) _data.indices.insert(_data.indices.end(), {ia, ib, ic});
  if (secondHasArea) _data.indices.insert(_data.indices.end(), {ia, ic, id});
  return *this;
}

std::shared_ptr<const Mesh> MeshBuilder::build() {
  auto mesh = std::make_shared<const Mesh>(std::move(_data));
  // A moved-from vector has no guaranteed content, so the arrays are reset explicitly.
  _data = MeshData{};
  _color = glm::vec4(1.0f);
  _colored = false;
  return mesh;
}

}  // namespace engine
