#pragma once
// The Bullet side of the physics module, shared by its sources and by nothing else.

#include <btBulletDynamicsCommon.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/scene/handle.h"

namespace engine::physics_detail {

/// Position and rotation without scale; Bullet's idea of a transform.
struct Pose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

/// What one Bullet collision object stands for; the object's user pointer points here.
struct Entry {
  /// Unique for the life of the process, so that a contact pair never outlives its members
  /// under a reused address.
  std::uint64_t id = 0;
  /// The collider that owns the collision object, when it has one of its own.
  Collider* collider = nullptr;
  /// The body whose collision object this is, or the body a trigger rides on.
  RigidBody* body = nullptr;
};

struct ColliderState {
  Handle<PhysicsWorld> world;
  /// Index in the world's collider list.
  std::size_t slot = 0;
  std::unique_ptr<btCollisionShape> shape;
  /// Box half extents, or the sphere's radius in x, that `shape` was built with.
  glm::vec3 built{-1.0f};
  float volume = 0.0f;
  /// The collision object of a static collider or a trigger; null while part of a body.
  std::unique_ptr<btCollisionObject> own;
  Entry entry;
  /// The body whose shape `shape` is part of.
  RigidBody* home = nullptr;
  /// Its owner is to be found again at the next sync.
  bool homeless = true;
  /// Its shape or placement is to be worked out again at the next sync.
  bool dirty = true;
  /// The object's matrix relative to its frame (home's object, or the world) and a fingerprint
  /// of its ancestors, as of the last sync.
  glm::mat4 seen{0.0f};
  std::uint64_t lineage = 0;
  /// Object::transformChanges() when `seen` was last found to hold.
  std::uint64_t seenAt = 0;
  /// Where the shape stands in its frame.
  Pose pose;
};

struct BodyState {
  Handle<PhysicsWorld> world;
  std::size_t slot = 0;
  /// The body's shape when it has other than one member; with one, that member's shape stands
  /// alone (Bullet keeps steadier contacts with a plain shape than with a compound of one).
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  Entry entry;
  /// The colliders whose shapes make up the body, compound child i being members[i].
  std::vector<Collider*> members;
  /// The Bullet body's frame (centre of mass and axes) in the object's unscaled frame.
  Pose offset;
  bool shapeDirty = true;
  glm::mat4 seen{0.0f};
  /// Object::transformChanges() when `seen` was last found to hold.
  std::uint64_t seenAt = 0;
  glm::vec3 scale{0.0f};
  /// State before the current step: whether it moved at all, and its velocities and centre of
  /// mass for contacts' relative velocity.
  bool awakeBefore = false;
  glm::vec3 linearBefore{0.0f};
  glm::vec3 angularBefore{0.0f};
  glm::vec3 centerBefore{0.0f};
};

/// Two collision objects with contact points between them after a step.
struct Pair {
  /// Entry ids, a < b.
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  Handle<Object> objectA;
  Handle<Object> objectB;
  Handle<Collider> colliderA;
  Handle<Collider> colliderB;
  bool trigger = false;
  bool touching = false;
  float deepest = 0.0f;
  /// On B, pointing toward A.
  glm::vec3 normal{0.0f};
  /// B's velocity minus A's at the deepest point, before the step.
  glm::vec3 relativeVelocity{0.0f};
  std::array<glm::vec3, kMaxContactPoints> points{};
  std::size_t pointCount = 0;
};

/// One ray hit before sorting.
struct RawHit {
  float distance = 0.0f;
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};
  Collider* collider = nullptr;
  /// The collider's entry id, to order hits at the same distance the same way every run.
  std::uint64_t id = 0;
};

