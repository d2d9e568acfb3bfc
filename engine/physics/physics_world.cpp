/*
 * Keeps a Bullet dynamics world in step with a scene graph, turns Bullet's contacts into enter,
 * stay and exit calls, and answers ray casts. Colliders and bodies enlist in a WorldState, and
 * sync then carries moves, re-parenting and rescaling over to Bullet: bodies first, colliders
 * next, dirty body shapes last. A step runs sync, notes velocities, lets Bullet simulate, writes
 * poses back to the objects, gathers contact pairs and compares them with those of the step
 * before. Ray casts run the same sync first, so they see objects where they now stand. Every
 * Bullet object used here carries a pointer to an Entry, which leads back to its collider or body.
 */
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "engine/log/log.h"
#include "engine/physics/bullet_state.h"
#include "engine/physics/physics.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace engine {

namespace physics_detail {
namespace {

// Caps a cast over an infinite distance: a direction of (1, 0, 0) times infinity would give (inf,
// NaN, NaN) as its span.
constexpr float kLongestRay = 100000.0f;
// Taken from the description's own default, so that solveGroup can tell an island that asks for
// extra passes from an ordinary one.
constexpr int kDefaultPasses = RigidBodyDesc{}.solverIterations;
/// Squared changes of an impulse in one solver pass below which an island of many passes counts
/// as settled: of its velocity impulses, and of the impulses that push bodies apart.
constexpr btScalar kSettledVelocity = 1e-8f;
constexpr btScalar kSettledPush = 1e-3f;
constexpr float kGravity = -9.81f;
/// Boxes and spheres never shrink below this (world units), so that Bullet stays well-defined
/// for a zero scale.
constexpr float kSmallestExtent = 1e-4f;

// Filter groups: dynamic bodies meet everything; static colliders meet dynamic bodies (and
// triggers riding on them); static triggers also meet kinematic bodies.
constexpr int kDynamic = btBroadphaseProxy::DefaultFilter;
constexpr int kStatic = btBroadphaseProxy::StaticFilter;
constexpr int kKinematic = btBroadphaseProxy::KinematicFilter;
constexpr int kSensor = btBroadphaseProxy::SensorTrigger;
constexpr int kEverything = btBroadphaseProxy::AllFilter;

const glm::quat kIdentity(1.0f, 0.0f, 0.0f, 0.0f);

/// Bullet fills pools of 4096 contact manifolds and pair algorithms up front (some 4 MiB); a
/// shattering target needs about a hundred, and pairs beyond a pool come from the heap.
btDefaultCollisionConstructionInfo poolSizes() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 512;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
  return info;
}

Pose worldPose(const Object& object) {
  return {object.position(), object.rotation()};
}

/// The product of the local matrices from `object` up to (not including) `frame`, or up to the
/// world when `frame` is null or not above it. `lineage` gets a fingerprint of every ancestor up
/// to the root, so that a re-parenting anywhere above shows.
glm::mat4 matrixInFrame(const Object& object, const Object* frame, std::uint64_t& lineage) {
  // For an object C below B below `frame` A this gives B.local * C.local. A's own matrix stays out
  // because `inside` turns false before the multiplication, while the fingerprint goes on through
  // A to the root.
  glm::mat4 matrix(1.0f);
  std::uint64_t print = 14695981039346656037u;
  bool inside = true;
  for (const Object* at = &object; at; at = at->parent()) {
    if (at == frame) inside = false;
    if (inside) matrix = at->localMatrix() * matrix;
    print = (print ^ reinterpret_cast<std::uintptr_t>(at)) * std::uint64_t{1099511628211u};
  }
  lineage = print;
  return matrix;
}

/// The fingerprint of matrixInFrame alone.
std::uint64_t lineageOf(const Object& object) {
  // Start value and multiplier must stay the same as in matrixInFrame: syncCollider compares a
  // fingerprint from here with a stored one that came from there.
  std::uint64_t print = 14695981039346656037u;
  for (const Object* at = &object; at; at = at->parent())
    print = (print ^ reinterpret_cast<std::uintptr_t>(at)) * std::uint64_t{1099511628211u};
  return print;
}

/// Whether the transform of `object` or of an ancestor below `frame` (null: any ancestor) was
/// set after the count of transform changes stood at `since`: what matrixInFrame would give may
/// have changed only then.
bool movedSince(const Object& object, const Object* frame, std::uint64_t since) {
  // The stamp must be strictly greater, so a change already counted when `since` was read is not
  // reported again. Callers therefore read the count right after they compute the matrix.
  for (const Object* at = &object; at && at != frame; at = at->parent())
    if (at->transformStamp() > since) return true;
  return false;
}

// Relies on each Bullet object having had its user pointer set to an Entry when it was created;
// one added without it would be read through a null pointer here.
const Entry& entryOf(const btCollisionObject* object) {
  return *static_cast<const Entry*>(object->getUserPointer());
}

// A collider's entry may also name the body it rides on, so the collider is asked first; a body's
// own entry has no collider.
Object& objectOf(const Entry& entry) {
  return entry.collider ? entry.collider->object() : entry.body->object();
}

/// Collects every ray hit (or only the nearest) with its collider.
class RayCollector final : public btCollisionWorld::RayResultCallback {
 public:
  RayCollector(std::vector<RawHit>& hits, glm::vec3 origin, glm::vec3 span, bool hitTriggers,
               bool nearestOnly)
      : _hits(hits),
        _origin(origin),
        _span(span),
        _length(glm::length(span)),
        _hitTriggers(hitTriggers),
        _nearestOnly(nearestOnly) {
    // Has Bullet test convex shapes with its GJK cast instead of the faster approximate one it
    // uses by default.
    m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  }

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    // The base class compares filter groups. A ray carries Bullet's default group, which is the
    // dynamic one here, and each mask used in this world contains it, so only the trigger test
    // below sorts anything out.
    if (!RayResultCallback::needsCollision(proxy)) return false;
    return _hitTriggers ||
           static_cast<const btCollisionObject*>(proxy->m_clientObject)->hasContactResponse();
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& result,
                           bool normalInWorldSpace) override {
    // Compounds report the child they hit as the "triangle" index.
    const int child = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : 0;
    // A body with one member uses that member's shape directly and reports no child, so index 0
    // finds the right collider there too.
    Collider* collider = WorldState::colliderAt(entryOf(result.m_collisionObject), child);
    if (!collider) return m_closestHitFraction;
    const btVector3 normal =
        normalInWorldSpace
            ? result.m_hitNormalLocal
            : result.m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
    const float fraction = result.m_hitFraction;
    // Bullet reports a hit only when its fraction is below m_closestHitFraction, so in this mode
    // each report beats the one before. On a 50 unit ray a hit at 0.4 is stored as distance 20,
    // and one at 0.6 is then no longer reported. When all hits are wanted the fraction stays at 1,
    // so no hit hides those behind it.
    if (_nearestOnly) {
      _hits.clear();
      m_closestHitFraction = fraction;
    }
    _hits.push_back({fraction * _length, _origin + fraction * _span, glm::normalize(toGlm(normal)),
                     collider, WorldState::idOf(*collider)});
    m_collisionObject = result.m_collisionObject;
    return m_closestHitFraction;
  }

