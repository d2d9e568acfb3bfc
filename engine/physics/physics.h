#pragma once
/// Physics: colliders, rigid bodies, contacts delivered to behaviours, and ray casts, on Bullet.
///
/// A scene gets one PhysicsWorld (PhysicsWorld::attach). It steps once per fixed physics step of
/// the scene, with exactly that step, after the behaviours' onFixedUpdate. Units are metres,
/// kilograms and seconds; rates of turn are in radians per second.
///
/// A collider belongs to the nearest RigidBody on its object or above it, and is then part of
/// that body's shape. A collider with no body above it is static: nothing pushes it, but game
/// code may move its object every frame. A trigger pushes nothing and is pushed by nothing; it
/// only reports what enters and leaves it. Colliders follow their objects: whatever moved since
/// the last look is put where it now stands before every physics step and every ray cast.

#include <glm/glm.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/handle.h"

namespace engine {

class Collider;
class Object;
class RigidBody;
class Scene;

namespace physics_detail {
struct BodyState;
struct ColliderState;
struct WorldState;
}  // namespace physics_detail

// --- what ray casts and contacts report ---

/// One collider a ray struck.
struct RayHit {
  /// Where the ray entered the collider, in world space.
  glm::vec3 point{0.0f};
  /// The collider's surface normal there, unit length, in world space.
  glm::vec3 normal{0.0f};
  /// From the ray's origin to `point`, in world units.
  float distance = 0.0f;
  Handle<Collider> collider;
  /// The collider's own object (not its body's, when it is part of one).
  Handle<Object> object;
};

/// What a ray cast looks at.
struct RayOptions {
  /// Whether trigger colliders stop the ray (and show among the hits) too.
  bool hitTriggers = true;
};

/// Most contact points one Collision carries.
inline constexpr std::size_t kMaxContactPoints = 4;

/// A touch between two solid colliders, as one of the two objects sees it. Only valid during
/// the call that receives it.
struct Collision {
  /// The object touched: the other body's object, or the other static collider's object.
  Handle<Object> other;
  /// The other side's collider at the deepest contact point.
  Handle<Collider> otherCollider;
  /// This side's collider at the deepest contact point.
  Handle<Collider> collider;
  /// Unit normal at the deepest contact point, pointing from the other object toward this one;
  /// zero when the touch has ended.
  glm::vec3 normal{0.0f};
  /// The other side's velocity minus this side's at the contact, in metres per second, taken
  /// before the physics step resolved the touch. On entering, it is the speed at which the two
  /// came together.
  glm::vec3 relativeVelocity{0.0f};
  /// Contact points in world space; none when the touch has ended.
  std::array<glm::vec3, kMaxContactPoints> points{};
  std::size_t pointCount = 0;

  /// Length of relativeVelocity, in metres per second.
  float impactSpeed() const { return glm::length(relativeVelocity); }
};

/// Receives contacts. A behaviour derives from it as well
/// (`class Shard : public Cloneable<Shard, Behaviour>, public ContactListener`) and gets the
/// calls while it is active and enabled. The calls come after the physics step, once the bodies'
/// objects stand where the step put them; a pair is "in touch" from the step in which its
/// colliders first overlap until Bullet no longer keeps a contact point between them.
class ContactListener {
 public:
  virtual ~ContactListener() = default;
  /// The first step this object touches another.
  virtual void onCollisionEnter(const Collision&) {}
  /// Every later step while they still touch.
  virtual void onCollisionStay(const Collision&) {}
  /// The first step they no longer touch, or one of them left the world.
  virtual void onCollisionExit(const Collision&) {}
  /// A trigger and another collider began to overlap; `other` is the one that is not this
  /// object's (the trigger, when this object is the one entering it).
  virtual void onTriggerEnter(Collider& other) { (void)other; }
  /// They no longer overlap, or one of them left the world.
  virtual void onTriggerExit(Collider& other) { (void)other; }
};

// --- the world ---

/// The physics of one scene: a Bullet dynamics world with gravity (0, -9.81, 0).
class PhysicsWorld : public Tracked {
 public:
  /// The world of `scene`, made on the first call. The scene owns it: it lives as long as the
  /// scene's systems, which outlast every object in the scene. Colliders and bodies already in
  /// the scene join it at once.
  static PhysicsWorld& attach(Scene& scene);
  /// The world of `scene`, or null when none was attached.
  static PhysicsWorld* of(const Scene& scene);

  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;
  ~PhysicsWorld() override;

