/*
 * Flattens a scene tree into the lists a renderer draws from. RenderList::collect empties its
 * lists and starts gather at each root. gather carries the parent's world matrix down and appends
 * lights, emitters and meshes to that same RenderList, so an object is handled before its
 * children.
 */
#include "engine/render/render_list.h"

#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_components.h"
#include "engine/render/particles.h"
#include "engine/render/render_settings.h"
#include "engine/scene/scene.h"

namespace engine {

namespace {

void gather(const Object& object, const glm::mat4& parentWorld, RenderList& out) {
  // Leaving before the child loop drops the whole subtree, so activeSelf is enough here and no
  // ancestor has to be asked.
  if (!object.activeSelf()) return;
  const glm::mat4 world = parentWorld * object.localMatrix();
  const MeshFilter* filter = nullptr;
  const MeshRenderer* renderer = nullptr;
  for (std::size_t i = 0; i < object.componentCount(); ++i) {
    const Component* c = object.component(i);
    if (!filter) filter = dynamic_cast<const MeshFilter*>(c);
    if (!renderer) renderer = dynamic_cast<const MeshRenderer*>(c);
    if (const auto* light = dynamic_cast<const Light*>(c); light && light->enabled())
      out.lights.push_back(light);
    if (const auto* emitter = dynamic_cast<const ParticleEmitter*>(c);
        emitter && !emitter->particles().empty())
      out.emitters.push_back(emitter);
  }
  // Tested after the loop because the filter and the renderer may sit on the object in either
  // order.
  if (filter && renderer && renderer->enabled() && filter->mesh() && !filter->mesh()->empty())
    out.items.push_back(DrawItem{world, filter->mesh().get(), renderer->sharedMaterial().get(),
                                 renderer->castShadows(), filter->mesh()});
  for (std::size_t i = 0; i < object.childCount(); ++i) gather(*object.child(i), world, out);
}

}  // namespace

void RenderList::collect(Scene& scene) {
  camera = Camera::main(scene);
  ambientColor = RenderSettings::of(scene).ambientColor;
  lights.clear();
  items.clear();
  emitters.clear();
  const glm::mat4 identity(1.0f);
  for (std::size_t i = 0; i < scene.rootCount(); ++i) gather(*scene.root(i), identity, *this);
}

}  // namespace engine
