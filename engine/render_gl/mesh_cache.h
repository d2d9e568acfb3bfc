#pragma once
// Meshes on the graphics card, uploaded once and found again by the mesh's address (private to
// the GL renderer). An entry whose mesh is gone is dropped before its address can be reused.

#include <memory>
#include <unordered_map>

#include "engine/geometry/mesh.h"
#include "engine/render_gl/gl_program.h"

namespace engine::gl {

class MeshCache {
 public:
  struct Gpu {
    VertexArray vao;
    Buffer vertices;
    Buffer indices;
    GLsizei indexCount = 0;
    std::weak_ptr<const Mesh> mesh;
    bool tracked = false;
  };

  /// The uploaded `mesh`, uploading it on first use. `owner` tells when the mesh is gone; a mesh
  /// without one stays until the cache goes.
  const Gpu& get(const Mesh& mesh, const std::weak_ptr<const Mesh>& owner);
  /// Drops meshes nobody holds any more; cheap enough to call once per frame.
  void collect();
  std::size_t size() const { return _meshes.size(); }
  /// Meshes uploaded since the cache was made.
  std::size_t uploads() const { return _uploads; }

 private:
  std::unordered_map<const Mesh*, Gpu> _meshes;
  std::size_t _uploads = 0;
  std::size_t _sizeAtCollect = 0;
};

}  // namespace engine::gl