inline btVector3 toBullet(glm::vec3 v) {
  return {v.x, v.y, v.z};
}
inline glm::vec3 toGlm(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
inline btTransform toBullet(const Pose& pose) {
  const glm::quat& q = pose.rotation;
  return btTransform(btQuaternion(q.x, q.y, q.z, q.w), toBullet(pose.position));
}
inline Pose toPose(const btTransform& transform) {
  const btQuaternion q = transform.getRotation();
  return {toGlm(transform.getOrigin()), glm::quat(q.w(), q.x(), q.y(), q.z())};
}
inline Pose operator*(const Pose& a, const Pose& b) {
  return {a.position + a.rotation * b.position, a.rotation * b.rotation};
}
inline Pose inverse(const Pose& pose) {
  const glm::quat back = glm::inverse(pose.rotation);
  return {back * -pose.position, back};
}
inline bool finite(glm::vec3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

/// Solves each simulation island with the most passes any of its bodies asks for, so that a body
/// of many passes costs them only where it touches. An island of more passes than a body has by
/// default stops once its impulses settle.
class IslandSolver final : public btSequentialImpulseConstraintSolver {
 public:
  btScalar solveGroup(btCollisionObject** bodies, int bodyCount, btPersistentManifold** manifolds,
                      int manifoldCount, btTypedConstraint** constraints, int constraintCount,
                      const btContactSolverInfo& info, btIDebugDraw* debugDrawer,
                      btDispatcher* dispatcher) override;

 protected:
  /// Bullet's passes that push overlapping bodies apart, stopping at `_pushSettled`.
  void solveGroupCacheFriendlySplitImpulseIterations(
      btCollisionObject** bodies, int bodyCount, btPersistentManifold** manifolds,
      int manifoldCount, btTypedConstraint** constraints, int constraintCount,
      const btContactSolverInfo& info, btIDebugDraw* debugDrawer) override;

 private:
  /// The largest squared change of a push impulse in a pass at which the island's pushing stops.
  btScalar _pushSettled = 0.0f;
};

struct WorldState {
  WorldState(Scene& scene, PhysicsWorld& self);
  ~WorldState();
  WorldState(const WorldState&) = delete;
  WorldState& operator=(const WorldState&) = delete;

  void enlist(Collider& collider);
  void withdraw(Collider& collider);
  void enlist(RigidBody& body);
  void withdraw(RigidBody& body);
  /// The colliders at and below `top` look for their owner again at the next sync (a body came
  /// or went there).
  void unsettle(const Object& top);
  /// A body's mass, kind or solver passes changed.
  void reconfigure(RigidBody& body);

  void sync();
  void step(float seconds);
  std::size_t cast(glm::vec3 origin, glm::vec3 direction, float maxDistance, RayOptions options,
                   bool nearestOnly);

  void setGravity(glm::vec3 acceleration);
  /// Joins the colliders and bodies that were in the scene before the world.
  void enlistExisting();

  // parts of sync
  void syncBody(RigidBody& body);
  void syncCollider(Collider& collider);
  /// Finds the collider's owner again; returns whether it moved to another.
  bool rehome(Collider& collider);
  void leaveHome(Collider& collider);
  void rebuildShape(Collider& collider);
  void place(Collider& collider);
  void rebuildBodyShape(RigidBody& body);
  /// Gives the body another collision shape, re-entering the world as Bullet asks.
  void useShape(RigidBody& body, btCollisionShape* shape);
  /// The body stops using a member's shape that is about to change or go.
  void release(RigidBody& body, btCollisionShape* shape);
  void teleport(RigidBody& body);
  void addOwnObject(Collider& collider);
  void addBody(RigidBody& body);

  // parts of step
  void writeBack();
  void collectPairs();
  void deliverContacts();
  void began(const Pair& pair);
  void stayed(const Pair& pair);
  void ended(const Pair& pair);

  /// The collider a Bullet object stands for; `child` picks a compound's member.
  static Collider* colliderAt(const Entry& entry, int child);
  static std::uint64_t idOf(const Collider& collider);
  /// The velocity of the entry's body at `point` before the step; zero for static ones.
  static glm::vec3 velocityAt(const Entry& entry, glm::vec3 point);
  /// The nearest body in a world on `object` or above it.
  static RigidBody* bodyAbove(const Object& object);
  /// The solver passes the body of a Bullet object asks for; 0 for an object without a body.
  static int solverPassesOf(const btCollisionObject& object);

  Scene& scene;
  PhysicsWorld& self;
  std::unique_ptr<btDefaultCollisionConfiguration> configuration;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<IslandSolver> solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;

  std::vector<Collider*> colliders;
  std::vector<RigidBody*> bodies;
  std::uint64_t nextId = 1;

  std::vector<Pair> previous;
  std::vector<Pair> current;
  // Kept between calls so that steps and ray casts do not allocate.
  std::vector<RawHit> rawHits;
  std::vector<Collider*> found;
};

}  // namespace engine::physics_detail
