/*
 * Turns the JSON entries of four physics components into components on an object. Each reader
 * starts from a description with its default values, lets Fields overwrite what the entry gives,
 * checks the ranges, and attaches the component only if nothing failed. A reader that returns
 * false has therefore left the object as it was.
 */
#include <nlohmann/json.hpp>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/resources/template.h"
#include "engine/scene/object.h"

namespace engine {

namespace {

/// Reads the members of one component entry, logging (with the file and object) whatever is
/// wrong; a reader gives up once `ok` is false.
class Fields {
 public:
  Fields(const nlohmann::json& data, const ReadContext& context, const Object& object,
         std::string_view kind)
      : _data(data), _context(context), _object(object), _kind(kind) {}

  /// Every member is one of `known` (or "type").
  void onlyKnown(std::initializer_list<std::string_view> known) {
    // An unknown member fails the component, so a misspelt "raduis" does not quietly leave the
    // default radius in place. The loop goes on after a failure so that each unknown member is
    // logged.
    for (const auto& member : _data.items()) {
      const std::string& key = member.key();
      if (key == "type") continue;
      bool listed = false;
      for (std::string_view k : known) listed = listed || key == k;
      if (!listed) fail(fmt::format("it has no member '{}'", key));
    }
  }

  /// [x, y, z] (or one number for all three), when present.
  void vec3(const char* key, glm::vec3& value) {
    // An absent member leaves the caller's default. 2 gives (2, 2, 2) and [1, 2, 3] is taken as it
    // stands, while [1, 2] or [1, 2, "3"] fails and leaves `value` untouched.
    const auto found = _data.find(key);
    if (found == _data.end()) return;
    if (found->is_number()) {
      value = glm::vec3(found->get<float>());
      return;
    }
    if (found->is_array() && found->size() == 3 && (*found)[0].is_number() &&
        (*found)[1].is_number() && (*found)[2].is_number()) {
      value =
          glm::vec3((*found)[0].get<float>(), (*found)[1].get<float>(), (*found)[2].get<float>());
      return;
    }
    fail(fmt::format("'{}' must be [x, y, z] or one number, not {}", key, found->dump()));
  }

  // Whole numbers are accepted as well, so 1 and 1.0 read the same; an absent member keeps the
  // default.
  void number(const char* key, float& value) {
    const auto found = _data.find(key);
    if (found == _data.end()) return;
    if (found->is_number())
      value = found->get<float>();
    else
      fail(fmt::format("'{}' must be a number, not {}", key, found->dump()));
  }

  // Judged by how the number is written: 4 is accepted, but 4.0 is a floating-point value in JSON
  // and fails.
  void integer(const char* key, int& value) {
    const auto found = _data.find(key);
    if (found == _data.end()) return;
    if (found->is_number_integer())
      value = found->get<int>();
    else
      fail(fmt::format("'{}' must be a whole number, not {}", key, found->dump()));
  }

  // 0 and 1 are not taken for false and true; they fail like any other type.
  void boolean(const char* key, bool& value) {
    const auto found = _data.find(key);
    if (found == _data.end()) return;
    if (found->is_boolean())
      value = found->get<bool>();
    else
      fail(fmt::format("'{}' must be true or false, not {}", key, found->dump()));
  }

  /// Logs `problem` unless `holds`.
  void require(bool holds, std::string_view problem) {
    if (!holds) fail(problem);
  }

  bool ok() const { return _ok; }

 private:
  // `_ok` goes to false here and nothing sets it back. Reading carries on all the same, so one
  // load logs the entry's other mistakes too.
  void fail(std::string_view problem) {
    _ok = false;
    log::warn("{}: the {} of '{}' is left out: {}", _context.file, _kind, _object.name(), problem);
  }

  // These are references, so a Fields must not outlive the reader call that made it.
  const nlohmann::json& _data;
  const ReadContext& _context;
  const Object& _object;
  std::string_view _kind;
  bool _ok = true;
};

// Zero fails, and so does NaN, since every comparison with it is false.
bool positive(glm::vec3 v) {
  return v.x > 0.0f && v.y > 0.0f && v.z > 0.0f;
}

bool readBox(Object& object, const nlohmann::json& data, const ReadContext& context) {
  Fields fields(data, context, object, "BoxCollider");
  BoxColliderDesc desc;
  fields.onlyKnown({"size", "center", "trigger"});
  fields.vec3("size", desc.size);
  fields.vec3("center", desc.center);
  fields.boolean("trigger", desc.isTrigger);
  // The collider itself would merely raise such an edge to a tiny size and carry on; in a file it
  // counts as a mistake and the component is left out.
  fields.require(positive(desc.size), "every edge of 'size' must be above zero");
  if (!fields.ok()) return false;
  object.attach(std::make_unique<BoxCollider>(desc));
  return true;
}

bool readSphere(Object& object, const nlohmann::json& data, const ReadContext& context) {
  Fields fields(data, context, object, "SphereCollider");
  SphereColliderDesc desc;
  fields.onlyKnown({"radius", "center", "trigger"});
  fields.number("radius", desc.radius);
  fields.vec3("center", desc.center);
  fields.boolean("trigger", desc.isTrigger);
  // number() looks only at the type, so zero and negative radii get as far as this check.
  fields.require(desc.radius > 0.0f, "'radius' must be above zero");
  if (!fields.ok()) return false;
  object.attach(std::make_unique<SphereCollider>(desc));
  return true;
}

bool readMeshBounds(Object& object, const nlohmann::json& data, const ReadContext& context) {
  Fields fields(data, context, object, "MeshBoundsCollider");
  MeshBoundsColliderDesc desc;
  fields.onlyKnown({"min", "max", "trigger"});
  fields.vec3("min", desc.min);
  fields.vec3("max", desc.max);
  fields.boolean("trigger", desc.isTrigger);
  // The difference is tested axis by axis: (0, 0, 0) to (1, 0, 1) gives (1, 0, 1) and fails on y.
  // Swapped corners fail here too, although the collider's constructor would accept them with a
  // warning.
  fields.require(positive(desc.max - desc.min), "'max' must be above 'min' on every axis");
  if (!fields.ok()) return false;
  object.attach(std::make_unique<MeshBoundsCollider>(desc));
  return true;
}

bool readRigidBody(Object& object, const nlohmann::json& data, const ReadContext& context) {
  Fields fields(data, context, object, "RigidBody");
  RigidBodyDesc desc;
  fields.onlyKnown({"mass", "kinematic", "solverIterations"});
  fields.number("mass", desc.mass);
  fields.boolean("kinematic", desc.isKinematic);
  fields.integer("solverIterations", desc.solverIterations);
  // Applies to kinematic bodies as well, so "kinematic": true does not excuse a mass of 0.
  fields.require(desc.mass > 0.0f, "'mass' must be above zero");
  fields.require(desc.solverIterations >= 1, "'solverIterations' must be at least 1");
  if (!fields.ok()) return false;
  object.attach(std::make_unique<RigidBody>(desc));
  return true;
}

}  // namespace

// The readers are local to this source and are reached through this table alone, so it has to be
// filled before entries of these kinds are read. Each name matches the kind its reader puts in its
// warnings.
void registerPhysicsComponents() {
  component_kinds::add("BoxCollider", readBox);
  component_kinds::add("SphereCollider", readSphere);
  component_kinds::add("MeshBoundsCollider", readMeshBounds);
  component_kinds::add("RigidBody", readRigidBody);
}

}  // namespace engine
