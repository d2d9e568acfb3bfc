#pragma once
// Chunk geometry of the fracturing kit, shared by its sources and by nothing else.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/fracture/fracture.h"
#include "engine/geometry/mesh.h"

namespace engine::fracture_detail {

/// One chunk cut out of a part, in the Fracturable object's space.
struct ChunkShape {
  /// In the chunk's own space, centred on its origin.
  std::shared_ptr<const Mesh> mesh;
  /// The chunk's origin and rotation in the object's space.
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  /// Its collider's box, in the chunk's own space.
  glm::vec3 boxSize{1.0f};
  glm::vec3 boxCenter{0.0f};
  /// Local units cubed, for sharing out the mass.
  float volume = 0.0f;
  /// Which of the desc's colours it takes (before wrapping round).
  int colorSlot = 0;
};

/// A small deterministic generator for the jittered cuts.
class CutRandom {
 public:
  explicit CutRandom(std::uint32_t seed) : _state(seed ? seed : 1u) {}
  /// Uniform in −1..1.
  float symmetric();

 private:
  std::uint32_t _state;
};

/// Appends the chunks of `part` to `out`. The part's values must already be in range.
void cut(const FracturePart& part, CutRandom& random, std::vector<ChunkShape>& out);

}  // namespace engine::fracture_detail