  /// In metres per second squared.
  glm::vec3 gravity() const;
  void setGravity(glm::vec3 acceleration);

  /// The nearest collider along the ray from `origin` in `direction` (any length but zero)
  /// within `maxDistance` world units (at most 100 000), or none. A collider the ray starts
  /// inside is not hit. Colliders whose objects moved since the last look are moved first.
  std::optional<RayHit> raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                RayOptions options = {});
  /// Every collider along the ray, as raycast finds them, into `out` (cleared first), nearest
  /// first. Returns how many.
  std::size_t raycastAll(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                         std::vector<RayHit>& out, RayOptions options = {});

 private:
  explicit PhysicsWorld(Scene& scene);
  friend class Collider;
  friend class RigidBody;
  std::unique_ptr<physics_detail::WorldState> _state;
};

// --- colliders ---

/// Base of the collider kinds: a box or a sphere at `center` (in the object's space), scaled by
/// the object's world scale and placed at its world position and rotation. It is in the world
/// while it is enabled and its object active in a scene that has a PhysicsWorld.
class Collider : public Behaviour {
 public:
  ~Collider() override;

  /// Offset from the object's origin, in the object's own (scaled) space.
  glm::vec3 center() const { return _center; }
  void setCenter(glm::vec3 center);
  bool isTrigger() const { return _trigger; }
  void setTrigger(bool trigger);
  /// The body this collider is part of as of the last physics step or ray cast, or null (static,
  /// a trigger, or not in a world).
  RigidBody* attachedBody() const;

 protected:
  enum class Shape { Box, Sphere };
  /// `extents`: the box's size, or the sphere's radius in x.
  Collider(Shape shape, glm::vec3 extents, glm::vec3 center, bool trigger);
  Collider(const Collider& other);
  glm::vec3 extents() const { return _extents; }
  void setExtents(glm::vec3 extents);

 private:
  friend struct physics_detail::WorldState;
  void onEnable() override;
  void onDisable() override;
  void changed();

  Shape _shape;
  glm::vec3 _extents;
  glm::vec3 _center;
  bool _trigger;
  std::unique_ptr<physics_detail::ColliderState> _state;
};

/// How a BoxCollider starts.
struct BoxColliderDesc {
  /// Edge lengths in the object's space, each above zero.
  glm::vec3 size{1.0f};
  /// Offset of the box's middle from the object's origin, in the object's space.
  glm::vec3 center{0.0f};
  bool isTrigger = false;
};

/// A box.
class BoxCollider : public Cloneable<BoxCollider, Collider> {
 public:
  explicit BoxCollider(BoxColliderDesc desc = {});
  /// Edge lengths in the object's space.
  glm::vec3 size() const { return extents(); }
  void setSize(glm::vec3 size) { setExtents(size); }
  std::string_view kindName() const override { return "BoxCollider"; }
};

/// How a SphereCollider starts.
struct SphereColliderDesc {
  /// In the object's space, above zero; the largest of the object's world scales scales it.
  float radius = 0.5f;
  /// Offset of the sphere's middle from the object's origin, in the object's space.
  glm::vec3 center{0.0f};
  bool isTrigger = false;
};

/// A sphere.
class SphereCollider : public Cloneable<SphereCollider, Collider> {
 public:
  explicit SphereCollider(SphereColliderDesc desc = {});
  /// In the object's space.
  float radius() const { return extents().x; }
  void setRadius(float radius) { setExtents(glm::vec3(radius)); }
  std::string_view kindName() const override { return "SphereCollider"; }
};

/// How a MeshBoundsCollider starts.
struct MeshBoundsColliderDesc {
  /// Corners of the mesh's bounding box in the object's space; max above min on every axis.
  glm::vec3 min{-0.5f};
  glm::vec3 max{0.5f};
  bool isTrigger = false;
};

