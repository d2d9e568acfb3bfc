#include "engine/render/scene_state.h"

#include <memory>
#include <utility>

#include "engine/render/animator.h"
#include "engine/render/camera.h"
#include "engine/render/particles.h"
#include "engine/scene/scene.h"

namespace engine {

namespace render_detail {

namespace {

// Whether a component is still there and its object takes part in this frame.
template <class T>
bool runs(const Handle<T>& handle) {
  const T* component = handle.get();
  return component && component->object().activeInHierarchy() && !component->object().destroyed();
}

}  // namespace

void SceneState::advance(float seconds) {
  std::erase_if(cameras, [](const Handle<Camera>& h) { return !h; });
  std::erase_if(animators, [](const Handle<Animator>& h) { return !h; });
  std::erase_if(emitters, [](const Handle<ParticleEmitter>& h) { return !h; });
  for (const auto& h : animators)
    if (runs(h) && h->enabled()) h->advance(seconds);
  for (const auto& h : emitters)
    if (runs(h)) h->simulate(seconds);
}

SceneState& sceneState(Scene& scene) {
  // The scene's animation system owns the state, so it goes with the scene; this list only finds
  // it again. A later scene at the same address finds an expired entry.
  static std::vector<std::pair<Scene*, std::weak_ptr<SceneState>>> known;
  std::erase_if(known, [](const auto& entry) { return entry.second.expired(); });
  for (const auto& [owner, state] : known)
    if (owner == &scene) return *state.lock();
  auto made = std::make_shared<SceneState>();
  scene.addSystem(Phase::Animation, [made](float seconds) { made->advance(seconds); });
  known.emplace_back(&scene, made);
  return *made;
}

}  // namespace render_detail

RenderSettings& RenderSettings::of(Scene& scene) {
  return render_detail::sceneState(scene).settings;
}

}  // namespace engine
