/*
 * Copies a mesh into one interleaved vertex buffer and one index buffer under a vertex array, and
 * keeps the result in a map keyed by the mesh's address. A lookup uploads on a miss, so it needs
 * the GL context current. Each entry holds a weak pointer to its mesh, which tells a lookup that
 * the address has changed hands and tells the sweep what to erase.
 */
#include "engine/render_gl/mesh_cache.h"

#include <vector>

namespace engine::gl {

namespace {
struct Vertex {
  glm::vec3 position;
  glm::vec3 normal;
  glm::vec4 color;
};

void upload(const Mesh& mesh, MeshCache::Gpu& gpu) {
  std::vector<Vertex> vertices(mesh.vertexCount());
  const bool colored = mesh.hasColors();
  // White stands in for missing colours: the lit shader multiplies them by uColor, so the material
  // colour comes through unchanged.
  for (std::size_t i = 0; i < vertices.size(); ++i)
    vertices[i] = {mesh.positions()[i], mesh.normals()[i],
                   colored ? mesh.colors()[i] : glm::vec4(1.0f)};
  gpu.vao = VertexArray(genVertexArray());
  gpu.vertices = Buffer(genBuffer());
  gpu.indices = Buffer(genBuffer());
  glBindVertexArray(gpu.vao.get());
  glBindBuffer(GL_ARRAY_BUFFER, gpu.vertices.get());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)),
               vertices.data(), GL_STATIC_DRAW);
  // The vertex array records this index buffer binding, so it must be bound first and unbound only
  // after the attributes are set.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indices.get());
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(mesh.indices().size() * sizeof(std::uint32_t)),
               mesh.indices().data(), GL_STATIC_DRAW);
  const auto stride = static_cast<GLsizei>(sizeof(Vertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(Vertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(Vertex, color)));
  glBindVertexArray(0);
  gpu.indexCount = static_cast<GLsizei>(mesh.indices().size());
}
}  // namespace

const MeshCache::Gpu& MeshCache::get(const Mesh& mesh, const std::weak_ptr<const Mesh>& owner) {
  auto [it, added] = _meshes.try_emplace(&mesh);
  // An entry at this address whose mesh is gone belonged to another mesh; this one is new.
  if (!added && it->second.tracked && it->second.mesh.expired()) {
    it->second = Gpu{};
    added = true;
  }
  if (added) {
    it->second.mesh = owner;
    // An empty owner also reads as expired; this flag keeps such a mesh from being taken for a
    // dead one and swept.
    it->second.tracked = !owner.expired();
    upload(mesh, it->second);
    ++_uploads;
  }
  return it->second;
}

void MeshCache::collect() {
  // Sweeps only once the cache has grown by a few dozen, so steady frames do no work here.
  if (_meshes.size() < _sizeAtCollect + 32) return;
  // With 40 entries left after a sweep, the next one waits until there are 72.
  std::erase_if(_meshes,
                [](const auto& kv) { return kv.second.tracked && kv.second.mesh.expired(); });
  _sizeAtCollect = _meshes.size();
}

}  // namespace engine::gl
