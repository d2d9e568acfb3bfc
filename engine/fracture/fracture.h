#pragma once
/// The fracturing kit: pre-fractured objects whose chunks are held in place until something
/// breaks them off, then fly as rigid bodies under gravity.
///
/// A Fracturable object's chunks are its children, generated from a FractureDesc when the object
/// is made (addFracturable, or the "Fracturable" template kind when a template loads). Each chunk
/// has its own mesh (MeshFilter, MeshRenderer), a box collider, a RigidBody that stays kinematic
/// while the chunk is held, and a FractureChunk behaviour. A held chunk detaches
///   - when a body meets it at an impact speed of at least the object's impactThreshold;
///   - when applyImpact strikes it;
///   - when an explosion reaches it (explode, or applyImpact with a radius);
/// it then moves under gravity until it is removed, chunkLifetime seconds later or with its
/// object. Chunks of one object do not break each other off.
///
/// Callbacks name a method of a scene object, found by name when they fire and called through
/// Object::sendMessage with a ChunkDetachInfo:
///   - onDetach: once for each blow (a collision or an impact) that breaks a held chunk off;
///   - onFreeDetach: once for each such blow at a chunk that was already free;
///   - onEveryChunkDetach: once for every chunk that detaches, however it does.
///
/// Template form (members left out take the defaults below):
///   { "type": "Fracturable", "shape": "disc", "radius": 0.5, "thickness": 0.1, "pieces": 8,
///     "rings": 1, "layers": 1, "axis": "y", "center": [0, 0, 0],
///     "color": "#e84a5f", "colors": [...], "shader": "Standard", "tag": "Target",
///     "mass": 1, "impactThreshold": 2, "lifetime": 3, "seed": 1,
///     "onDetach": { "object": "GameManager", "method": "ChunkDetach" },
///     "onFreeDetach": {...}, "onEveryChunkDetach": {...} }
///   "shape": "box" takes "size": [x, y, z], "grid": [nx, ny, nz], "jitter": 0.2 instead;
///   "shape": "sphere" takes "radius", "pieces" and "axis".
///   "parts": [ { "shape": ..., ... }, ... ] stands for several shapes in one object.

#include <glm/glm.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"

namespace engine {

class FractureChunk;
class Object;
class Scene;

/// The local axis a round shape stands along.
enum class FractureAxis { X, Y, Z };

/// A disc or cylinder cut like a cake: `pieces` wedges around its axis, `rings` bands from the
/// middle out (with two or more, the middle band stays one round piece) and `layers` slices
/// along the axis.
struct DiscCut {
  /// Local units.
  float radius = 0.5f;
  /// Along the axis, local units.
  float thickness = 0.1f;
  /// Wedges around the axis, 3..64.
  int pieces = 8;
  /// Bands from the middle out, 1..8.
  int rings = 1;
  /// Slices along the axis, 1..8.
  int layers = 1;
  FractureAxis axis = FractureAxis::Y;
  /// The shape's middle in the object's space.
  glm::vec3 center{0.0f};
};

/// A box cut on a grid whose inner cut planes are shifted at random by up to `jitter` of a cell.
struct BoxCut {
  /// Edge lengths, local units.
  glm::vec3 size{1.0f};
  /// Cells along x, y, z, each 1..8.
  glm::ivec3 grid{2, 2, 2};
  /// 0..0.45 of a cell.
  float jitter = 0.0f;
  glm::vec3 center{0.0f};
};

/// A ball cut into `pieces` segments around its axis, each in an upper and a lower half.
struct SphereCut {
  float radius = 0.5f;
  /// Segments around the axis, 3..32.
  int pieces = 6;
  FractureAxis axis = FractureAxis::Y;
  glm::vec3 center{0.0f};
};

using FracturePart = std::variant<DiscCut, BoxCut, SphereCut>;

/// A method of a named scene object, called by name; empty names: no call.
struct FractureCallback {
  std::string object;
  std::string method;
  bool empty() const { return object.empty() || method.empty(); }
};

/// How a pre-fractured object is made.
struct FractureDesc {
  /// The shapes that make the object, cut into chunks.
  std::vector<FracturePart> parts{DiscCut{}};
  /// Chunk colours (RGBA 0..1), taken in turn: by band for discs (middle first), in a checker for
  /// boxes, by segment for balls.
  std::vector<glm::vec4> colors{glm::vec4(1.0f)};
  /// The chunks' material shader.
  std::string shader = "Standard";
  /// The chunks' tag; empty: the tag of the object.
  std::string chunkTag;
  /// Of all chunks together, kilograms; shared out by volume.
  float mass = 1.0f;
  /// Slowest impact that breaks a held chunk off, metres per second.
  float impactThreshold = 2.0f;
  /// Seconds a detached chunk stays before it is removed; 0 or less: until its object goes.
  float chunkLifetime = 3.0f;
  /// Seed of the jittered cuts, so a template always breaks the same way.
  std::uint32_t seed = 1;
  FractureCallback onDetach;
  FractureCallback onFreeDetach;
  FractureCallback onEveryChunkDetach;
};

/// What a callback receives (as the std::any argument of the message).
struct ChunkDetachInfo {
  /// The chunk struck, or the chunk that detached (onEveryChunkDetach).
  Handle<FractureChunk> chunk;
  /// What struck it; null for an impact or an explosion.
  Handle<Object> other;
  /// Where, in world space.
  glm::vec3 point{0.0f};
  /// Of a collision, metres per second; 0 for an impact or an explosion.
  float impactSpeed = 0.0f;
};

/// The pre-fractured object: settings and callbacks of the chunks below it.
class Fracturable : public Cloneable<Fracturable> {
 public:
  explicit Fracturable(FractureDesc desc = {});

