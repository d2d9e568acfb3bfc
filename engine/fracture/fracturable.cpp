/*
 * Turns an object into a breakable one and runs the breaking. addFracturable() corrects the
 * description, has the parts cut and adds each chunk as a kinematic child with mesh, collider and
 * body. When a direct hit, a collision or an explosion reaches a chunk, detach() frees it once,
 * making its body dynamic and, if a lifetime is set, scheduling its removal. Callbacks are looked
 * up by name and may destroy or add objects, so chunks and owners are held through handles that
 * are checked again afterwards.
 */
#include <algorithm>
#include <cmath>

#include "engine/fracture/cutting.h"
#include "engine/fracture/fracture.h"
#include "engine/log/log.h"
#include "engine/render/material.h"
#include "engine/render/mesh_components.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace engine {
namespace {

// Lower bound for the mass of a chunk's body, however small its share.
constexpr float kLightestChunk = 0.001f;

bool finite(glm::vec3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Each check logs what it replaces, naming the object.
class Checker {
 public:
  explicit Checker(const Object& object) : _object(object) {}

  void count(int& value, int low, int high, const char* what) const {
    if (value >= low && value <= high) return;
    const int fixed = std::clamp(value, low, high);
    log::warn("the fracture of '{}': {} {} is outside {}..{}; {} is used", _object.name(), what,
              value, low, high, fixed);
    value = fixed;
  }
  void positive(float& value, float fallback, const char* what) const {
    if (std::isfinite(value) && value > 0.0f) return;
    log::warn("the fracture of '{}': {} {} is not above 0; {} is used", _object.name(), what, value,
              fallback);
    value = fallback;
  }
  // A value that is not finite becomes low, even when it is positive infinity; finite ones go to
  // the nearer bound.
  void range(float& value, float low, float high, const char* what) const {
    if (std::isfinite(value) && value >= low && value <= high) return;
    const float fixed = std::isfinite(value) ? std::clamp(value, low, high) : low;
    log::warn("the fracture of '{}': {} {} is outside {}..{}; {} is used", _object.name(), what,
              value, low, high, fixed);
    value = fixed;
  }

 private:
  const Object& _object;
};

// Works on its own copy, so the caller's description stays as given. The bounds protect the
// cutters: counts are divisors there, and the box cutter has room for 9 cut positions along an
// axis, which is 8 cells.
FractureDesc usable(FractureDesc desc, const Object& object) {
  const Checker check(object);
  if (desc.parts.empty()) {
    log::warn("the fracture of '{}' has no parts; a plain disc is used", object.name());
    desc.parts.emplace_back(DiscCut{});
  }
  for (FracturePart& part : desc.parts) {
    if (auto* disc = std::get_if<DiscCut>(&part)) {
      check.positive(disc->radius, DiscCut{}.radius, "the radius");
      check.positive(disc->thickness, DiscCut{}.thickness, "the thickness");
      check.count(disc->pieces, 3, 64, "the piece count");
      check.count(disc->rings, 1, 8, "the ring count");
      check.count(disc->layers, 1, 8, "the layer count");
    } else if (auto* box = std::get_if<BoxCut>(&part)) {
      check.positive(box->size.x, 1.0f, "the size in x");
      check.positive(box->size.y, 1.0f, "the size in y");
      check.positive(box->size.z, 1.0f, "the size in z");
      for (int axis = 0; axis < 3; ++axis) check.count(box->grid[axis], 1, 8, "a grid count");
      check.range(box->jitter, 0.0f, 0.45f, "the jitter");
    } else {
      auto& sphere = std::get<SphereCut>(part);
      check.positive(sphere.radius, SphereCut{}.radius, "the radius");
      check.count(sphere.pieces, 3, 32, "the piece count");
    }
  }
  // Chunks pick a material modulo the number of colours, so the list must not stay empty.
  if (desc.colors.empty()) desc.colors.emplace_back(1.0f);
  check.positive(desc.mass, FractureDesc{}.mass, "the mass");
  check.range(desc.impactThreshold, 0.0f, 1e6f, "the impact threshold");
  // A lifetime of 0 or less is kept as it is: detach() then sets no timer and the chunk stays.
  if (!std::isfinite(desc.chunkLifetime)) desc.chunkLifetime = FractureDesc{}.chunkLifetime;
  return desc;
}

RigidBody* bodyOf(const FractureChunk& chunk) {
  return chunk.object().getComponent<RigidBody>();
}

}  // namespace

// --- Fracturable ---

Fracturable::Fracturable(FractureDesc desc) : _desc(std::move(desc)) {}

void Fracturable::setDetachCallback(std::string objectName, std::string method) {
  _desc.onDetach = {std::move(objectName), std::move(method)};
}
void Fracturable::setFreeDetachCallback(std::string objectName, std::string method) {
  _desc.onFreeDetach = {std::move(objectName), std::move(method)};
}
void Fracturable::setEveryChunkDetachCallback(std::string objectName, std::string method) {
  _desc.onEveryChunkDetach = {std::move(objectName), std::move(method)};
}

// Walks the children each time rather than keeping a list, so a chunk that has left the object is
// no longer counted.
std::size_t Fracturable::chunkCount() const {
  std::size_t count = 0;
  for (std::size_t i = 0; i < object().childCount(); ++i)
    if (object().child(i)->getComponent<FractureChunk>()) ++count;
  return count;
}

std::size_t Fracturable::heldChunkCount() const {
  std::size_t count = 0;
  for (std::size_t i = 0; i < object().childCount(); ++i)
    if (auto* c = object().child(i)->getComponent<FractureChunk>(); c && !c->detached()) ++count;
  return count;
}

FractureChunk* Fracturable::chunk(std::size_t index) const {
  for (std::size_t i = 0; i < object().childCount(); ++i) {
    auto* c = object().child(i)->getComponent<FractureChunk>();
    // The index drops only at chunks, so other children are passed over: with a chunk, a lamp and
    // a chunk, index 1 gives the third child.
    if (c && index-- == 0) return c;
  }
  return nullptr;
}

// Frees the held chunks within radius and pushes them; chunks already free are pushed too if
// includeFree is set. Of the three callbacks, this fires just onEveryChunkDetach, by way of
// detach().
void Fracturable::explode(glm::vec3 point, float force, float radius, bool includeFree) {
  if (!finite(point) || !std::isfinite(force) || !(radius > 0.0f) || !std::isfinite(radius)) {
    log::warn("'{}' cannot explode at ({}, {}, {}) with force {} and radius {}", object().name(),
              point.x, point.y, point.z, force, radius);
    return;
  }
  // Callbacks may add children to this object (a shattered copy put in a chunk's place), so the
  // chunks are gathered before any of them detaches.
  std::vector<Handle<FractureChunk>> reached;
  for (std::size_t i = 0; i < object().childCount(); ++i) {
    Object& child = *object().child(i);
    auto* c = child.getComponent<FractureChunk>();
    if (!c || (c->detached() && !includeFree)) continue;
    if (glm::length(child.position() - point) < radius) reached.emplace_back(c);
  }
  for (const Handle<FractureChunk>& c : reached) {
    // A callback run for an earlier chunk may have destroyed this one.
    if (!c) continue;
    // Detaching comes first, because a kinematic body does not respond to forces.
    detach(*c);
    push(*c, point, force, radius);
  }
}

void Fracturable::detach(FractureChunk& chunk) {
  if (chunk._detached) return;
  // Set before the callback, so that a detach started from inside it returns at once.
  chunk._detached = true;
  if (RigidBody* body = bodyOf(chunk)) body->setKinematic(false);
  if (Scene* scene = chunk.object().scene(); scene && _desc.chunkLifetime > 0.0f)
    scene->destroy(chunk.object(), _desc.chunkLifetime);
  call(_desc.onEveryChunkDetach, {&chunk, nullptr, chunk.object().position(), 0.0f});
}

void Fracturable::push(FractureChunk& chunk, glm::vec3 point, float force, float radius) const {
  RigidBody* body = bodyOf(chunk);
  if (!body) return;
  glm::vec3 away = body->worldCenterOfMass() - point;
  const float distance = glm::length(away);
  // A chunk right at the centre has no direction to go, so it is sent up. The force then falls off
  // in a straight line: 10 with a radius of 2 is 7.5 at a distance of 0.5.
  away = distance > 1e-4f ? away / distance : glm::vec3(0.0f, 1.0f, 0.0f);
  body->addForce(away * (force * (1.0f - distance / radius)));
}

// The target is found by name at each call, so it can appear or be replaced after the callback is
// set. A missing target or method is logged and the breaking goes on.
void Fracturable::call(const FractureCallback& callback, const ChunkDetachInfo& info) const {
  if (callback.empty() || !hasObject()) return;
  Scene* scene = object().scene();
  if (!scene) return;
  Object* target = scene->find(callback.object);
  if (!target) {
    log::warn("'{}' calls {} of '{}', but no active object has that name", object().name(),
              callback.method, callback.object);
    return;
  }
  if (!target->sendMessage(callback.method, info))
    log::warn("'{}' calls {} of '{}', which has no such method", object().name(), callback.method,
              callback.object);
}

// --- FractureChunk ---

Fracturable* FractureChunk::owner() const {
  Object* parent = object().parent();
  return parent ? parent->getComponent<Fracturable>() : nullptr;
}

void FractureChunk::applyImpact(glm::vec3 point, glm::vec3 direction, float force, float radius,
                                bool includeFree) {
  Fracturable* from = owner();
  if (!from) {
    log::warn("the chunk '{}' has no Fracturable above it; the impact is ignored", object().name());
    return;
  }
  if (!finite(point) || !finite(direction) || glm::length(direction) == 0.0f ||
      !std::isfinite(force)) {
    log::warn("the chunk '{}' cannot be struck at ({}, {}, {}) toward ({}, {}, {}) with force {}",
              object().name(), point.x, point.y, point.z, direction.x, direction.y, direction.z,
              force);
    return;
  }
  // detach() and explode() run callbacks that may destroy this chunk or its owner, so these
  // handles are asked before either is used again.
  const Handle<FractureChunk> self(this);
  const Handle<Fracturable> owning(from);
  // Must be read before detach() sets the flag; it decides between onDetach and onFreeDetach.
  const bool wasHeld = !_detached;
  from->detach(*this);
  if (self && owning) {
    if (RigidBody* body = bodyOf(*this))
      body->addForceAtPosition(glm::normalize(direction) * force, point);
    // The struck chunk is free by now, so the explosion pushes it again only when includeFree is
    // set.
    if (radius > 0.0f) owning->explode(point, force, radius, includeFree);
  }
  if (self && owning)
    owning->call(wasHeld ? owning->_desc.onDetach : owning->_desc.onFreeDetach,
                 {self, nullptr, point, 0.0f});
}

void FractureChunk::onCollisionEnter(const Collision& collision) {
  Fracturable* from = owner();
  if (!from) return;
  if (Object* other = collision.other.get()) {
    auto* sibling = other->getComponent<FractureChunk>();
    // The collider boxes are larger than the chunks, so neighbours overlap; contact within one
    // object must not count as a hit.
    if (sibling && sibling->owner() == from) return;
  }
  const float speed = collision.impactSpeed();
  if (speed < from->impactThreshold()) return;
  const glm::vec3 point = collision.pointCount ? collision.points[0] : object().position();
  const Handle<FractureChunk> self(this);
  const Handle<Fracturable> owning(from);
  const bool wasHeld = !_detached;
  if (wasHeld) {
    from->detach(*this);
    // The chunk was held fast during the step that met it; it leaves with the momentum the other
    // body would have shared with it.
    const Collider* otherCollider = collision.otherCollider.get();
    const RigidBody* striker = otherCollider ? otherCollider->attachedBody() : nullptr;
    RigidBody* body = self ? bodyOf(*this) : nullptr;
    // Works as if the two bodies stuck together: a relative velocity of 4 with a striker of mass 3
    // and a chunk of mass 1 gives 4 * 3 / 4 = 3. A kinematic striker passes on no velocity here.
    if (body && striker && !striker->isKinematic())
      body->setVelocity(collision.relativeVelocity *
                        (striker->mass() / (striker->mass() + body->mass())));
  }
  if (self && owning)
    owning->call(wasHeld ? owning->_desc.onDetach : owning->_desc.onFreeDetach,
                 {self, collision.other, point, speed});
}

// --- building ---

Fracturable& addFracturable(Object& object, const FractureDesc& wanted) {
  FractureDesc desc = usable(wanted, object);
  std::vector<fracture_detail::ChunkShape> shapes;
  // Starts from the seed on each call and serves the parts in turn, so equal descriptions are cut
  // alike, while changing the counts of an earlier part can shift the cuts of later ones.
  fracture_detail::CutRandom random(desc.seed);
  for (const FracturePart& part : desc.parts) fracture_detail::cut(part, random, shapes);

  float total = 0.0f;
  for (const auto& shape : shapes) total += shape.volume;
  std::vector<std::shared_ptr<Material>> materials;
  materials.reserve(desc.colors.size());
  for (const glm::vec4& color : desc.colors)
    materials.push_back(std::make_shared<Material>(desc.shader, color));
  // The tag and the mass are read out here because desc is moved from just below.
  const std::string tag = desc.chunkTag.empty() ? object.tag() : desc.chunkTag;
  const float mass = desc.mass;

  Fracturable& made = object.addComponent<Fracturable>(std::move(desc));
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const auto& shape = shapes[i];
    auto chunk = std::make_unique<Object>("chunk_" + std::to_string(i));
    chunk->setTag(tag);
    chunk->setLocalPosition(shape.position);
    chunk->setLocalRotation(shape.rotation);
    chunk->addComponent<MeshFilter>(shape.mesh);
    chunk->addComponent<MeshRenderer>(
        materials[static_cast<std::size_t>(shape.colorSlot) % materials.size()]);
    chunk->addComponent<BoxCollider>(
        BoxColliderDesc{.size = shape.boxSize, .center = shape.boxCenter});
    // Volumes matter only as shares: 1 out of a total of 4, with a mass of 8, gives 2. The lower
    // bound on light chunks can lift the sum above the wanted mass.
    const float share = total > 0.0f ? shape.volume / total : 1.0f;
    chunk->addComponent<RigidBody>(
        RigidBodyDesc{.mass = std::max(kLightestChunk, mass * share), .isKinematic = true});
    chunk->addComponent<FractureChunk>();
    object.addChild(std::move(chunk));
  }
  return made;
}

