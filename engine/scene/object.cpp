/*
 * Implements the scene tree node: who owns whom, the transform maths, and the moments when
 * behaviours are switched on or off. Parents own children through unique_ptr, while the parent and
 * scene pointers only refer back. World values are worked out on demand by walking up the parents,
 * so each change to a local transform or parent must call touchTransform to outdate the cached
 * local matrix. Code that runs behaviour handlers over several behaviours first collects Handles,
 * because a handler may change the tree or destroy what comes next.
 */
#include "engine/scene/object.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include <algorithm>

#include "engine/log/log.h"
#include "engine/scene/scene.h"

namespace engine {

glm::quat quatFromEuler(glm::vec3 degrees) {
  const glm::vec3 r = glm::radians(degrees);
  const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
  const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
  const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
  // The rightmost factor acts first on a vector, which gives z, then x, then y. eulerFromQuat
  // relies on this exact order.
  return qy * qx * qz;
}

glm::vec3 eulerFromQuat(glm::quat q) {
  // Inverse of qy * qx * qz: the rotation matrix's m[2][1] (row 1, column 2) is -sin(x).
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // Rounding can push the sine slightly past 1, where asin would give NaN.
  const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
  float x = std::asin(sx);
  float y = 0.0f;
  float z = 0.0f;
  if (std::abs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // With x near ±90 degrees, y and z turn about the same line and only their combination can be
    // recovered. All of it goes to y and z stays 0: (90, 50, 20) reads back as (90, 30, 0), the
    // same rotation.
    y = std::atan2(-m[0][2], m[0][0]);
  }
  glm::vec3 d = glm::degrees(glm::vec3(x, y, z));
  // A tiny negative angle plus 360 rounds to 360 itself in float.
  for (int i = 0; i < 3; ++i) {
    // Brings each angle into 0 up to but not including 360, so -30 reads as 330.
    if (d[i] < 0.0f) d[i] += 360.0f;
    if (d[i] >= 360.0f) d[i] -= 360.0f;
  }
  return d;
}

Object::Object(std::string name) : _name(std::move(name)) {}

Object::~Object() {
  // Children go first so that nothing below refers to a half-destroyed parent.
  _children.clear();
  _components.clear();
}

bool Object::activeInHierarchy() const {
  for (const Object* o = this; o; o = o->_parent)
    if (!o->_active) return false;
  return true;
}

bool Object::destroyed() const {
  for (const Object* o = this; o; o = o->_parent)
    if (o->_destroyRequested) return true;
  return false;
}

void Object::setActive(bool active) {
  if (_active == active) return;
  // Must be read before the flag changes, as updateActivity acts only on a difference. Under an
  // inactive parent both readings are false and no handler runs.
  const bool was = activeInHierarchy();
  _active = active;
  updateActivity(was);
}

void Object::updateActivity(bool wasActive) {
  if (!_scene) return;
  const bool now = activeInHierarchy();
  if (now == wasActive) return;
  // The list grows while it is walked, hence the index loop; parents are handled before their
  // children.
  std::vector<Handle<Object>> subtree{Handle<Object>(this)};
  for (std::size_t i = 0; i < subtree.size(); ++i) {
    Object* o = subtree[i].get();
    // An object below that is switched off itself was inactive before and stays so, and its whole
    // subtree is passed over with it. The starting object is exempt because its own flag may be
    // what just changed.
    if (!o || (o != this && !o->_active)) continue;
    for (const auto& c : o->_children) subtree.emplace_back(c.get());
    std::vector<Handle<Behaviour>> behaviours;
    for (const auto& c : o->_components)
      if (auto* b = componentCast<Behaviour>(c.get())) behaviours.emplace_back(b);
    for (auto& h : behaviours) {
      // Each behaviour's own state decides: a handler before it may have switched the tree.
      if (Behaviour* b = h.get(); b && b->isActiveAndEnabled())
        b->wake();
      else if (b)
        b->sleep();
    }
  }
}

Object* Object::child(std::size_t index) const {
  return index < _children.size() ? _children[index].get() : nullptr;
}

Object* Object::findChild(std::string_view name) const {
  for (const auto& c : _children)
    if (c->_name == name) return c.get();
  return nullptr;
}

Object* Object::findPath(std::string_view path) const {
  const Object* at = this;
  while (at && !path.empty()) {
    const auto slash = path.find('/');
    // For "Offset/buttonShoot" the first pass looks up "Offset" and leaves "buttonShoot". Only the
    // first child of a given name is followed, with no backtracking to a later namesake, and an
    // empty path gives this object itself.
    at = at->findChild(path.substr(0, slash));
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Object*>(at);
}

// Hands ownership to the caller, or returns null if the object is not a direct child. The scene
// pointer is left as it was, so setParent can move a subtree without it entering the scene again.
std::unique_ptr<Object> Object::release(Object& child) {
  auto it = std::find_if(_children.begin(), _children.end(),
                         [&](const auto& c) { return c.get() == &child; });
  if (it == _children.end()) return nullptr;
  std::unique_ptr<Object> owned = std::move(*it);
  _children.erase(it);
  owned->_parent = nullptr;
  owned->touchTransform();
  return owned;
}

void Object::adoptChild(std::unique_ptr<Object> child) {
  child->_parent = this;
  child->touchTransform();
  _children.push_back(std::move(child));
}

Object& Object::addChild(std::unique_ptr<Object> child) {
  if (_scene) return _scene->adopt(std::move(child), this);
  Object& ref = *child;
  adoptChild(std::move(child));
  return ref;
}

void Object::setParent(Object* parent, bool keepWorld) {
  if (parent && parent->_scene != _scene) {
    log::error("'{}' cannot be moved under '{}', which is in another scene or in none", _name,
               parent->_name);
    return;
  }
  if (!parent && !_scene) {
    log::error("'{}' is in no scene, so it has no top level to move to", _name);
    return;
  }
  // The walk starts at the new parent itself, so making an object its own parent is refused too. A
  // cycle would make every walk up the parents endless.
  for (const Object* p = parent; p; p = p->_parent) {
    if (p == this) {
      log::error("'{}' cannot be moved under its own descendant '{}'", _name, parent->_name);
      return;
    }
  }
  Object* newParent = parent;
  if (!newParent && _scene) newParent = _scene->_root.get();
  // Moving to the present parent changes nothing, not even the order among siblings.
  if (newParent == _parent) return;
  if (!_parent) {
    log::error("'{}' has no owner to move it from", _name);
    return;
  }
  // World values are taken while the old parent is still linked; after the move they would be
  // computed through the new one.
  const glm::vec3 worldPos = position();
  const glm::quat worldRot = rotation();
  const glm::vec3 worldScale = lossyScale();
  const bool was = activeInHierarchy();
  std::unique_ptr<Object> self = _parent->release(*this);
  newParent->adoptChild(std::move(self));
  if (keepWorld) {
    setPosition(worldPos);
    setRotation(worldRot);
    const glm::vec3 parentScale = _parent ? _parent->lossyScale() : glm::vec3(1.0f);
    // Divides out the new parent's scale per axis: world scale 6 under a parent of scale 3 gives
    // local 2. A parent axis of 0 gives 0 instead of a division by zero.
    _localScale = glm::vec3(parentScale.x != 0 ? worldScale.x / parentScale.x : 0.0f,
                            parentScale.y != 0 ? worldScale.y / parentScale.y : 0.0f,
                            parentScale.z != 0 ? worldScale.z / parentScale.z : 0.0f);
    touchTransform();
  }
  // Runs last, so handlers see the object in its final place with its final transform.
  updateActivity(was);
}

void Object::setLocalRotation(glm::quat rotation) {
  _localRotation = glm::normalize(rotation);
  touchTransform();
}
glm::vec3 Object::localEulerAngles() const {
  return eulerFromQuat(_localRotation);
}
void Object::setLocalEulerAngles(glm::vec3 degrees) {
  _localRotation = quatFromEuler(degrees);
  touchTransform();
}

glm::mat4 Object::localMatrix() const {
  // Stamps start at 1 or higher and the cache's at 0, so the first call always computes.
  if (_localMatrixStamp == _transformStamp) return _localMatrix;
  glm::mat4 m = glm::translate(glm::mat4(1.0f), _localPosition);
  m *= glm::mat4_cast(_localRotation);
  _localMatrix = glm::scale(m, _localScale);
  _localMatrixStamp = _transformStamp;
  return _localMatrix;
}

glm::mat4 Object::localToWorld() const {
  glm::mat4 m = localMatrix();
  for (const Object* p = _parent; p; p = p->_parent) m = p->localMatrix() * m;
  return m;
}

glm::mat4 Object::worldToLocal() const {
  return glm::inverse(localToWorld());
}

glm::vec3 Object::position() const {
  if (!_parent) return _localPosition;
  // The object's own rotation and scale don't move its origin, so only the parent's matrix
  // matters. Local x 1 under an unrotated parent at x 10 with scale 2 gives 12.
  return glm::vec3(_parent->localToWorld() * glm::vec4(_localPosition, 1.0f));
}

void Object::setPosition(glm::vec3 position) {
  _localPosition =
      _parent ? glm::vec3(_parent->worldToLocal() * glm::vec4(position, 1.0f)) : position;
  touchTransform();
}

glm::quat Object::rotation() const {
  glm::quat q = _localRotation;
  for (const Object* p = _parent; p; p = p->_parent) q = p->_localRotation * q;
  return q;
}

void Object::setRotation(glm::quat rotation) {
  const glm::quat parentRot = _parent ? _parent->rotation() : glm::quat(1, 0, 0, 0);
  // World rotation is parent times local, so the parent is undone from the left: a yaw of 120
  // under a parent yawed 90 stores 30.
  _localRotation = glm::normalize(glm::inverse(parentRot) * rotation);
  touchTransform();
}

glm::vec3 Object::eulerAngles() const {
  return eulerFromQuat(rotation());
}
void Object::setEulerAngles(glm::vec3 degrees) {
  setRotation(quatFromEuler(degrees));
}

glm::vec3 Object::lossyScale() const {
  glm::vec3 s = _localScale;
  for (const Object* p = _parent; p; p = p->_parent) s *= p->_localScale;
  return s;
}

// The component must not be null. It gets its object before onAttach runs, and in a scene it is
// registered and told of the scene before it can wake, so onAwake and onEnable can rely on both.
Component& Object::attach(std::unique_ptr<Component> component) {
  Component& ref = *component;
  ref._object = this;
  _components.push_back(std::move(component));
  ref.onAttach();
  if (_scene) {
    if (auto* b = componentCast<Behaviour>(&ref)) _scene->registerBehaviour(*b);
    ref.onEnterScene();
    if (auto* b = componentCast<Behaviour>(&ref)) b->wake();
  }
  return ref;
}

Component* Object::component(std::size_t index) const {
  return index < _components.size() ? _components[index].get() : nullptr;
}

bool Object::sendMessage(std::string_view method, const std::any& argument) {
  if (!_scene) return false;
  std::vector<Handle<Behaviour>> receivers;
  for (const auto& c : _components)
    if (auto* b = componentCast<Behaviour>(c.get())) receivers.emplace_back(b);
  bool handled = false;
  // The call stands left of the || so that every receiver still alive gets the message, even after
  // one has handled it.
  for (auto& h : receivers)
    if (Behaviour* b = h.get()) handled = b->receiveMessage(method, argument) || handled;
  return handled;
}

std::unique_ptr<Object> Object::clone() const {
  auto copy = std::make_unique<Object>(_name);
  copy->_tag = _tag;
  copy->_active = _active;
  copy->_persistent = _persistent;
  copy->_localPosition = _localPosition;
  copy->_localRotation = _localRotation;
  copy->_localScale = _localScale;
  copy->touchTransform();
  // Components are copied before children, and a copied child joins its parent only once complete.
  // An onAttach here therefore sees no children and no parent, just the components copied so far.
  for (const auto& c : _components) {
    if (auto made = c->clone()) {
      made->_object = copy.get();
      copy->_components.push_back(std::move(made));
      copy->_components.back()->onAttach();
    }
  }
  for (const auto& c : _children) copy->adoptChild(c->clone());
  return copy;
}

// Sets the scene before any hook runs and goes from parent to children. Behaviours are registered
// here but not woken.
void Object::enterScene(Scene* scene) {
  _scene = scene;
  for (const auto& c : _components) {
    if (auto* b = componentCast<Behaviour>(c.get())) scene->registerBehaviour(*b);
    c->onEnterScene();
  }
  for (const auto& c : _children) c->enterScene(scene);
}

}  // namespace engine
