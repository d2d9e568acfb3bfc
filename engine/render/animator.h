#pragma once
/// Animators: short keyframed motions of an object relative to wherever it is (a gun's recoil, a
/// target's wobble), played by state name on layers.
///
/// A state holds keys at fractions of its duration, each an offset: a local position added, a
/// local rotation applied after the object's own, a local scale multiplied. Between keys the
/// offset is interpolated (positions and scales linearly, rotations by slerp); before the first
/// key it is the first key's, after the last the last one's. Layers play one state each at the
/// same time, their offsets combined in layer order.
///
/// Offsets are applied as changes in the animation phase: what the animator added last frame is
/// taken off before this frame's offset goes on, so code or tweens moving the object meanwhile
/// keep their effect. A state that has ended leaves its last key's offset applied (a recoil whose
/// last key is all zero ends where it began); stop() takes a layer's offset away.
///
/// Template form:
///   { "type": "Animator", "play": "Idle",
///     "states": [ { "name": "Shoot", "duration": 0.15, "loop": false,
///                   "keys": [ { "at": 0 },
///                             { "at": 0.3, "position": [0, 0, -0.1], "rotation": [-8, 0, 0] },
///                             { "at": 1, "scale": [1, 1, 1] } ] } ] }
/// "rotation" is Euler degrees (z, x, y order); members left out of a key are no offset.
/// "play" names a state played on layer 0 from the start.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.h"

namespace engine {

namespace render_detail {
struct SceneState;
}

/// One key of an animation state: an offset from the object's own pose.
struct AnimationKey {
  /// Fraction of the state's duration, 0..1.
  float at = 0.0f;
  /// Added to the local position, parent units.
  glm::vec3 position{0.0f};
  /// Applied after the local rotation (in the object's own axes).
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  /// Multiplies the local scale; no component may be 0.
  glm::vec3 scale{1.0f};
};

/// A named motion.
struct AnimationState {
  std::string name{};
  /// Seconds, above 0.
  float duration = 1.0f;
  /// Whether it starts over at its end instead of holding its last key.
  bool loop = false;
  /// At least one, in order of `at`.
  std::vector<AnimationKey> keys{};
};

/// Plays animation states on its object.
class Animator : public Cloneable<Animator> {
 public:
  /// The layers there can be.
  static constexpr int kLayers = 4;

  /// An animator with `states` (each checked as addState does).
  explicit Animator(std::vector<AnimationState> states = {});

  /// Adds a state, or replaces the one of that name. A state without a name or keys, or with a
  /// duration not above 0, is refused with a warning; keys are sorted, `at` clamped to 0..1 and
  /// scale components of 0 made tiny instead, each with a warning. Returns whether it was added.
  bool addState(AnimationState state);
  /// The state named `name`, or null.
  const AnimationState* findState(std::string_view name) const;

  /// Plays `state` on `layer` (0..kLayers-1) from `normalizedTime` (fraction of its duration),
  /// starting over when it is already playing. Returns false, with a warning, for an unknown
  /// state or layer.
  bool play(std::string_view state, int layer = 0, float normalizedTime = 0.0f);
  /// Stops `layer` and takes its offset away at the next animation phase.
  void stop(int layer = 0);

  /// Whether `layer` has a state that has not ended (looping states never end).
  bool isPlaying(int layer = 0) const;
  /// The name of the state on `layer`, ended or not; "" when none.
  std::string_view currentState(int layer = 0) const;
  /// How far the state on `layer` is, in durations: 1 once a state has ended, while a looping
  /// state counts its rounds.
  float normalizedTime(int layer = 0) const;

  /// Whether it advances; a disabled animator holds its pose and its time.
  bool enabled() const { return _enabled; }
  void setEnabled(bool enabled) { _enabled = enabled; }

  std::string_view kindName() const override { return "Animator"; }

 protected:
  void onEnterScene() override;
  void onDetach() override;

 private:
  friend struct render_detail::SceneState;
  struct Offset {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
  };
  struct Layer {
    int state = -1;
    float elapsed = 0.0f;
  };

  /// One animation phase of `seconds`.
  void advance(float seconds);
  void apply(const Offset& offset);
  Offset offsetOf(const Layer& layer) const;
  bool validLayer(int layer, const char* action) const;

  std::vector<AnimationState> _states;
  Layer _layers[kLayers];
  Offset _applied;
  bool _enabled = true;
};

}  // namespace engine