 private:
  std::vector<RawHit>& _hits;
  glm::vec3 _origin;
  glm::vec3 _span;
  float _length;
  bool _hitTriggers;
  bool _nearestOnly;
};

/// The contact listeners of `target` that take part in the frame, one call each.
template <class Call>
void tell(const Handle<Object>& target, Call&& call) {
  // The handle is resolved once here and tested again after each call, since a listener may
  // destroy the very object whose components are being walked.
  Object* object = target.get();
  if (!object || object->destroyed()) return;
  // The count is read afresh on each turn because a call may add or remove components.
  for (std::size_t i = 0; i < object->componentCount(); ++i) {
    Component* component = object->component(i);
    auto* listener = componentCast<ContactListener>(component);
    if (!listener) continue;
    // Only a Behaviour can be switched off; a listener that is not one is called regardless.
    if (auto* behaviour = componentCast<Behaviour>(component);
        behaviour && !behaviour->isActiveAndEnabled())
      continue;
    call(*listener);
    // Once the handle is empty, `object` dangles, and even reading its component count would be
    // invalid.
    if (!target) return;
  }
}

bool sameKey(const Pair& a, const Pair& b) {
  return a.a == b.a && a.b == b.b;
}
// Orders by the lower id first and then by the other, so (2, 9) comes before (3, 4), and that
// before (3, 5). deliverContacts merges two lists in this order.
bool keyBefore(const Pair& a, const Pair& b) {
  return a.a != b.a ? a.a < b.a : a.b < b.b;
}

}  // namespace

Collider* WorldState::colliderAt(const Entry& entry, int child) {
  if (entry.collider) return entry.collider;
  // Child indices match positions in `members` because rebuildBodyShape adds the compound's
  // children in that order. Releasing a shape can break the match, which holds again after the
  // next sync.
  const auto& members = entry.body->_state->members;
  if (members.empty()) return nullptr;
  // Contacts without a child carry an index of -1, which falls back to the first member.
  return child >= 0 && static_cast<std::size_t>(child) < members.size() ? members[child]
                                                                        : members.front();
}

std::uint64_t WorldState::idOf(const Collider& collider) {
  return collider._state->entry.id;
}

glm::vec3 WorldState::velocityAt(const Entry& entry, glm::vec3 point) {
  // An entry without a body belongs to a static collider, which does not move.
  if (!entry.body) return glm::vec3(0.0f);
  const BodyState& state = *entry.body->_state;
  // Uses the velocities noted before the step, since the solver has already changed the current
  // ones by the time contacts are collected. A body at rest but spinning at (0, 0, 2) moves a
  // point 3 units along x from its center at (0, 6, 0).
  return state.linearBefore + glm::cross(state.angularBefore, point - state.centerBefore);
}

RigidBody* WorldState::bodyAbove(const Object& object) {
  for (const Object* at = &object; at; at = at->parent()) {
    for (std::size_t i = 0; i < at->componentCount(); ++i) {
      auto* body = componentCast<RigidBody>(at->component(i));
      // A body without state is not enlisted, being disabled or second on its object, and the
      // search goes on above it. The object itself is looked at first, so the nearest enlisted
      // body wins.
      if (body && body->_state) return body;
    }
  }
  return nullptr;
}

WorldState::WorldState(Scene& host, PhysicsWorld& face)
    : scene(host),
      self(face),
      configuration(std::make_unique<btDefaultCollisionConfiguration>(poolSizes())),
      dispatcher(std::make_unique<btCollisionDispatcher>(configuration.get())),
      broadphase(std::make_unique<btDbvtBroadphase>()),
      solver(std::make_unique<IslandSolver>()),
      world(std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(),
                                                      solver.get(), configuration.get())) {
  world->setGravity(btVector3(0.0f, kGravity, 0.0f));
  // Static colliders get their bounds refreshed by sync when they move; no need to redo them all
  // every step.
  world->setForceUpdateAllAabbs(false);
  // One island at a time, however small, so that each gets its own pass count.
  world->getSolverInfo().m_minimumSolverBatchSize = 1;
}

// Colliders go first: a member has to take its shape out of its body while that body still exists.
// Each withdrawal shortens its list by one, which ends the loops.
WorldState::~WorldState() {
  while (!colliders.empty()) withdraw(*colliders.back());
  while (!bodies.empty()) withdraw(*bodies.back());
}

