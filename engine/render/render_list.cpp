/*
 * Turns a scene tree into the flat lists a renderer works through, and tests boxes against the
 * view volume. RenderList::collect takes the camera and ambient colour, clears the arrays, then
 * lets gather walk down from each root, passing the world matrix along. Because objects are
 * visited parent first and children in order, the lists keep tree order. boxOutsideView stands
 * apart and needs nothing but a matrix and a box.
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
  // Returning here drops the whole subtree, so children of an inactive object are left out without
  // asking them.
  if (!object.activeSelf()) return;
  const glm::mat4 world = parentWorld * object.localMatrix();
  const MeshFilter* filter = nullptr;
  const MeshRenderer* renderer = nullptr;
  for (std::size_t i = 0; i < object.componentCount(); ++i) {
    const Component* c = object.component(i);
    // The first component of each kind wins; later filters or renderers on the same object are
    // ignored, while each enabled light is added.
    if (!filter) filter = dynamic_cast<const MeshFilter*>(c);
    if (!renderer) renderer = dynamic_cast<const MeshRenderer*>(c);
    if (const auto* light = dynamic_cast<const Light*>(c); light && light->enabled())
      out.lights.push_back(light);
    if (const auto* emitter = dynamic_cast<const ParticleEmitter*>(c);
        emitter && !emitter->particles().empty())
      out.emitters.push_back(emitter);
  }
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

bool boxOutsideView(const glm::mat4& clipFromLocal, glm::vec3 boundsMin, glm::vec3 boundsMax) {
  // Each plane of the volume (-w <= x <= w and so on) is linear in the corner, so a box whose
  // eight corners all lie beyond one plane lies wholly beyond it, even where some are behind
  // the eye.
  int below[3] = {0, 0, 0};
  int above[3] = {0, 0, 0};
  for (int corner = 0; corner < 8; ++corner) {
    const glm::vec4 p = clipFromLocal * glm::vec4(corner & 1 ? boundsMax.x : boundsMin.x,
                                                  corner & 2 ? boundsMax.y : boundsMin.y,
                                                  corner & 4 ? boundsMax.z : boundsMin.z, 1.0f);
    // The limit is widened a little so rounding cannot drop a box that just touches the edge: with
    // w = 10 a corner counts as beyond only past about 10.001.
    const float w = p.w * 1.0001f + 1e-6f;
    for (int axis = 0; axis < 3; ++axis) {
      below[axis] += p[axis] < -w;
      above[axis] += p[axis] > w;
    }
  }
  // All eight corners must be beyond the same plane. A box whose corners fail different planes may
  // still cross the view, so it is kept.
  for (int axis = 0; axis < 3; ++axis)
    if (below[axis] == 8 || above[axis] == 8) return true;
  return false;
}

}  // namespace engine