/// A box fitted to a mesh's local bounds.
class MeshBoundsCollider : public Cloneable<MeshBoundsCollider, Collider> {
 public:
  explicit MeshBoundsCollider(MeshBoundsColliderDesc desc = {});
  /// In the object's space.
  glm::vec3 min() const { return center() - 0.5f * extents(); }
  glm::vec3 max() const { return center() + 0.5f * extents(); }
  void setBounds(glm::vec3 min, glm::vec3 max);
  std::string_view kindName() const override { return "MeshBoundsCollider"; }
};

// --- rigid bodies ---

/// How a RigidBody starts.
struct RigidBodyDesc {
  /// In kilograms, above zero.
  float mass = 1.0f;
  /// Moved only by its object's transform (game code), never by forces or contacts; it still
  /// pushes dynamic bodies.
  bool isKinematic = false;
  /// Contact solver passes per step, at least 1. The bodies that touch one another, directly or
  /// through others, are solved together with the largest count among them; when that is more
  /// than the default, their passes stop early once the impulses settle.
  int solverIterations = 10;
};

/// How a force is applied.
enum class ForceMode {
  /// In newtons, spread over the next physics step.
  Force,
  /// In newton-seconds, at once.
  Impulse,
};

/// Moves its object by physics. Its shape is made of its object's colliders and those of its
/// children that have no body of their own; its centre of mass is their volume-weighted middle.
/// After every step a dynamic body sets its object's world position and rotation; setting them
/// from game code teleports the body (keeping its velocity).
class RigidBody : public Cloneable<RigidBody, Behaviour> {
 public:
  explicit RigidBody(RigidBodyDesc desc = {});
  RigidBody(const RigidBody& other);
  ~RigidBody() override;

  /// In kilograms.
  float mass() const { return _desc.mass; }
  void setMass(float mass);
  bool isKinematic() const { return _desc.isKinematic; }
  void setKinematic(bool kinematic);
  int solverIterations() const { return _desc.solverIterations; }
  void setSolverIterations(int iterations);

  /// Of the centre of mass, in metres per second; zero while the body is not in a world.
  glm::vec3 velocity() const;
  void setVelocity(glm::vec3 velocity);
  /// In radians per second, about the world axes.
  glm::vec3 angularVelocity() const;
  void setAngularVelocity(glm::vec3 velocity);
  /// The centre of mass in world space.
  glm::vec3 worldCenterOfMass() const;

  /// Pushes the body at its centre of mass. Kinematic bodies and bodies not in a world ignore
  /// forces.
  void addForce(glm::vec3 force, ForceMode mode = ForceMode::Force);
  /// Pushes the body at `point` (world space), so that it may also spin.
  void addForceAtPosition(glm::vec3 force, glm::vec3 point, ForceMode mode = ForceMode::Force);
  /// An impulse of up to `force` newton-seconds from an explosion at `centre`: it falls off
  /// linearly from full strength at the centre to nothing at `radius` (world units), measured to
  /// the body's centre of mass, and pushes along the line from the centre to the centre of mass.
  /// `upwardsModifier` (world units) lowers the point it pushes from, lifting bodies more.
  void addExplosionForce(float force, glm::vec3 centre, float radius, float upwardsModifier = 0.0f);

  std::string_view kindName() const override { return "RigidBody"; }

 private:
  friend struct physics_detail::WorldState;
  void onEnable() override;
  void onDisable() override;
  void changed();

  RigidBodyDesc _desc;
  std::unique_ptr<physics_detail::BodyState> _state;
};

// --- helpers ---

/// The platform's plain sphere: an object named "Sphere" under `parent` (null: top level), of
/// unit diameter, with a SphereCollider of radius 0.5. Only the collider is added here; the
/// renderer adds its mesh to the returned object.
Object& createSphere(Scene& scene, Object* parent = nullptr);

/// Registers the template kinds "BoxCollider" ({"size", "center", "trigger"}), "SphereCollider"
/// ({"radius", "center", "trigger"}), "MeshBoundsCollider" ({"min", "max", "trigger"}) and
/// "RigidBody" ({"mass", "kinematic", "solverIterations"}). Members left out take the defaults
/// of the Desc structs above; wrong ones are logged and the component is left out.
void registerPhysicsComponents();

}  // namespace engine