void WorldState::enlistExisting() {
  std::vector<RigidBody*> foundBodies;
  std::vector<Collider*> foundColliders;
  for (std::size_t i = 0; i < scene.rootCount(); ++i) {
    scene.root(i)->getComponentsInChildren(foundBodies, false);
    scene.root(i)->getComponentsInChildren(foundColliders, false);
  }
  // Bodies go before colliders and thus get the lower ids, which makes them side A in pairs with
  // the static colliders enlisted here.
  for (RigidBody* body : foundBodies)
    if (body->isActiveAndEnabled()) enlist(*body);
  for (Collider* collider : foundColliders)
    if (collider->isActiveAndEnabled()) enlist(*collider);
}

// --- membership ---

void WorldState::enlist(Collider& collider) {
  // Enlisting twice does nothing. No shape or Bullet object is made here; syncCollider does that,
  // once the collider's place in the hierarchy is known.
  if (collider._state) return;
  collider._state = std::make_unique<ColliderState>();
  ColliderState& state = *collider._state;
  state.world = Handle<PhysicsWorld>(self);
  state.slot = colliders.size();
  state.entry.id = nextId++;
  state.entry.collider = &collider;
  colliders.push_back(&collider);
}

void WorldState::withdraw(Collider& collider) {
  if (!collider._state) return;
  // Must come before the state is reset, since the state owns the shape and the collision object
  // that Bullet still points to.
  leaveHome(collider);
  const std::size_t slot = collider._state->slot;
  // The last collider fills the gap and takes over the slot number, so removal needs no search. If
  // this collider is itself the last, it is merely written over itself.
  colliders[slot] = colliders.back();
  colliders[slot]->_state->slot = slot;
  colliders.pop_back();
  collider._state.reset();
}

void WorldState::enlist(RigidBody& body) {
  if (body._state) return;
  Object& object = body.object();
  for (std::size_t i = 0; i < object.componentCount(); ++i) {
    auto* other = componentCast<RigidBody>(object.component(i));
    // The refused body keeps a null state, so bodyAbove passes it over and withdrawing it does
    // nothing.
    if (other && other != &body && other->_state) {
      log::warn("'{}' has a second RigidBody; only the first one moves it", object.name());
      return;
    }
  }
  body._state = std::make_unique<BodyState>();
  BodyState& state = *body._state;
  state.world = Handle<PhysicsWorld>(self);
  state.slot = bodies.size();
  state.entry.id = nextId++;
  state.entry.body = &body;
  // Without a dynamic tree the compound is walked child by child, which is cheaper for the few
  // children a body has and lets ray casts run without allocating.
  state.compound = std::make_unique<btCompoundShape>(false);
  // Starts with zero mass and an empty compound; addBody sets the mass, and rebuildBodyShape puts
  // in the real shape once members have joined.
  state.body = std::make_unique<btRigidBody>(
      btRigidBody::btRigidBodyConstructionInfo(0.0f, nullptr, state.compound.get()));
  // The entry sits inside the heap-allocated state, so this pointer stays valid however the list
  // of bodies grows or is reordered.
  state.body->setUserPointer(&state.entry);
  std::uint64_t lineage = 0;
  state.seen = matrixInFrame(object, nullptr, lineage);
  state.seenAt = Object::transformChanges();
  state.scale = object.lossyScale();
  const btTransform start = toBullet(worldPose(object));
  state.body->setWorldTransform(start);
  state.body->setInterpolationWorldTransform(start);
  addBody(body);
  bodies.push_back(&body);
  // Colliders already enlisted below may have stood on their own or belonged to a body higher up;
  // the next sync has them look for their home again.
  unsettle(object);
}

void WorldState::withdraw(RigidBody& body) {
  if (!body._state) return;
  BodyState& state = *body._state;
  world->removeRigidBody(state.body.get());
  // The members' shapes belong to the colliders and live on. Their link is cut directly instead of
  // through leaveHome, because the body and its compound vanish a few lines below.
  for (Collider* member : state.members) member->_state->home = nullptr;
  const std::size_t slot = state.slot;
  bodies[slot] = bodies.back();
  bodies[slot]->_state->slot = slot;
  bodies.pop_back();
  body._state.reset();
  // Former members look for a new home at the next sync: a body further up, or a static object of
  // their own.
  unsettle(body.object());
}

void WorldState::unsettle(const Object& top) {
  // `found` is a scratch list kept between calls to save allocations, so it has to be emptied
  // before each use.
  found.clear();
  top.getComponentsInChildren(found, true);
  for (Collider* collider : found)
    if (collider->_state) collider->_state->homeless = true;
}

void WorldState::reconfigure(RigidBody& body) {
  // Bullet fixes the filter group and mask when a body is added, so a switch between kinematic and
  // dynamic needs a removal and a new entry.
  world->removeRigidBody(body._state->body.get());
  addBody(body);
}

