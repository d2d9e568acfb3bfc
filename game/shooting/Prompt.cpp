#include "game/shooting/Prompt.h"

#include "engine/scene/object.h"
#include "engine/ui/graphics.h"

namespace game {
namespace {
constexpr int kFrames = 50;
/// Frames left at or above which the tip grows, and at or below which it shrinks.
constexpr int kGrowingFrom = 46;
constexpr int kShrinkingFrom = 29;
}  // namespace

void Prompt::show(engine::ui::Text& text) {
  tip = &text;
  showCount = kFrames;
  _frames.Reset();
  text.object().setLocalScale(glm::vec3(0.0f));
}

void Prompt::onUpdate(float delta) {
  for (int due = _frames.Advance(delta); due > 0 && showCount > 0; --due) Step();
}

void Prompt::Step() {
  showCount -= 1;
  engine::ui::Text* text = tip.get();
  if (!text) return;
  if (showCount == 0) text->setText("");
  engine::Object& shown = text->object();
  if (showCount >= kGrowingFrom) shown.setLocalScale(shown.localScale() + glm::vec3(scaleUp));
  if (showCount <= kShrinkingFrom) shown.setLocalScale(shown.localScale() - glm::vec3(scaleDown));
}

}  // namespace game
