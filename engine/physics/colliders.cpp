/*
 * Holds the settings of the box, sphere and mesh-bounds colliders and ties each collider to the
 * physics world of its scene. Enabling enlists it there and disabling withdraws it. The setters
 * correct their input, store it and mark the collider's state, and the Bullet shape is worked out
 * again at the world's next sync.
 */
#include <algorithm>
#include <cmath>

#include "engine/log/log.h"
#include "engine/physics/bullet_state.h"
#include "engine/physics/physics.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace engine {

namespace {

constexpr float kSmallestSize = 1e-4f;

// Replaces what is not finite by 1, then raises what is too small to kSmallestSize: (NaN, -2, 3)
// becomes (1, 0.0001, 3). NaN differs from everything, so it too sets off the warning.
glm::vec3 usableExtents(glm::vec3 extents) {
  const glm::vec3 fixed = glm::max(glm::vec3(std::isfinite(extents.x) ? extents.x : 1.0f,
                                             std::isfinite(extents.y) ? extents.y : 1.0f,
                                             std::isfinite(extents.z) ? extents.z : 1.0f),
                                   glm::vec3(kSmallestSize));
  if (fixed != extents)
    log::warn("a collider's size ({}, {}, {}) must be a number above zero; it is ({}, {}, {})",
              extents.x, extents.y, extents.z, fixed.x, fixed.y, fixed.z);
  return fixed;
}

glm::vec3 usableCenter(glm::vec3 center) {
  if (physics_detail::finite(center)) return center;
  log::warn("a collider's center ({}, {}, {}) is not a number; it is the origin", center.x,
            center.y, center.z);
  return glm::vec3(0.0f);
}

}  // namespace

Collider::Collider(Shape shape, glm::vec3 extents, glm::vec3 center, bool trigger)
    : _shape(shape),
      _extents(usableExtents(extents)),
      _center(usableCenter(center)),
      _trigger(trigger) {}

// `_state` is left out, so the copy does not share the original's place in a world.
Collider::Collider(const Collider& other)
    : Behaviour(other),
      _shape(other._shape),
      _extents(other._extents),
      _center(other._center),
      _trigger(other._trigger) {}

// The world lists colliders by raw pointer, so this one must be withdrawn before its memory goes.
Collider::~Collider() {
  onDisable();
}

void Collider::onEnable() {
  if (PhysicsWorld* world = PhysicsWorld::of(scene())) world->_state->enlist(*this);
}

void Collider::onDisable() {
  if (!_state) return;
  if (PhysicsWorld* world = _state->world.get()) world->_state->withdraw(*this);
}

void Collider::setCenter(glm::vec3 center) {
  _center = usableCenter(center);
  changed();
}

void Collider::setTrigger(bool trigger) {
  if (_trigger == trigger) return;
  _trigger = trigger;
  // A trigger has a collision object of its own while a solid collider may be part of a body's
  // shape, so the owner has to be found again.
  if (_state) _state->homeless = true;
  changed();
}

void Collider::setExtents(glm::vec3 extents) {
  _extents = usableExtents(extents);
  changed();
}

// Only sets a flag, so several changes between two syncs cost one rebuild. A collider without
// state has nothing to mark.
void Collider::changed() {
  if (_state) _state->dirty = true;
}

// The answer is as of the last sync, which is where the owner is looked up.
RigidBody* Collider::attachedBody() const {
  return _state ? _state->home : nullptr;
}

BoxCollider::BoxCollider(BoxColliderDesc desc)
    : Cloneable(Shape::Box, desc.size, desc.center, desc.isTrigger) {}

SphereCollider::SphereCollider(SphereColliderDesc desc)
    : Cloneable(Shape::Sphere, glm::vec3(desc.radius), desc.center, desc.isTrigger) {}

namespace {
/// The edge lengths of the box between two corners, which may come in either order.
glm::vec3 boundsSize(glm::vec3 min, glm::vec3 max) {
  // Corners (1, 0, 0) and (-1, 2, 3) give (2, 2, 3), with a warning because x is the wrong way
  // round. An axis on which both are equal gets kSmallestSize.
  const glm::vec3 size = glm::max(glm::abs(max - min), glm::vec3(kSmallestSize));
  if (!glm::all(glm::lessThan(min, max)))
    log::warn(
        "mesh bounds ({}, {}, {})..({}, {}, {}) need max above min on every axis; the box "
        "is ({}, {}, {})",
        min.x, min.y, min.z, max.x, max.y, max.z, size.x, size.y, size.z);
  return size;
}
}  // namespace

MeshBoundsCollider::MeshBoundsCollider(MeshBoundsColliderDesc desc)
    : Cloneable(Shape::Box, boundsSize(desc.min, desc.max), 0.5f * (desc.min + desc.max),
                desc.isTrigger) {}

void MeshBoundsCollider::setBounds(glm::vec3 min, glm::vec3 max) {
  // The midpoint is the same whichever corner comes first, so it needs no correction to match the
  // size.
  setCenter(0.5f * (min + max));
  setExtents(boundsSize(min, max));
}

Object& createSphere(Scene& scene, Object* parent) {
  Object& sphere = scene.createObject("Sphere", parent);
  sphere.addComponent<SphereCollider>(SphereColliderDesc{.radius = 0.5f});
  return sphere;
}

}  // namespace engine
