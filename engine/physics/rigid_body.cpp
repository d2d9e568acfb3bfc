/*
 * Holds a body's settings in `_desc` and drives its Bullet body through `_state`. Setters store a
 * checked value first and then have the world reconfigure the body, so settings can change while
 * there is no `_state`. Velocity and force calls act on the Bullet body directly and do nothing
 * without one. Pushes funnel down from explosion to force to force at a point, where Bullet is
 * finally called.
 */
#include <cmath>

#include "engine/log/log.h"
#include "engine/physics/bullet_state.h"
#include "engine/physics/physics.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace engine {

using physics_detail::finite;
using physics_detail::toBullet;
using physics_detail::toGlm;

namespace {

// Infinity would pass the comparison alone, hence the finiteness test; NaN fails both.
bool usableMass(float mass) {
  return std::isfinite(mass) && mass > 0.0f;
}

// Replaces each bad field separately and keeps the others, whereas the setters refuse a bad value
// and keep the old one.
RigidBodyDesc usableDesc(RigidBodyDesc desc) {
  const RigidBodyDesc fallback;
  if (!usableMass(desc.mass)) {
    log::warn("a RigidBody's mass must be a number above zero, not {}; it is {} kg", desc.mass,
              fallback.mass);
    desc.mass = fallback.mass;
  }
  if (desc.solverIterations < 1) {
    log::warn("a RigidBody needs at least 1 solver iteration, not {}; it gets {}",
              desc.solverIterations, fallback.solverIterations);
    desc.solverIterations = fallback.solverIterations;
  }
  return desc;
}

}  // namespace

RigidBody::RigidBody(RigidBodyDesc desc) : _desc(usableDesc(desc)) {}

// Only the settings are copied, not `_state`, so a clone doesn't share the source's Bullet body.
RigidBody::RigidBody(const RigidBody& other) : Cloneable(other), _desc(other._desc) {}

RigidBody::~RigidBody() {
  onDisable();
}

void RigidBody::onEnable() {
  if (PhysicsWorld* world = PhysicsWorld::of(scene())) world->_state->enlist(*this);
}

void RigidBody::onDisable() {
  if (!_state) return;
  // The world comes from `_state` rather than from scene(), as it does in onEnable(); if it is
  // null, there is nothing to withdraw from.
  if (PhysicsWorld* world = _state->world.get()) world->_state->withdraw(*this);
}

void RigidBody::changed() {
  if (!_state) return;
  if (PhysicsWorld* world = _state->world.get()) world->_state->reconfigure(*this);
}

void RigidBody::setMass(float mass) {
  if (!usableMass(mass)) {
    log::warn("the RigidBody of '{}' cannot weigh {} kg; it stays {} kg",
              hasObject() ? object().name() : "?", mass, _desc.mass);
    return;
  }
  _desc.mass = mass;
  changed();
}

void RigidBody::setKinematic(bool kinematic) {
  if (_desc.isKinematic == kinematic) return;
  _desc.isKinematic = kinematic;
  changed();
}

void RigidBody::setSolverIterations(int iterations) {
  if (iterations < 1) {
    log::warn("the RigidBody of '{}' needs at least 1 solver iteration, not {}; it keeps {}",
              hasObject() ? object().name() : "?", iterations, _desc.solverIterations);
    return;
  }
  _desc.solverIterations = iterations;
  changed();
}

glm::vec3 RigidBody::velocity() const {
  return _state ? toGlm(_state->body->getLinearVelocity()) : glm::vec3(0.0f);
}

void RigidBody::setVelocity(glm::vec3 velocity) {
  if (!_state) return;
  if (!finite(velocity)) {
    log::warn("the RigidBody of '{}' was given a velocity that is not a number; it is ignored",
              object().name());
    return;
  }
  _state->body->setLinearVelocity(toBullet(velocity));
  // Bullet does not move a sleeping body, so a new velocity would have no effect until something
  // woke it.
  _state->body->activate(true);
}

glm::vec3 RigidBody::angularVelocity() const {
  return _state ? toGlm(_state->body->getAngularVelocity()) : glm::vec3(0.0f);
}

void RigidBody::setAngularVelocity(glm::vec3 velocity) {
  if (!_state) return;
  if (!finite(velocity)) {
    log::warn("the RigidBody of '{}' was given a spin that is not a number; it is ignored",
              object().name());
    return;
  }
  _state->body->setAngularVelocity(toBullet(velocity));
  _state->body->activate(true);
}

glm::vec3 RigidBody::worldCenterOfMass() const {
  if (_state) return toGlm(_state->body->getCenterOfMassPosition());
  return hasObject() ? object().position() : glm::vec3(0.0f);
}

void RigidBody::addForce(glm::vec3 force, ForceMode mode) {
  // Pushing at the centre of mass makes the arm zero, so the body gets no spin.
  addForceAtPosition(force, worldCenterOfMass(), mode);
}

void RigidBody::addForceAtPosition(glm::vec3 force, glm::vec3 point, ForceMode mode) {
  if (!_state || _desc.isKinematic) return;
  if (!finite(force) || !finite(point)) {
    log::warn("the RigidBody of '{}' was pushed by a force that is not a number; it is ignored",
              object().name());
    return;
  }
  btRigidBody& body = *_state->body;
  // Bullet wants the point relative to the centre of mass: point (1, 2, 0) with centre (1, 0, 0)
  // gives arm (0, 2, 0).
  const btVector3 arm = toBullet(point) - body.getCenterOfMassPosition();
  // A force builds up over the simulation step, while an impulse changes the velocity at once; any
  // mode but Force takes the impulse path.
  if (mode == ForceMode::Force)
    body.applyForce(toBullet(force), arm);
  else
    body.applyImpulse(toBullet(force), arm);
  body.activate(true);
}

void RigidBody::addExplosionForce(float force, glm::vec3 centre, float radius,
                                  float upwardsModifier) {
  // Written as a negation so that a NaN radius is refused too.
  if (!(radius > 0.0f) || !std::isfinite(force) || !std::isfinite(upwardsModifier) ||
      !finite(centre)) {
    log::warn("an explosion of {} at ({}, {}, {}) with radius {} cannot be made", force, centre.x,
              centre.y, centre.z, radius);
    return;
  }
  if (!_state || _desc.isKinematic) return;
  const glm::vec3 target = worldCenterOfMass();
  const float distance = glm::length(target - centre);
  // Past this check the falloff factor below is above 0 and at most 1.
  if (distance >= radius) return;
  // Lowering the centre tilts the push upwards but leaves `distance` alone: target (3, 0, 0),
  // centre at the origin and modifier 4 give (3, 4, 0), normalized to (0.6, 0.8, 0).
  glm::vec3 away = target - (centre - glm::vec3(0.0f, upwardsModifier, 0.0f));
  const float length = glm::length(away);
  // A target exactly on the lowered centre has no direction, so it goes straight up instead of
  // dividing by zero.
  away = length > 0.0f ? away / length : glm::vec3(0.0f, 1.0f, 0.0f);
  // Falls off linearly: force 10 at distance 3 of radius 6 gives an impulse of 5.
  addForce(away * (force * (1.0f - distance / radius)), ForceMode::Impulse);
}

}  // namespace engine
