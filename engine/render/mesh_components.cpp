/*
 * Keeps a renderer's material non-null and tracks whether it is shared or the renderer's own. That
 * flag decides whether copying the renderer, or calling material(), duplicates the material.
 */
#include "engine/render/mesh_components.h"

namespace engine {

MeshRenderer::MeshRenderer(std::shared_ptr<Material> material) {
  setSharedMaterial(std::move(material));
}

MeshRenderer::MeshRenderer(const MeshRenderer& other)
    : Cloneable(other),
      // An original's own material stays its own: the copy gets a copy of it.
      _material(other._ownsMaterial ? std::make_shared<Material>(*other._material)
                                    : other._material),
      _ownsMaterial(other._ownsMaterial),
      _enabled(other._enabled),
      _castShadows(other._castShadows) {}

void MeshRenderer::setSharedMaterial(std::shared_ptr<Material> material) {
  _material = material ? std::move(material) : std::make_shared<Material>();
  _ownsMaterial = false;
}

Material& MeshRenderer::material() {
  if (!_ownsMaterial) {
    // Copying before a writable reference is handed out leaves the shared material's other holders
    // unchanged.
    _material = std::make_shared<Material>(*_material);
    _ownsMaterial = true;
  }
  return *_material;
}

}  // namespace engine
