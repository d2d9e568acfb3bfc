#pragma once
/// Scene objects: a name, a tag, an active flag, a transform, ordered children and components.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/handle.h"

namespace engine {

class Scene;

/// One node of the scene tree. Objects own their children and their components; a scene owns
/// its top-level objects. An object outside any scene (a template's prototype) is inert: its
/// behaviours do not run until a copy of it enters a scene.
///
/// Transform conventions: positions in world units, angles in degrees, Euler angles applied
/// z, then x, then y (so a yaw about y is outermost); the world transform is parent × local.
class Object : public Tracked {
 public:
  /// A new object outside any scene.
  explicit Object(std::string name = "Object");
  ~Object() override;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // --- identity ---
  const std::string& name() const { return _name; }
  void setName(std::string name) { _name = std::move(name); }
  /// The tag; "" when untagged.
  const std::string& tag() const { return _tag; }
  void setTag(std::string tag) { _tag = std::move(tag); }
  /// Whether a scene load keeps this object (top-level objects only).
  bool persistent() const { return _persistent; }
  void setPersistent(bool keep) { _persistent = keep; }

  // --- activation ---
  bool activeSelf() const { return _active; }
  /// Active and every ancestor active.
  bool activeInHierarchy() const;
  /// Activates or deactivates; behaviours below get onEnable / onDisable as their activity changes.
  void setActive(bool active);
  /// Destroy was asked for this object or one above it; it disappears at the end of the frame.
  bool destroyed() const;

  // --- hierarchy ---
  /// The parent, or null for a detached object. A top-level object's parent is its scene's
  /// hidden holder (named "<scene>", itself without a parent), which no search or walk of the
  /// scene's roots ever gives.
  Object* parent() const { return _parent; }
  /// The scene this object is in, or null.
  Scene* scene() const { return _scene; }
  /// Moves this object under `parent` (null: to the top level of its scene), at the end of the
  /// parent's children. With keepWorld the world position, rotation and scale stay as they were.
  /// Both must be in the same scene, or in none (a detached tree, which has no top level); else
  /// an error is logged and nothing moves.
  void setParent(Object* parent, bool keepWorld = true);
  std::size_t childCount() const { return _children.size(); }
  /// The child at `index` (0-based), or null when out of range.
  Object* child(std::size_t index) const;
  /// The first direct child with that name, or null.
  Object* findChild(std::string_view name) const;
  /// The object at a path of names below this one ("Offset/buttonShoot"), or null.
  Object* findPath(std::string_view path) const;
  /// Puts a detached tree under this object, at the end of its children; inside a scene the
  /// tree enters the scene as Scene::adopt does.
  Object& addChild(std::unique_ptr<Object> child);

  // --- transform ---
  glm::vec3 localPosition() const { return _localPosition; }
  void setLocalPosition(glm::vec3 position) {
    _localPosition = position;
    touchTransform();
  }
  glm::quat localRotation() const { return _localRotation; }
  void setLocalRotation(glm::quat rotation);
  /// Degrees.
  glm::vec3 localEulerAngles() const;
  void setLocalEulerAngles(glm::vec3 degrees);
  glm::vec3 localScale() const { return _localScale; }
  void setLocalScale(glm::vec3 scale) {
    _localScale = scale;
    touchTransform();
  }

  glm::vec3 position() const;
  void setPosition(glm::vec3 position);
  glm::quat rotation() const;
  void setRotation(glm::quat rotation);
  glm::vec3 eulerAngles() const;
  void setEulerAngles(glm::vec3 degrees);
  /// The product of the scales up the tree (exact while no rotation shears it).
  glm::vec3 lossyScale() const;
  /// Moves by `offset` in world space.
  void translate(glm::vec3 offset) { setPosition(position() + offset); }

  glm::mat4 localMatrix() const;
  glm::mat4 localToWorld() const;
  glm::mat4 worldToLocal() const;

  /// When this object last had its local transform set or its parent changed, on the count of
  /// such changes to every object so far (transformChanges). Whatever is worked out from the
  /// world transforms of an object and its ancestors still holds while none of them has a stamp
  /// above the count taken when it was worked out. Setting a transform to the value it has counts
  /// as a change.
  std::uint64_t transformStamp() const { return _transformStamp; }
  /// How many times, in all, an object's local transform was set or its parent changed.
  static std::uint64_t transformChanges() { return s_transformChanges; }

  // --- components ---
  /// Attaches a new component of kind T built from `args`.
  template <class T, class... A>
  T& addComponent(A&&... args) {
    auto made = std::make_unique<T>(std::forward<A>(args)...);
    T& ref = *made;
    attach(std::move(made));
    return ref;
  }
  /// Attaches a component made elsewhere (a template reader, a copy).
  Component& attach(std::unique_ptr<Component> component);
  /// The first component of kind T on this object, or null.
  template <class T>
  T* getComponent() const {
    for (const auto& c : _components)
      if (auto* t = componentCast<T>(c.get())) return t;
    return nullptr;
  }
  /// The first component of kind T on this object or below it (depth first), or null.
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* own = getComponent<T>()) return own;
    for (const auto& c : _children)
      if (auto* t = c->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  /// Appends every component of kind T on this object and below it (depth first) to `out`.
  template <class T>
  void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = true) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (const auto& c : _components)
      if (auto* t = componentCast<T>(c.get())) out.push_back(t);
    for (const auto& c : _children) c->getComponentsInChildren(out, includeInactive);
  }
  std::size_t componentCount() const { return _components.size(); }
  Component* component(std::size_t index) const;

  // --- messages ---
  /// Calls the method named `method` on every behaviour of this object that has one, enabled or
  /// not; returns whether any had it. Outside a scene the behaviours are inert and none is called.
  bool sendMessage(std::string_view method, const std::any& argument = {});

  // --- copying ---
  /// A deep copy (children and components, name, tag, active and persistent flags, local
  /// transform) outside any scene.
  std::unique_ptr<Object> clone() const;

 private:
  friend class Scene;
  void enterScene(Scene* scene);
  void updateActivity(bool wasActive);
  std::unique_ptr<Object> release(Object& child);
  void adoptChild(std::unique_ptr<Object> child);
  void touchTransform() { _transformStamp = ++s_transformChanges; }

  std::string _name;
  std::string _tag;
  bool _active = true;
  bool _persistent = false;
  bool _destroyRequested = false;
  Object* _parent = nullptr;
  Scene* _scene = nullptr;
  glm::vec3 _localPosition{0.0f};
  glm::quat _localRotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 _localScale{1.0f};
  std::uint64_t _transformStamp = ++s_transformChanges;
  // localMatrix() as of the stamp beside it; the world transforms of everything below ask for it
  // again and again.
  mutable glm::mat4 _localMatrix{1.0f};
  mutable std::uint64_t _localMatrixStamp = 0;
  static inline std::uint64_t s_transformChanges = 0;
  std::vector<std::unique_ptr<Object>> _children;
  std::vector<std::unique_ptr<Component>> _components;
};

/// Euler angles in degrees (applied z, x, y) to a rotation, and back.
glm::quat quatFromEuler(glm::vec3 degrees);
glm::vec3 eulerFromQuat(glm::quat rotation);

}  // namespace engine