void WorldState::addBody(RigidBody& body) {
  BodyState& state = *body._state;
  btRigidBody& rigid = *state.body;
  if (body._desc.isKinematic) {
    rigid.setMassProps(0.0f, btVector3(0.0f, 0.0f, 0.0f));
    // A zero mass marks the body static; kinematic is what it is.
    rigid.setCollisionFlags((rigid.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                            btCollisionObject::CF_KINEMATIC_OBJECT);
    world->addRigidBody(&rigid, kKinematic, kDynamic | kSensor);
    // Kinematic bodies must never fall asleep, or Bullet would skip their pairs with other
    // sleeping objects.
    rigid.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    btVector3 inertia(0.0f, 0.0f, 0.0f);
    rigid.getCollisionShape()->calculateLocalInertia(body._desc.mass, inertia);
    // Has to happen before the body is added: Bullet gives the world's gravity only to bodies that
    // are neither static nor kinematic at that moment.
    rigid.setCollisionFlags(rigid.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    rigid.setMassProps(body._desc.mass, inertia);
    world->addRigidBody(&rigid, kDynamic, kEverything);
    // A body that was kinematic still has deactivation disabled, a state the plain
    // setActivationState would leave in place. Forcing it lets the body sleep again.
    rigid.forceActivationState(ACTIVE_TAG);
    rigid.setDeactivationTime(0.0f);
  }
  rigid.updateInertiaTensor();
}

int WorldState::solverPassesOf(const btCollisionObject& object) {
  const RigidBody* body = entryOf(&object).body;
  // Zero means "no wish", as for static colliders, and never wins the maximum in solveGroup.
  return body ? body->_desc.solverIterations : 0;
}

btScalar IslandSolver::solveGroup(btCollisionObject** bodies, int bodyCount,
                                  btPersistentManifold** manifolds, int manifoldCount,
                                  btTypedConstraint** constraints, int constraintCount,
                                  const btContactSolverInfo& info, btIDebugDraw* debugDrawer,
                                  btDispatcher* dispatcher) {
  // Kinematic bodies stand outside islands, so the contacts' own members count too.
  int most = 0;
  for (int i = 0; i < bodyCount; ++i) most = std::max(most, WorldState::solverPassesOf(*bodies[i]));
  for (int i = 0; i < manifoldCount; ++i) {
    most = std::max(most, WorldState::solverPassesOf(*manifolds[i]->getBody0()));
    most = std::max(most, WorldState::solverPassesOf(*manifolds[i]->getBody1()));
  }
  btContactSolverInfo island = info;
  // The most demanding body sets the count for its whole island: one that asks for 200 gives its
  // neighbours 200 as well. If all ask for fewer than the default, the island runs with that
  // smaller number. The default itself applies only when no body has a wish.
  island.m_numIterations = most > 0 ? most : kDefaultPasses;
  _pushSettled = info.m_leastSquaresResidualThreshold;
  if (island.m_numIterations > kDefaultPasses) {
    // A blast asks for hundreds of passes; its island's velocities settle within some ten, and
    // further passes change nothing to be seen. Pushing its chunks out of one another settles
    // more slowly, and stops once no push changes by more than a few hundredths in a pass.
    island.m_leastSquaresResidualThreshold = kSettledVelocity;
    _pushSettled = kSettledPush;
  }
  // `_pushSettled` has to be set before this call, because the base class calls the overridden
  // push loop below from within it.
  return btSequentialImpulseConstraintSolver::solveGroup(
      bodies, bodyCount, manifolds, manifoldCount, constraints, constraintCount, island,
      debugDrawer, dispatcher);
}

// Replaces Bullet's loop that pushes overlapping bodies apart, so that it can stop by its own
// threshold instead of the one used for velocities.
void IslandSolver::solveGroupCacheFriendlySplitImpulseIterations(btCollisionObject**, int,
                                                                 btPersistentManifold**, int,
                                                                 btTypedConstraint**, int,
                                                                 const btContactSolverInfo& info,
                                                                 btIDebugDraw*) {
  if (!info.m_splitImpulse) return;
  const int contacts = m_tmpSolverContactConstraintPool.size();
  for (int pass = 0; pass < info.m_numIterations; ++pass) {
    btScalar largest = 0.0f;
    for (int i = 0; i < contacts; ++i) {
      const btSolverConstraint& contact =
          m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[i]];
      const btScalar change =
          resolveSplitPenetrationImpulse(m_tmpSolverBodyPool[contact.m_solverBodyIdA],
                                         m_tmpSolverBodyPool[contact.m_solverBodyIdB], contact);
      largest = std::max(largest, change * change);
    }
    // Stops when even the contact that changed most stayed within the threshold. With 1e-3, a
    // largest change of 0.03 (0.0009 squared) ends the loop, while 0.04 (0.0016) calls for another
    // pass. An island without contacts leaves after the first pass.
    if (largest <= _pushSettled) return;
  }
}

// --- keeping Bullet where the objects stand ---

void WorldState::sync() {
  // The order matters: a rescaled body marks its members dirty, the collider pass rebuilds those
  // and marks bodies whose shape must follow, and only then are these bodies rebuilt, once each
  // however many members changed.
  for (RigidBody* body : bodies) syncBody(*body);
  for (Collider* collider : colliders) syncCollider(*collider);
  for (RigidBody* body : bodies)
    if (body->_state->shapeDirty) rebuildBodyShape(*body);
}

void WorldState::syncBody(RigidBody& body) {
  BodyState& state = *body._state;
  if (!movedSince(body.object(), nullptr, state.seenAt)) return;
  std::uint64_t lineage = 0;
  const glm::mat4 matrix = matrixInFrame(body.object(), nullptr, lineage);
  // Noted even when the matrix turns out equal, so that the same harmless change is not multiplied
  // out again at the next sync.
  state.seenAt = Object::transformChanges();
  if (matrix == state.seen) return;
  state.seen = matrix;
  const glm::vec3 scale = body.object().lossyScale();
  if (scale != state.scale) {
    // The members' shapes and offsets scale with the body's object.
    state.scale = scale;
    for (Collider* member : state.members) member->_state->dirty = true;
  }
  teleport(body);
}

void WorldState::syncCollider(Collider& collider) {
  ColliderState& state = *collider._state;
  const Object& object = collider.object();
  // Looks up the home at each call rather than once, because rehome may change it in between.
  auto frame = [&state]() -> const Object* { return state.home ? &state.home->object() : nullptr; };
  std::uint64_t lineage = lineageOf(object);
  const bool rehoming = state.homeless || lineage != state.lineage;
  // The frame ends below the home body, so a member carried along by its falling body counts as
  // unmoved and costs only this short walk.
  if (!rehoming && !state.dirty && !movedSince(object, frame(), state.seenAt)) return;
  glm::mat4 matrix = matrixInFrame(object, frame(), lineage);
  state.seenAt = Object::transformChanges();
  if (!rehoming && !state.dirty && matrix == state.seen) return;
  state.lineage = lineage;
  if (rehoming) {
    state.homeless = false;
    // rehome may create a collision object, which needs a shape to point to.
    if (!state.shape) rebuildShape(collider);
    if (rehome(collider)) {
      state.dirty = true;
      // A new home means a new frame, so the matrix computed above no longer fits.
      matrix = matrixInFrame(object, frame(), lineage);
    }
  }
  // Reached with nothing to do when an ancestor was swapped but both home and relative matrix
  // stayed the same.
  if (!state.dirty && matrix == state.seen) return;
  state.dirty = false;
  state.seen = matrix;
  rebuildShape(collider);
  place(collider);
}

bool WorldState::rehome(Collider& collider) {
  ColliderState& state = *collider._state;
  RigidBody* above = bodyAbove(collider.object());
  // A solid collider under a body becomes part of that body's shape. A trigger never does: it
  // keeps an object of its own and only notes the body it rides on.
  RigidBody* owner = collider._trigger ? nullptr : above;
  RigidBody* rider = collider._trigger ? above : nullptr;
  if (owner && state.home == owner) return false;
  // The present object can stay only if it rides on the same body and its trigger flag still
  // matches, since flags and filter group are chosen when the object is added.
  if (!owner && state.own && state.entry.body == rider &&
      !state.own->hasContactResponse() == collider._trigger)
    return false;
  leaveHome(collider);
  if (owner) {
    state.home = owner;
    owner->_state->members.push_back(&collider);
    owner->_state->shapeDirty = true;
  } else {
    state.entry.body = rider;
    addOwnObject(collider);
  }
  return true;
}

void WorldState::leaveHome(Collider& collider) {
  ColliderState& state = *collider._state;
  if (state.own) {
    world->removeCollisionObject(state.own.get());
    state.own.reset();
  }
  if (state.home) {
    // Takes the shape out of the body while the collider still owns it, so Bullet is not left with
    // a dangling pointer when the shape dies.
    release(*state.home, state.shape.get());
    std::erase(state.home->_state->members, &collider);
    state.home = nullptr;
  }
  state.entry.body = nullptr;
}

void WorldState::addOwnObject(Collider& collider) {
  ColliderState& state = *collider._state;
  state.own = std::make_unique<btCollisionObject>();
  btCollisionObject& own = *state.own;
  own.setCollisionShape(state.shape.get());
  own.setUserPointer(&state.entry);
  if (state.entry.body) {
    own.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                          btCollisionObject::CF_NO_CONTACT_RESPONSE);
    // In the dynamic group, because static colliders and static triggers accept that group; as a
    // kinematic or sensor object it would miss the static colliders.
    world->addCollisionObject(&own, kDynamic, kEverything);
    // Kept awake so that overlaps are still found when the other object sleeps, as static ones do
    // here.
    own.forceActivationState(DISABLE_DEACTIVATION);
    return;
  }
  if (collider._trigger) {
    own.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                          btCollisionObject::CF_NO_CONTACT_RESPONSE);
    world->addCollisionObject(&own, kSensor, kDynamic | kKinematic);
  } else {
    own.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    world->addCollisionObject(&own, kStatic, kDynamic);
  }
  // Asleep like Bullet's own static bodies, so that pairs with sleeping bodies are skipped.
  own.forceActivationState(ISLAND_SLEEPING);
}

