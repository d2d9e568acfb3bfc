#pragma once
/// How a fail card comes in over the stage that just failed.
///
/// For HOLD_SECONDS the stage stays in full view, so the player sees the obstacle that stopped
/// the shot and where it struck; then, over ENTER_SECONDS, the backdrop (the root's child
/// "backdrop") dims in while every other child of the root rises into place, grows from
/// START_SCALE about the card (the child "card") with a small overshoot and fades in. The card
/// takes taps all the while, exactly where its parts stand at that moment: the entrance changes
/// what the player sees, never when the game hears a tap or how long the countdown runs.
///
/// The look a part has when Begin is called is its final look.

#include <glm/glm.hpp>

#include <vector>

#include "engine/scene/handle.h"
#include "engine/scene/object.h"

namespace engine::ui {
class Graphic;
class RectTransform;
}  // namespace engine::ui

namespace game {

class CardEntrance {
 public:
  /// Game seconds the stage is left in view before the card comes.
  static constexpr float HOLD_SECONDS = 0.35f;
  /// Game seconds the card takes to come in.
  static constexpr float ENTER_SECONDS = 0.3f;
  /// Scale the card grows from, a plain factor.
  static constexpr float START_SCALE = 0.6f;
  /// Reference pixels below its place the card starts.
  static constexpr float RISE = 160.0f;

  /// Takes the children of `root` as they are now as their final look and puts them at the
  /// start of the entrance: the backdrop clear, the card's parts small, low and transparent.
  void Begin(engine::Object& root);
  /// Moves the entrance on by `delta` game seconds.
  void Advance(float delta);
  /// Whether the card is in its place (or there was nothing to bring in).
  bool Done() const { return _elapsed >= HOLD_SECONDS + ENTER_SECONDS; }

 private:
  struct Part {
    engine::Handle<engine::ui::RectTransform> rect;
    glm::vec2 position{0.0f};
    glm::vec3 scale{1.0f};
    /// Only parts placed from the middle of the screen are drawn in about the card.
    bool centred = false;
  };
  struct Tint {
    engine::Handle<engine::ui::Graphic> graphic;
    glm::vec4 color{1.0f};
    bool backdrop = false;
  };

  void Apply();

  std::vector<Part> _parts;
  std::vector<Tint> _tints;
  glm::vec2 _centre{0.0f};
  float _elapsed = HOLD_SECONDS + ENTER_SECONDS;
};

}  // namespace game