// Passes over hits that are not chunks, so something in front of a chunk does not hide it. Hits
// are taken in the order raycastAll() gives them. The hit list is shared between calls, so two
// calls must not overlap.
std::optional<ChunkHit> firstChunkAlongRay(Scene& scene, glm::vec3 origin, glm::vec3 direction,
                                           float maxDistance) {
  PhysicsWorld* world = PhysicsWorld::of(scene);
  if (!world) return std::nullopt;
  if (!finite(origin) || !finite(direction) || glm::length(direction) == 0.0f ||
      !(maxDistance >= 0.0f)) {
    log::warn("no chunk can be looked for from ({}, {}, {}) toward ({}, {}, {}) over {}", origin.x,
              origin.y, origin.z, direction.x, direction.y, direction.z, maxDistance);
    return std::nullopt;
  }
  const glm::vec3 along = glm::normalize(direction);
  // Kept between calls so that looking does not allocate once it has grown.
  static std::vector<RayHit> hits;
  // Starting a little further back lets an origin that touches a surface still meet it. The reach
  // grows by the same amount, which is taken off the reported distance again, down to 0 at the
  // least.
  world->raycastAll(origin - along * kRayStartTolerance, along, maxDistance + kRayStartTolerance,
                    hits);
  for (const RayHit& hit : hits) {
    Object* struck = hit.object.get();
    if (auto* chunk = struck ? struck->getComponent<FractureChunk>() : nullptr)
      return ChunkHit{chunk, hit.point, std::max(0.0f, hit.distance - kRayStartTolerance)};
  }
  return std::nullopt;
}

}  // namespace engine