void WorldState::rebuildShape(Collider& collider) {
  ColliderState& state = *collider._state;
  const glm::vec3 scale = glm::abs(collider.object().lossyScale());
  // A box's extents are full sizes and Bullet wants half: extents (2, 2, 2) at scale (1, 3, 1)
  // give (1, 3, 1) and a volume of 24. A sphere cannot stretch, so its radius takes the largest
  // scale: 0.5 at scale (1, 2, 1) becomes 1. The absolute scale above keeps mirrored objects from
  // getting negative sizes.
  glm::vec3 dims = collider._shape == Collider::Shape::Box
                       ? 0.5f * collider._extents * scale
                       : glm::vec3(collider._extents.x * std::max({scale.x, scale.y, scale.z}));
  dims = glm::max(dims, glm::vec3(kSmallestExtent));
  // Unchanged sizes keep the shape, and with it the contacts Bullet has cached for it.
  if (state.shape && dims == state.built) return;
  std::unique_ptr<btCollisionShape> made;
  if (collider._shape == Collider::Shape::Box) {
    made = std::make_unique<btBoxShape>(toBullet(dims));
    state.volume = 8.0f * dims.x * dims.y * dims.z;
  } else {
    made = std::make_unique<btSphereShape>(dims.x);
    state.volume = 4.18879f * dims.x * dims.x * dims.x;
  }
  if (state.own) {
    state.own->setCollisionShape(made.get());
    // Cached contact algorithms and points belong to the old shape.
    if (btBroadphaseProxy* proxy = state.own->getBroadphaseHandle())
      broadphase->getOverlappingPairCache()->cleanProxyFromPairs(proxy, dispatcher.get());
  }
  // The home body must let go of the old shape before the assignment below destroys it.
  if (state.home) release(*state.home, state.shape.get());
  state.shape = std::move(made);
  state.built = dims;
}

void WorldState::place(Collider& collider) {
  ColliderState& state = *collider._state;
  const Object& object = collider.object();
  const Pose inWorld{glm::vec3(object.localToWorld() * glm::vec4(collider._center, 1.0f)),
                     object.rotation()};
  if (state.home) {
    // Relative to the body's position and rotation without its scale, which is already part of the
    // shape's size and of the world position. With an unrotated body at (10, 0, 0) and a center at
    // (12, 0, 0), the pose lies at (2, 0, 0).
    state.pose = inverse(worldPose(state.home->object())) * inWorld;
    state.home->_state->shapeDirty = true;
    return;
  }
  state.pose = inWorld;
  state.own->setWorldTransform(toBullet(inWorld));
  // Bounds of sleeping objects are not refreshed by the step, so without this a moved static
  // collider would still be found at its old place.
  world->updateSingleAabb(state.own.get());
}

