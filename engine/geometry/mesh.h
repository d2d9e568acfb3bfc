#pragma once
/// Triangle meshes: vertex data, 32-bit indices and local bounds. A mesh does not change once made
/// and is shared by its users through std::shared_ptr<const Mesh>.
///
/// Conventions: positions in local units; a triangle's corners run counter-clockwise seen from
/// the side its normal points to (right-hand rule); uv (0, 0) is a texture's bottom left.

#include <glm/glm.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

/// The raw arrays a mesh is made from.
struct MeshData {
  /// Local units.
  std::vector<glm::vec3> positions;
  /// Unit vectors, one per position.
  std::vector<glm::vec3> normals;
  /// Texture coordinates, one per position, or none (all read as (0, 0)).
  std::vector<glm::vec2> uvs;
  /// RGBA 0..1, one per position, or none (the material's colour alone).
  std::vector<glm::vec4> colors;
  /// Three per triangle, each naming a position.
  std::vector<std::uint32_t> indices;
};

/// An immutable indexed triangle mesh with its local bounds.
class Mesh {
 public:
  /// An empty mesh.
  Mesh() = default;
  /// Takes the data over and computes the bounds. Data whose arrays do not match (see MeshData)
  /// or whose indices name missing vertices is logged and gives an empty mesh.
  explicit Mesh(MeshData data);

  /// One per vertex, local units.
  const std::vector<glm::vec3>& positions() const { return _data.positions; }
  /// One unit vector per vertex.
  const std::vector<glm::vec3>& normals() const { return _data.normals; }
  /// One per vertex (zeros when the data had none).
  const std::vector<glm::vec2>& uvs() const { return _data.uvs; }
  /// One per vertex, or empty when hasColors() is false.
  const std::vector<glm::vec4>& colors() const { return _data.colors; }
  /// Three per triangle.
  const std::vector<std::uint32_t>& indices() const { return _data.indices; }

  /// Whether it carries a colour per vertex.
  bool hasColors() const { return !_data.colors.empty(); }
  std::size_t vertexCount() const { return _data.positions.size(); }
  std::size_t triangleCount() const { return _data.indices.size() / 3; }
  /// No triangles: nothing to draw.
  bool empty() const { return _data.indices.empty(); }

  /// Smallest corner of the box around every vertex, local units ((0, 0, 0) when empty).
  glm::vec3 boundsMin() const { return _min; }
  /// Largest corner of that box, local units.
  glm::vec3 boundsMax() const { return _max; }
  /// Extent of that box, local units.
  glm::vec3 size() const { return _max - _min; }
  /// Middle of that box, local units.
  glm::vec3 center() const { return (_min + _max) * 0.5f; }

 private:
  MeshData _data;
  glm::vec3 _min{0.0f};
  glm::vec3 _max{0.0f};
};

/// Builds a flat-shaded mesh triangle by triangle (fracture chunks, debug shapes): each triangle
/// gets vertices of its own carrying the normal of its plane. Triangles without area are left
/// out, since they would draw nothing and have no normal.
class MeshBuilder {
 public:
  /// The colour (RGBA 0..1) of the vertices added from now on. Once a colour is set the mesh
  /// carries colours, and vertices added before read white.
  MeshBuilder& setColor(glm::vec4 color);
  /// Adds the triangle a, b, c, counter-clockwise seen from its front; uvs (0, 0).
  MeshBuilder& addTriangle(glm::vec3 a, glm::vec3 b, glm::vec3 c);
  /// Adds the triangle a, b, c with a texture coordinate per corner.
  MeshBuilder& addTriangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec2 uvA, glm::vec2 uvB,
                           glm::vec2 uvC);
  /// Adds the flat quad a, b, c, d (in order around it, counter-clockwise seen from its front) as
  /// two triangles on the diagonal a–c with uvs (0, 0), (1, 0), (1, 1), (0, 1).
  MeshBuilder& addQuad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d);

  /// Triangles added so far (those without area not counted).
  std::size_t triangleCount() const { return _data.indices.size() / 3; }

  /// The mesh built so far. The builder is empty afterwards, ready for the next mesh.
  std::shared_ptr<const Mesh> build();

 private:
  std::uint32_t addVertex(glm::vec3 position, glm::vec3 normal, glm::vec2 uv);

  MeshData _data;
  glm::vec4 _color{1.0f};
  bool _colored = false;
};

}  // namespace engine
