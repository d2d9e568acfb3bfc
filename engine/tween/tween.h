#pragma once
/// Tweens: moving, turning and scaling scene objects smoothly over game seconds.
///
///   auto& tweens = engine::Tweens::of(scene);
///   tweens.moveTo(target, {0, 1, -4}, 0.5f);
///   tweens.rotateLocalTo(lid, glm::quat(glm::radians(glm::vec3(0, 90, 0))), 0.3f,
///                        {.ease = engine::Ease::OutBack, .onComplete = [] { ... }});
///
/// Tweens advance in the scene's animation phase from the scene clock, so a headless run with the
/// same frame lengths gives the same values. A tween reads its start value when it starts (after
/// its delay) and sets the exact end value on its last frame. One object has at most one tween
/// per property (position, rotation, scale): a new one replaces the old, which then ends without
/// its completion call. A tween whose object is destroyed ends quietly.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/scene/handle.h"
#include "engine/scene/object.h"

namespace engine {

class Scene;

/// How a tween's share of its time (0..1) maps to its share of the way (the usual Penner curves,
/// as tweeny computes them). Back and Elastic overshoot the end on the way.
enum class Ease {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InSine,
  OutSine,
  InOutSine,
  InBack,
  OutBack,
  OutBounce,
  OutElastic,
};

/// `ease` applied to `t` in 0..1 (0 gives 0 and 1 gives 1).
float ease(Ease ease, float t);

/// The choices of one tween.
struct TweenOptions {
  Ease ease = Ease::OutQuad;
  /// Game seconds before it starts.
  float delay = 0.0f;
  /// Called once, right after the end value is set. Not called when the tween is killed or
  /// replaced, or its object destroyed.
  std::function<void()> onComplete = nullptr;
};

class Tweens;

/// Names one tween. Copyable; every copy reads inactive once the tween has ended.
class TweenHandle {
 public:
  /// A handle naming no tween.
  TweenHandle() = default;
  /// Waiting for its delay or running.
  bool active() const;
  /// Stops the tween where it is, without its completion call. Does nothing once it has ended.
  void kill();

 private:
  friend class Tweens;
  TweenHandle(Tweens& owner, std::uint32_t slot, std::uint32_t generation)
      : _owner(owner), _slot(slot), _generation(generation) {}
  Handle<Tweens> _owner;
  std::uint32_t _slot = 0;
  std::uint32_t _generation = 0;
};

/// The tweens of one scene.
class Tweens : public Tracked {
  struct Key {
    explicit Key() = default;
  };

 public:
  /// The scene's tweens, made (and added to its animation phase) on first use.
  static Tweens& of(Scene& scene);

  /// Moves `object` to `worldTarget` (world units) in `seconds`.
  TweenHandle moveTo(Object& object, glm::vec3 worldTarget, float seconds,
                     TweenOptions options = {});
  /// Moves `object` to `localTarget` (its parent's units) in `seconds`.
  TweenHandle moveLocalTo(Object& object, glm::vec3 localTarget, float seconds,
                          TweenOptions options = {});
  /// Turns `object` to the local rotation `target` in `seconds`, the shorter way round.
  TweenHandle rotateLocalTo(Object& object, glm::quat target, float seconds,
                            TweenOptions options = {});
  /// Scales `object` to the local scale `target` in `seconds`.
  TweenHandle scaleTo(Object& object, glm::vec3 target, float seconds, TweenOptions options = {});

  /// Tweens waiting or running.
  std::size_t activeCount() const { return _slots.size() - _free.size(); }

  /// Made by of() only.
  Tweens(Scene& scene, Key);
  Tweens(const Tweens&) = delete;
  Tweens& operator=(const Tweens&) = delete;

 private:
  friend class TweenHandle;
  enum class Property : std::uint8_t { WorldPosition, LocalPosition, Rotation, Scale };
  struct Tween {
    Handle<Object> object;
    Property property = Property::LocalPosition;
    Ease ease = Ease::OutQuad;
    bool live = false;
    bool started = false;
    std::uint32_t generation = 0;
    double startTime = 0.0;
    float seconds = 0.0f;
    glm::vec3 fromVector{0.0f};
    glm::vec3 toVector{0.0f};
    glm::quat fromRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::quat toRotation{1.0f, 0.0f, 0.0f, 0.0f};
    std::function<void()> onComplete;
  };

  TweenHandle add(Object& object, Property property, float seconds, TweenOptions&& options,
                  glm::vec3 toVector, glm::quat toRotation);
  void advance();
  void release(std::uint32_t slot);
  bool owns(std::uint32_t slot, std::uint32_t generation) const;

  Scene& _scene;
  std::vector<Tween> _slots;
  std::vector<std::uint32_t> _free;
};

}  // namespace engine