void WorldState::rebuildBodyShape(RigidBody& body) {
  BodyState& state = *body._state;
  btCompoundShape& compound = *state.compound;
  while (compound.getNumChildShapes() > 0)
    compound.removeChildShapeByIndex(compound.getNumChildShapes() - 1);
  // A lone member is used without the compound around it, which spares Bullet a level; the offset
  // then carries the member's whole pose, rotation included.
  if (state.members.size() == 1) {
    state.offset = state.members.front()->_state->pose;
    useShape(body, state.members.front()->_state->shape.get());
  } else {
    float total = 0.0f;
    glm::vec3 weighted(0.0f);
    for (const Collider* member : state.members) {
      total += member->_state->volume;
      weighted += member->_state->volume * member->_state->pose.position;
    }
    // Bullet takes a body's origin as its center of mass, so the children are shifted around their
    // volume-weighted center. Volume 3 at x = 0 and volume 1 at x = 4 give an offset of 1 and
    // children at -1 and 3. A body without members gets a zero offset.
    state.offset = {total > 0.0f ? weighted / total : glm::vec3(0.0f), kIdentity};
    for (const Collider* member : state.members)
      compound.addChildShape(toBullet(inverse(state.offset) * member->_state->pose),
                             member->_state->shape.get());
    // Removing children by index leaves the old bounds in place and adding only widens them, so
    // they are computed anew to shrink again.
    compound.recalculateLocalAabb();
    useShape(body, &compound);
  }
  // Needed although addBody does the same: useShape returns early when the compound stays in use,
  // even if its children have changed.
  if (!body._desc.isKinematic) {
    btVector3 inertia(0.0f, 0.0f, 0.0f);
    state.body->getCollisionShape()->calculateLocalInertia(body._desc.mass, inertia);
    state.body->setMassProps(body._desc.mass, inertia);
    state.body->updateInertiaTensor();
  }
  state.shapeDirty = false;
  // The offset may have changed, so the body's center has to be moved to keep the shape where the
  // objects are.
  teleport(body);
}

void WorldState::useShape(RigidBody& body, btCollisionShape* shape) {
  btRigidBody& rigid = *body._state->body;
  if (rigid.getCollisionShape() == shape) return;
  // Taking the body out of the world drops the pairs and contacts cached for the old shape;
  // addBody then works out the inertia from the new one.
  world->removeRigidBody(&rigid);
  rigid.setCollisionShape(shape);
  addBody(body);
}

void WorldState::release(RigidBody& body, btCollisionShape* shape) {
  BodyState& state = *body._state;
  // Until the next sync rebuilds the body, it must not touch the shape.
  state.compound->removeChildShape(shape);
  // A body that used this shape directly falls back to its own compound, which may well be empty.
  if (state.body->getCollisionShape() == shape) useShape(body, state.compound.get());
  state.shapeDirty = true;
}

void WorldState::teleport(RigidBody& body) {
  BodyState& state = *body._state;
  // Bullet holds the center of mass, not the object's pose; writeBack undoes the same offset.
  const btTransform to = toBullet(worldPose(body.object()) * state.offset);
  state.body->setWorldTransform(to);
  // A kinematic body keeps its previous transform in the interpolation one; Bullet works out its
  // velocity from the two.
  if (!body._desc.isKinematic) {
    state.body->setInterpolationWorldTransform(to);
    // A sleeping body would otherwise hang at its new place, even in mid-air.
    state.body->activate(true);
  }
  world->updateSingleAabb(state.body.get());
}

// --- stepping ---

void WorldState::step(float seconds) {
  sync();
  for (RigidBody* body : bodies) {
    BodyState& state = *body->_state;
    // Noted before the step because a body may fall asleep during it, and its last movement still
    // has to reach the object.
    state.awakeBefore = state.body->isActive();
    state.linearBefore = toGlm(state.body->getLinearVelocity());
    state.angularBefore = toGlm(state.body->getAngularVelocity());
    state.centerBefore = toGlm(state.body->getCenterOfMassPosition());
  }
  // No substeps: exactly one Bullet step of the scene's physics step, for reproducible runs.
  world->stepSimulation(seconds, 0);
  writeBack();
  collectPairs();
  deliverContacts();
}

void WorldState::writeBack() {
  for (RigidBody* body : bodies) {
    BodyState& state = *body->_state;
    // Kinematic bodies are led by their objects, not the other way round. Leaving out bodies that
    // were asleep also spares their objects a new transform stamp, and everything below them a
    // fresh check.
    if (body->_desc.isKinematic || !state.awakeBefore) continue;
    const Pose pose = toPose(state.body->getWorldTransform()) * inverse(state.offset);
    Object& object = body->object();
    object.setPosition(pose.position);
    object.setRotation(pose.rotation);
    std::uint64_t lineage = 0;
    // Records the pose just written as already seen. Otherwise the next sync would take it for a
    // move from outside and teleport the body, which wakes it, so that no body could ever come to
    // rest.
    state.seen = matrixInFrame(object, nullptr, lineage);
    state.seenAt = Object::transformChanges();
  }
}

