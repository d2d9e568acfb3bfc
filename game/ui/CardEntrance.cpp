/*
 * Fades a panel's children in and scales and lifts the centred ones into place. Begin records
 * resting positions, scales and colours, so the panel must be at rest when it is called; Advance
 * then adds up time, and Apply computes each state from the recorded values, so no error builds up
 * between frames.
 */
#include "game/ui/CardEntrance.h"

#include <algorithm>

#include "engine/tween/tween.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"

namespace game {
namespace {

constexpr const char* kBackdrop = "backdrop";
constexpr const char* kCard = "card";

// Every graphic of the tree below `object`, with `object`'s own.
void CollectGraphics(engine::Object& object,
                     std::vector<engine::Handle<engine::ui::Graphic>>& graphics) {
  for (std::size_t i = 0; i < object.componentCount(); ++i)
    if (auto* graphic = engine::componentCast<engine::ui::Graphic>(object.component(i)))
      graphics.emplace_back(graphic);
  for (std::size_t i = 0; i < object.childCount(); ++i) CollectGraphics(*object.child(i), graphics);
}

}  // namespace

void CardEntrance::Begin(engine::Object& root) {
  _parts.clear();
  _tints.clear();
  _centre = glm::vec2(0.0f);
  if (engine::Object* card = root.findChild(kCard))
    if (auto* rect = card->getComponent<engine::ui::RectTransform>())
      _centre = rect->anchoredPosition();
  for (std::size_t i = 0; i < root.childCount(); ++i) {
    engine::Object& child = *root.child(i);
    const bool backdrop = child.name() == kBackdrop;
    std::vector<engine::Handle<engine::ui::Graphic>> graphics;
    CollectGraphics(child, graphics);
    for (const auto& graphic : graphics) _tints.push_back({graphic, graphic->color(), backdrop});
    auto* rect = child.getComponent<engine::ui::RectTransform>();
    // A backdrop only fades; it gets a tint entry but no part, so it never moves.
    if (backdrop || !rect) continue;
    const bool centred =
        rect->anchorMin() == glm::vec2(0.5f) && rect->anchorMax() == glm::vec2(0.5f);
    _parts.push_back({rect, rect->anchoredPosition(), child.localScale(), centred});
  }
  _elapsed = 0.0f;
  // Applied at time zero, so every collected graphic is transparent before the first Advance.
  Apply();
}

void CardEntrance::Advance(float delta) {
  if (Done()) return;
  // The cap makes the last step land exactly on the resting state, and a negative delta counts as
  // zero.
  _elapsed = std::min(_elapsed + std::max(delta, 0.0f), HOLD_SECONDS + ENTER_SECONDS);
  Apply();
}

void CardEntrance::Apply() {
  const float t = std::clamp((_elapsed - HOLD_SECONDS) / ENTER_SECONDS, 0.0f, 1.0f);
  // The backdrop dims in over the whole entrance; the card is readable well before it stops.
  const float dim = engine::ease(engine::Ease::OutQuad, t);
  // At t = 0.25 this is 0.75 while dim is 0.4375; from t = 0.5 on it stays 1.
  const float shown = engine::ease(engine::Ease::OutQuad, std::min(t * 2.0f, 1.0f));
  const float grow = START_SCALE + (1.0f - START_SCALE) * engine::ease(engine::Ease::OutBack, t);
  const float rise = RISE * (1.0f - engine::ease(engine::Ease::OutCubic, t));
  for (const Part& part : _parts) {
    engine::ui::RectTransform* rect = part.rect.get();
    if (!rect) continue;
    if (part.centred) {
      // Offsets from the card's centre scale with the parts, so the group grows as one: at grow
      // 0.9 a part 100 units out stands 90 out.
      rect->setAnchoredPosition(_centre + (part.position - _centre) * grow - glm::vec2(0.0f, rise));
      rect->object().setLocalScale(part.scale * grow);
    }
  }
  for (const Tint& tint : _tints) {
    engine::ui::Graphic* graphic = tint.graphic.get();
    if (!graphic) continue;
    glm::vec4 color = tint.color;
    color.a *= tint.backdrop ? dim : shown;
    graphic->setColor(color);
  }
}

}  // namespace game
