#include "game/shooting/StrikeFlash.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/mesh_components.h"
#include "engine/resources/resources.h"
#include "engine/resources/template.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween.h"
#include "game/core/GameContext.h"
#include "game/core/Logger.h"

namespace game::strike_flash {
namespace {

struct Lit {
  engine::Handle<engine::MeshRenderer> renderer;
  glm::vec4 color{1.0f};
};

// Kept on an obstacle from its first flash on: its renderers' own colours, and the number of the
// flash that is painting it. A second strike before the first flash is over takes the painting
// over, so the obstacle always gets its own colours back, never flashed ones.
class OwnColours : public engine::Component {
 public:
  std::vector<Lit> lit;
  int flash = 0;
  std::string_view kindName() const override { return "StrikeOwnColours"; }
};

void CollectRenderers(engine::Object& object, std::vector<Lit>& lit) {
  if (auto* renderer = object.getComponent<engine::MeshRenderer>())
    lit.push_back({renderer, renderer->sharedMaterial()->color()});
  for (std::size_t i = 0; i < object.childCount(); ++i) CollectRenderers(*object.child(i), lit);
}

// Each flashed renderer draws with a material of its own, so no other obstacle sharing the
// template's material flashes with it.
void Tint(const std::vector<Lit>& lit, float share) {
  for (const Lit& part : lit)
    if (engine::MeshRenderer* renderer = part.renderer.get()) {
      glm::vec4 color = glm::mix(part.color, HOT, share);
      color.a = part.color.a;
      renderer->material().setColor(color);
    }
}

engine::Object* MakeMark(engine::Scene& scene, glm::vec3 at) {
  const auto mark =
      GameContext::resources ? GameContext::resources->load<engine::Template>(MARK_PATH) : nullptr;
  if (!mark) {
    Logger::LogWarning("the strike mark \"{}\" cannot be loaded; none is shown", MARK_PATH);
    return nullptr;
  }
  engine::Object& copy = scene.instantiate(mark->root());
  copy.setPosition(at);
  return &copy;
}

// The mark's glow `seconds` in: swelling from GLOW_FROM to GLOW_TO and fading out.
void Glow(const Lit& glow, float seconds) {
  engine::MeshRenderer* renderer = glow.renderer.get();
  if (!renderer) return;
  const float t = std::clamp(seconds / SECONDS, 0.0f, 1.0f);
  const float diameter =
      GLOW_FROM + (GLOW_TO - GLOW_FROM) * engine::ease(engine::Ease::OutCubic, t);
  renderer->object().setLocalScale(glm::vec3(diameter));
  glm::vec4 color = glow.color;
  color.a = glow.color.a * (1.0f - t);
  renderer->material().setColor(color);
}

// The share of HOT in the obstacle's colour `seconds` into the flash: HOT_SHARE at the start,
// PULSES pulses fading out, 0 from SECONDS on.
float HotShare(float seconds) {
  if (seconds < 0.0f || seconds >= SECONDS) return 0.0f;
  const float t = seconds / SECONDS;
  const float pulse = 0.5f + 0.5f * std::cos(glm::two_pi<float>() * PULSES * t);
  return HOT_SHARE * (1.0f - t) * pulse;
}

}  // namespace

engine::Sequence Play(BlastingPointData point) {
  engine::Object* struck = point.transform.get();
  engine::Scene* scene = struck ? struck->scene() : nullptr;
  if (!scene) co_return;
  auto* held = struck->getComponent<OwnColours>();
  if (!held) {
    held = &struck->addComponent<OwnColours>();
    CollectRenderers(*struck, held->lit);
  }
  const int self = ++held->flash;
  const engine::Handle<OwnColours> colours(held);
  const engine::Handle<engine::Object> mark = MakeMark(*scene, point.position);
  engine::Object* halo = mark ? mark->findChild("halo") : nullptr;
  auto* haloRenderer = halo ? halo->getComponent<engine::MeshRenderer>() : nullptr;
  const Lit glow{haloRenderer,
                 haloRenderer ? haloRenderer->sharedMaterial()->color() : glm::vec4(0.0f)};
  const double start = scene->clock().time;
  for (;;) {
    const float seconds = static_cast<float>(scene->clock().time - start);
    if (!colours || seconds >= SECONDS) break;
    if (colours->flash == self) Tint(colours->lit, HotShare(seconds));
    Glow(glow, seconds);
    co_await engine::nextFrame();
  }
  if (colours && colours->flash == self) Tint(colours->lit, 0.0f);
  if (mark) scene->destroy(*mark);
}

}  // namespace game::strike_flash