void WorldState::collectPairs() {
  current.clear();
  const int manifolds = dispatcher->getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold& manifold = *dispatcher->getManifoldByIndexInternal(i);
    const int count = manifold.getNumContacts();
    // Bullet keeps a manifold while two bounding boxes overlap, even if the shapes have no contact
    // points.
    if (count == 0) continue;
    const Entry& first = entryOf(manifold.getBody0());
    const Entry& second = entryOf(manifold.getBody1());
    // A trigger riding on a body overlaps that body's own shape.
    if (first.body && first.body == second.body) continue;

    Pair pair;
    int deepest = 0;
    for (int k = 0; k < count; ++k) {
      const btManifoldPoint& point = manifold.getContactPoint(k);
      // Distances are negative for overlap, so the smallest is the deepest: -0.02 beats -0.01.
      // This point decides the pair's normal, velocity and colliders.
      if (point.getDistance() < manifold.getContactPoint(deepest).getDistance()) deepest = k;
      if (pair.pointCount < kMaxContactPoints)
        pair.points[pair.pointCount++] =
            0.5f * toGlm(point.getPositionWorldOnA() + point.getPositionWorldOnB());
    }
    const btManifoldPoint& point = manifold.getContactPoint(deepest);
    const glm::vec3 at = 0.5f * toGlm(point.getPositionWorldOnA() + point.getPositionWorldOnB());
    Collider* colliderFirst = colliderAt(first, point.m_index0);
    Collider* colliderSecond = colliderAt(second, point.m_index1);
    glm::vec3 normal = toGlm(point.m_normalWorldOnB);
    glm::vec3 relative = velocityAt(second, at) - velocityAt(first, at);
    // The lower id always becomes side A, so a pair has the same key in each step whatever order
    // Bullet names the two in. The normal then points from B toward A, and the velocity is that of
    // B as seen from A, which is why both change sign with the swap.
    const bool swap = second.id < first.id;
    if (swap) {
      normal = -normal;
      relative = -relative;
      std::swap(colliderFirst, colliderSecond);
    }
    const Entry& a = swap ? second : first;
    const Entry& b = swap ? first : second;
    pair.a = a.id;
    pair.b = b.id;
    pair.objectA = Handle<Object>(objectOf(a));
    pair.objectB = Handle<Object>(objectOf(b));
    pair.colliderA = Handle<Collider>(colliderFirst);
    pair.colliderB = Handle<Collider>(colliderSecond);
    pair.trigger =
        !manifold.getBody0()->hasContactResponse() || !manifold.getBody1()->hasContactResponse();
    pair.deepest = point.getDistance();
    // Bullet also keeps points for shapes that are close but still apart; such a pair is listed
    // without counting as touching.
    pair.touching = pair.deepest < 0.0f;
    pair.normal = normal;
    pair.relativeVelocity = relative;
    current.push_back(std::move(pair));
  }
  std::sort(current.begin(), current.end(), keyBefore);

  // Compound pairs may come as several manifolds; fold them into one pair.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < current.size(); ++i) {
    // Sorting has put equal keys side by side, so a look at the last kept pair is enough. Points
    // are joined up to the limit, while normal, velocity and colliders come from the deeper of the
    // two.
    if (kept > 0 && sameKey(current[kept - 1], current[i])) {
      Pair& into = current[kept - 1];
      Pair& from = current[i];
      for (std::size_t k = 0; k < from.pointCount && into.pointCount < kMaxContactPoints; ++k)
        into.points[into.pointCount++] = from.points[k];
      into.touching = into.touching || from.touching;
      if (from.deepest < into.deepest) {
        into.deepest = from.deepest;
        into.normal = from.normal;
        into.relativeVelocity = from.relativeVelocity;
        into.colliderA = from.colliderA;
        into.colliderB = from.colliderB;
      }
      continue;
    }
    // Moving an element onto itself could empty it, so nothing is moved until a first pair has
    // been folded away.
    if (kept != i) current[kept] = std::move(current[i]);
    ++kept;
  }
  current.resize(kept);
}

void WorldState::deliverContacts() {
  std::size_t i = 0;
  std::size_t j = 0;
  // Walks both sorted lists in parallel. With touching pairs (1, 4) and (2, 5) before and (2, 5)
  // and (3, 6) now, the first ends, the second stays and the third begins. A pair that was listed
  // before without touching can still begin now.
  while (i < previous.size() || j < current.size()) {
    if (j == current.size() || (i < previous.size() && keyBefore(previous[i], current[j]))) {
      if (previous[i].touching) ended(previous[i]);
      ++i;
      continue;
    }
    Pair& now = current[j++];
    if (i < previous.size() && sameKey(previous[i], now)) {
      if (previous[i++].touching) {
        // Touching lasts while Bullet keeps contact points, so that a resting body whose depth
        // wavers around zero does not enter again and again.
        now.touching = true;
        stayed(now);
        continue;
      }
    }
    if (now.touching) began(now);
  }
  // Keeps this step's pairs for the next comparison; the older list gets cleared and its storage
  // reused by collectPairs.
  std::swap(previous, current);
}

namespace {
Collision collisionFor(const Pair& pair, bool forA, bool withPoints) {
  Collision collision;
  // Told from the receiver's side: the normal points toward the receiver, and the velocity is that
  // of the other object relative to it. If B falls at (0, -5, 0) onto a resting A, A is told (0,
  // -5, 0) and B (0, 5, 0).
  collision.other = forA ? pair.objectB : pair.objectA;
  collision.otherCollider = forA ? pair.colliderB : pair.colliderA;
  collision.collider = forA ? pair.colliderA : pair.colliderB;
  collision.relativeVelocity = forA ? pair.relativeVelocity : -pair.relativeVelocity;
  if (withPoints) {
    collision.normal = forA ? pair.normal : -pair.normal;
    collision.points = pair.points;
    collision.pointCount = pair.pointCount;
  }
  return collision;
}
}  // namespace

void WorldState::began(const Pair& pair) {
  if (pair.trigger) {
    tell(pair.objectA, [&](ContactListener& listener) {
      // The handle is asked again for each listener, as one called earlier may have destroyed the
      // other collider.
      if (Collider* other = pair.colliderB.get()) listener.onTriggerEnter(*other);
    });
    tell(pair.objectB, [&](ContactListener& listener) {
      if (Collider* other = pair.colliderA.get()) listener.onTriggerEnter(*other);
    });
    return;
  }
  const Collision forA = collisionFor(pair, true, true);
  tell(pair.objectA, [&](ContactListener& listener) { listener.onCollisionEnter(forA); });
  const Collision forB = collisionFor(pair, false, true);
  tell(pair.objectB, [&](ContactListener& listener) { listener.onCollisionEnter(forB); });
}

