#pragma once
/// The floating tip's animation, on the tip object: a tip grows from nothing to 1.2 in 4 frames,
/// holds for 16, shrinks to 0.3 over 30 and is emptied on the 50th frame. The frames are those
/// of a 60 Hz screen, counted from game time, so a tip lasts 5/6 s at any refresh rate.

#include <string_view>

#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "game/core/FrameSteps.h"

namespace engine::ui {
class Text;
}

namespace game {

class Prompt : public engine::Cloneable<Prompt, engine::Behaviour> {
 public:
  /// The text being animated (its object is what grows and shrinks).
  engine::Handle<engine::ui::Text> tip;
  /// Scale added per frame while growing.
  float scaleUp = 0.3f;
  /// Scale removed per frame while shrinking.
  float scaleDown = 0.03f;
  /// Frames left in the current animation; 0 when idle.
  int showCount = 0;

  /// Starts the animation of `text` from scale 0.
  void show(engine::ui::Text& text);

  std::string_view kindName() const override { return "Prompt"; }

 protected:
  void onUpdate(float delta) override;

 private:
  void Step();
  FrameSteps _frames;
};

}  // namespace game
