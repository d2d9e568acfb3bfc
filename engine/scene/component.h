#pragma once
/// Components: the pieces of data and behaviour attached to a scene object.

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/scene/handle.h"

namespace engine {

class Object;
class Scene;
class Sequence;

/// Base of every component. A component belongs to exactly one object, which owns it.
class Component : public Tracked {
 public:
  Component() = default;
  Component(const Component& other) : Tracked(other) {}
  Component& operator=(const Component&) = delete;
  ~Component() override = default;

  /// The object this component is attached to.
  Object& object() const { return *_object; }
  /// Whether it is attached yet (readers and copies build components before attaching them).
  bool hasObject() const { return _object != nullptr; }

  /// A copy of this component for a copied object (templates are copied this way). Kinds that
  /// can stand in a template override it; the default copies nothing and logs why.
  virtual std::unique_ptr<Component> clone() const;

  /// The kind's name, for log lines.
  virtual std::string_view kindName() const { return "Component"; }

 protected:
  /// Called once the component is attached to its object (and that object to a scene, if any).
  virtual void onAttach() {}
  /// Called when the object enters a scene, after attachment.
  virtual void onEnterScene() {}
  /// Called just before the component or its object is destroyed and while it still stands.
  virtual void onDetach() {}

 private:
  friend class Object;
  friend class Scene;
  Object* _object = nullptr;
  bool _destroyRequested = false;
};

/// A component with a lifecycle. Order for one behaviour, written down in docs/conventions.md:
/// awake (once, the first time it is enabled with its object active in a scene) → enable (each
/// time it becomes enabled and active) → start (once, in the first frame that begins with it in
/// the scene, before its first physics step or frame update) → { physics step*, frame update,
/// late update } per frame → disable (each time it stops being enabled and active) → destroy
/// (once, at the end of the frame it was destroyed in, if it ever woke).
class Behaviour : public Component {
 public:
  Behaviour() = default;
  Behaviour(const Behaviour& other) : Component(other), _enabled(other._enabled) {}
  ~Behaviour() override = default;

  /// Whether this behaviour takes part in the frame when its object is active.
  bool enabled() const { return _enabled; }
  /// Turns the behaviour on or off; calls onEnable / onDisable when that changes its activity.
  void setEnabled(bool on);
  /// Enabled and its object active in the scene.
  bool isActiveAndEnabled() const;

  /// Starts a timed sequence hosted by this behaviour: it runs at once up to its first wait and
  /// ends early when this behaviour is destroyed.
  void startSequence(Sequence sequence);

 protected:
  virtual void onAwake() {}
  virtual void onEnable() {}
  virtual void onStart() {}
  /// One fixed physics step; `step` in seconds.
  virtual void onFixedUpdate(float step) { (void)step; }
  /// One frame; `delta` in seconds.
  virtual void onUpdate(float delta) { (void)delta; }
  /// After every frame update and the animation systems; `delta` in seconds.
  virtual void onLateUpdate(float delta) { (void)delta; }
  virtual void onDisable() {}
  virtual void onDestroy() {}
  /// A message sent to the object by method name (Object::sendMessage). Returns whether this
  /// behaviour has a method of that name; the default has none.
  virtual bool receiveMessage(std::string_view method, const std::any& argument) {
    (void)method;
    (void)argument;
    return false;
  }

  /// The scene of this behaviour's object; only valid while the object is in one.
  Scene& scene() const;

 private:
  friend class Object;
  friend class Scene;
  /// Awake (the first time) and enable, if it is enabled and active in a scene and not yet
  /// enabled. Each step looks again, as the one before may have changed that.
  void wake();
  /// Disable, if it was enabled.
  void sleep();

  bool _enabled = true;
  bool _awoken = false;
  bool _started = false;
  bool _enableCalled = false;
  bool _registered = false;
};

namespace detail {
/// What dynamic_cast<T*> answered for each concrete kind of component met so far. The tree walks
/// ask "is this a T?" of every component they pass and mostly hear no, and each no from
/// dynamic_cast compares type names character by character; a kind's answer never changes.
template <class T>
struct KindAnswers {
  struct Answer {
    const std::type_info* kind;
    bool isT;
  };
  static inline std::vector<Answer> answers;
};
}  // namespace detail

/// The component as a T (a component kind, or any other class a kind derives from), or null:
/// dynamic_cast<T*>, but a kind that is not a T is turned away after one pointer comparison.
/// Not for use from more than one thread.
template <class T>
T* componentCast(Component* component) {
  if (!component) return nullptr;
  const std::type_info* kind = &typeid(*component);
  if constexpr (std::is_base_of_v<Component, T>)
    if (kind == &typeid(T)) return static_cast<T*>(component);
  auto& answers = detail::KindAnswers<std::remove_cv_t<T>>::answers;
  for (const auto& answer : answers)
    if (answer.kind == kind) return answer.isT ? dynamic_cast<T*>(component) : nullptr;
  T* cast = dynamic_cast<T*>(component);
  answers.push_back({kind, cast != nullptr});
  return cast;
}
template <class T>
const T* componentCast(const Component* component) {
  return componentCast<const T>(const_cast<Component*>(component));
}

}  // namespace engine

namespace engine {

/// Gives a component kind its copy: `class Mesh : public Cloneable<Mesh> {...}`, or
/// `Cloneable<Gun, Behaviour>` for a behaviour. The kind's copy constructor does the work.
template <class T, class Base = Component>
class Cloneable : public Base {
 public:
  using Base::Base;
  std::unique_ptr<Component> clone() const override {
    return std::make_unique<T>(static_cast<const T&>(*this));
  }
};

}  // namespace engine