  const FractureDesc& desc() const { return _desc; }
  /// Slowest impact that breaks a held chunk off, metres per second.
  float impactThreshold() const { return _desc.impactThreshold; }
  void setImpactThreshold(float speed) { _desc.impactThreshold = speed; }
  /// Seconds a detached chunk stays; 0 or less: until its object goes.
  float chunkLifetime() const { return _desc.chunkLifetime; }
  void setChunkLifetime(float seconds) { _desc.chunkLifetime = seconds; }

  /// Calls `method` of the scene object named `objectName` for every blow that breaks a held
  /// chunk off.
  void setDetachCallback(std::string objectName, std::string method);
  void setFreeDetachCallback(std::string objectName, std::string method);
  void setEveryChunkDetachCallback(std::string objectName, std::string method);

  /// Chunks below this object, held or not.
  std::size_t chunkCount() const;
  /// Chunks still held in place.
  std::size_t heldChunkCount() const;
  /// The chunk at `index` among this object's children that are chunks, or null.
  FractureChunk* chunk(std::size_t index) const;

  /// Breaks off every held chunk whose middle lies within `radius` world units of `point` and
  /// pushes it away from there with up to `force` newtons over one physics step, falling off
  /// linearly to nothing at `radius`; free chunks are pushed too when `includeFree`.
  void explode(glm::vec3 point, float force, float radius, bool includeFree = false);

  std::string_view kindName() const override { return "Fracturable"; }

 private:
  friend class FractureChunk;
  void detach(FractureChunk& chunk);
  void call(const FractureCallback& callback, const ChunkDetachInfo& info) const;
  void push(FractureChunk& chunk, glm::vec3 point, float force, float radius) const;

  FractureDesc _desc;
};

/// One chunk of a Fracturable (on each chunk object).
class FractureChunk : public Cloneable<FractureChunk, Behaviour>, public ContactListener {
 public:
  /// Whether it has broken off.
  bool detached() const { return _detached; }
  /// The Fracturable it belongs to (on its parent), or null.
  Fracturable* owner() const;

  /// Strikes this chunk at `point` (world space): breaks it off if it is held and pushes it along
  /// `direction` with `force` newtons over one physics step; with a `radius` (world units), an
  /// explosion of the same force at `point` follows (see Fracturable::explode).
  void applyImpact(glm::vec3 point, glm::vec3 direction, float force, float radius = 0.0f,
                   bool includeFree = false);

  std::string_view kindName() const override { return "FractureChunk"; }

 protected:
  void onCollisionEnter(const Collision& collision) override;

 private:
  friend class Fracturable;
  bool _detached = false;
};

/// Where a ray meets a chunk.
struct ChunkHit {
  Handle<FractureChunk> chunk;
  /// World space.
  glm::vec3 point{0.0f};
  /// From the ray's origin, world units.
  float distance = 0.0f;
};

/// The first chunk of any Fracturable along the ray from `origin` in `direction` within
/// `maxDistance` world units, or none. A chunk the ray starts on (or just inside, within
/// kRayStartTolerance) counts; colliders that are not chunks are looked through.
std::optional<ChunkHit> firstChunkAlongRay(Scene& scene, glm::vec3 origin, glm::vec3 direction,
                                           float maxDistance = 1000.0f);
/// World units.
inline constexpr float kRayStartTolerance = 0.05f;

/// Attaches a Fracturable made from `desc` to `object` and generates its chunks below it. Bad
/// values in `desc` are logged and replaced by the defaults.
Fracturable& addFracturable(Object& object, const FractureDesc& desc);

/// Registers the template kind "Fracturable" (form above).
void registerFractureComponents();

}  // namespace engine
