#pragma once
/// The scene: the tree of objects, the clock, the timed sequences and the frame loop.
///
/// One frame (`tick`), in this order:
///   1. input systems;
///   2. physics steps, as many as the accumulated time holds: behaviours' onFixedUpdate, then the
///      physics systems (the physics world steps and delivers its contacts);
///   3. behaviours' onUpdate;
///   4. timed sequences whose wait is over;
///   5. animation systems (tweens, animations, particles);
///   6. behaviours' onLateUpdate;
///   7. render systems;
///   8. sequences waiting for the end of the frame;
///   9. objects whose delayed destroy fell due are destroyed, then every object and component
///      destroyed in the frame disappears (onDisable, then onDestroy, children before parents).
/// The behaviours that take part in a frame are those in the scene when it begins: one added
/// during a frame (awake and enable at once) gets onStart and its first physics step, update and
/// late update in the next frame. A behaviour's onStart runs once, before its first physics step
/// or frame update. A behaviour that is disabled, under an inactive object, destroyed, or under a
/// destroyed object is skipped for the rest of the frame.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/object.h"
#include "engine/time/clock.h"
#include "engine/time/sequence.h"

namespace engine {

/// Where a system runs in the frame.
enum class Phase { Input, Physics, Animation, Render };

class Scene {
 public:
  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // --- clock and sequences ---
  Clock& clock() { return _clock; }
  const Clock& clock() const { return _clock; }
  Scheduler& sequences() { return _sequences; }

  // --- objects ---
  /// A new empty object under `parent` (null: at the top level).
  Object& createObject(std::string name, Object* parent = nullptr);
  /// Puts a detached tree into the scene under `parent`, keeping its local transform.
  Object& adopt(std::unique_ptr<Object> tree, Object* parent = nullptr);
  /// A copy of `original` (a template's prototype or a live object) in the scene under `parent`.
  Object& instantiate(const Object& original, Object* parent = nullptr);

  std::size_t rootCount() const;
  Object* root(std::size_t index) const;
  /// The first active object with that name, depth first over the tree, or null.
  Object* find(std::string_view name) const;
  /// The first active object with that tag, or null.
  Object* findWithTag(std::string_view tag) const;
  /// Appends every active object with that tag to `out`.
  void findAllWithTag(std::string_view tag, std::vector<Object*>& out) const;

  /// Destroys `object` (and everything below it) at the end of this frame, or at the end of the
  /// first frame whose clock has reached `delay` game seconds from now.
  void destroy(Object& object, float delay = 0.0f);
  /// Destroys one component at the end of this frame.
  void destroy(Component& component);
  /// Destroys `object` now. Only for tearing down outside a frame (tests, scene loads).
  void destroyImmediate(Object& object);
  /// Destroys every top-level object not marked persistent (a scene load).
  void clearNonPersistent();

  // --- frame loop ---
  /// Adds a system run once per frame (once per physics step for Phase::Physics) with the
  /// frame's (or step's) length in seconds. Systems of one phase run in the order added; one added
  /// while the systems run first runs in its phase's next pass.
  void addSystem(Phase phase, std::function<void(float)> system);
  /// Runs one frame of `delta` seconds, cut to Clock::maximumDeltaTime (negative or NaN: 0).
  void tick(float delta);

 private:
  friend class Object;
  friend class Behaviour;
  void registerBehaviour(Behaviour& behaviour);
  void snapshotBehaviours();
  void ensureStarted(Behaviour& behaviour);
  /// Whether the behaviour takes part in the frame: enabled, not destroyed, in a scene, and its
  /// object and every one above active and not destroyed.
  static bool takesPart(const Behaviour& behaviour);
  void flushDestroyed();
  void teardown(Object& object);
  void findAll(const Object& from, std::string_view tag, std::vector<Object*>& out) const;

  struct Delayed {
    Handle<Object> object;
    double due;
  };
  struct System {
    Phase phase;
    std::function<void(float)> run;
  };

  Clock _clock;
  Scheduler _sequences;
  std::unique_ptr<Object> _root;
  std::vector<Handle<Behaviour>> _behaviours;
  std::vector<Handle<Behaviour>> _walk;
  std::vector<Handle<Object>> _doomed;
  std::vector<Handle<Component>> _doomedComponents;
  std::vector<Delayed> _delayed;
  // A deque so that a system may add systems while it runs without moving itself.
  std::deque<System> _systems;
  double _fixedAccumulator = 0.0;
};

}  // namespace engine