void WorldState::stayed(const Pair& pair) {
  // Triggers report entering and leaving, but nothing in between.
  if (pair.trigger) return;
  const Collision forA = collisionFor(pair, true, true);
  tell(pair.objectA, [&](ContactListener& listener) { listener.onCollisionStay(forA); });
  const Collision forB = collisionFor(pair, false, true);
  tell(pair.objectB, [&](ContactListener& listener) { listener.onCollisionStay(forB); });
}

void WorldState::ended(const Pair& pair) {
  if (pair.trigger) {
    tell(pair.objectA, [&](ContactListener& listener) {
      if (Collider* other = pair.colliderB.get()) listener.onTriggerExit(*other);
    });
    tell(pair.objectB, [&](ContactListener& listener) {
      if (Collider* other = pair.colliderA.get()) listener.onTriggerExit(*other);
    });
    return;
  }
  // The pair comes from the step before, so its points and normal no longer describe a contact and
  // are left out.
  const Collision forA = collisionFor(pair, true, false);
  tell(pair.objectA, [&](ContactListener& listener) { listener.onCollisionExit(forA); });
  const Collision forB = collisionFor(pair, false, false);
  tell(pair.objectB, [&](ContactListener& listener) { listener.onCollisionExit(forB); });
}

void WorldState::setGravity(glm::vec3 acceleration) {
  if (!finite(acceleration)) {
    log::warn("gravity ({}, {}, {}) is not a number; it stays as it was", acceleration.x,
              acceleration.y, acceleration.z);
    return;
  }
  world->setGravity(toBullet(acceleration));
  for (RigidBody* body : bodies) body->_state->body->activate(true);
}

// --- ray casts ---

std::size_t WorldState::cast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                             RayOptions options, bool nearestOnly) {
  // Emptied before any early return, so that raycastAll, which reads this list whatever the
  // result, never sees hits of an earlier cast.
  rawHits.clear();
  if (!finite(origin) || !finite(direction) || glm::dot(direction, direction) == 0.0f ||
      std::isnan(maxDistance) || maxDistance < 0.0f) {
    log::warn("a ray cast from ({}, {}, {}) toward ({}, {}, {}) over {} cannot be made", origin.x,
              origin.y, origin.z, direction.x, direction.y, direction.z, maxDistance);
    return 0;
  }
  // A zero length is allowed and finds nothing, hence no warning.
  if (maxDistance == 0.0f) return 0;
  // Objects may have moved since the last step; without this the ray would meet them at their old
  // places.
  sync();
  const glm::vec3 span = glm::normalize(direction) * std::min(maxDistance, kLongestRay);
  RayCollector collector(rawHits, origin, span, options.hitTriggers, nearestOnly);
  world->rayTest(toBullet(origin), toBullet(origin + span), collector);
  // Bullet reports hits in no particular order.
  std::sort(rawHits.begin(), rawHits.end(), [](const RawHit& a, const RawHit& b) {
    // Equal distances are ordered by id, so that the same scene gives the same list each time.
    return a.distance != b.distance ? a.distance < b.distance : a.id < b.id;
  });
  return rawHits.size();
}

}  // namespace physics_detail

// --- the public face ---

namespace {
struct Registration {
  const Scene* scene;
  PhysicsWorld* world;
};
// Holds plain pointers and owns nothing: attach adds an entry and the destructor of the world
// takes it out. As a local static it is built on first use.
std::vector<Registration>& registry() {
  static std::vector<Registration> all;
  return all;
}

RayHit toHit(const physics_detail::RawHit& raw) {
  return {raw.point, raw.normal, raw.distance, Handle<Collider>(raw.collider),
          Handle<Object>(raw.collider->object())};
}
}  // namespace

PhysicsWorld::PhysicsWorld(Scene& scene)
    : _state(std::make_unique<physics_detail::WorldState>(scene, *this)) {}

PhysicsWorld::~PhysicsWorld() {
  std::erase_if(registry(), [this](const Registration& r) { return r.world == this; });
}

PhysicsWorld& PhysicsWorld::attach(Scene& scene) {
  // A scene has at most one world, so attaching again hands back the one it has.
  if (PhysicsWorld* existing = of(scene)) return *existing;
  // The scene's system list owns the world. The scene destroys its objects before its systems,
  // so every collider and body has left the world before the world goes.
  std::shared_ptr<PhysicsWorld> world(new PhysicsWorld(scene));
  registry().push_back({&scene, world.get()});
  scene.addSystem(Phase::Physics, [world](float step) { world->_state->step(step); });
  // Components that were active before the world existed are taken in here.
  world->_state->enlistExisting();
  return *world;
}

PhysicsWorld* PhysicsWorld::of(const Scene& scene) {
  for (const Registration& r : registry())
    if (r.scene == &scene) return r.world;
  return nullptr;
}

glm::vec3 PhysicsWorld::gravity() const {
  return physics_detail::toGlm(_state->world->getGravity());
}

void PhysicsWorld::setGravity(glm::vec3 acceleration) {
  _state->setGravity(acceleration);
}

std::optional<RayHit> PhysicsWorld::raycast(glm::vec3 origin, glm::vec3 direction,
                                            float maxDistance, RayOptions options) {
  if (_state->cast(origin, direction, maxDistance, options, true) == 0) return std::nullopt;
  // Copied out at once, because `rawHits` is reused by the next cast.
  return toHit(_state->rawHits.front());
}

std::size_t PhysicsWorld::raycastAll(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                     std::vector<RayHit>& out, RayOptions options) {
  out.clear();
  _state->cast(origin, direction, maxDistance, options, false);
  for (const physics_detail::RawHit& raw : _state->rawHits) out.push_back(toHit(raw));
  return out.size();
}

}  // namespace engine
