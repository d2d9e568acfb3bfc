#pragma once
/// Object templates: JSON files (ending .object.json) describing an object tree with its
/// components. Loading one builds a prototype tree once; every instantiation copies it.
///
///   { "name": "Bullet10", "tag": "Bullet", "active": true,
///     "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
///     "components": [ { "type": "MeshFilter", "mesh": "sphere" }, ... ],
///     "children": [ { "name": "Muzzle", ... }, { "template": "Prefabs/Gizmos/gold" } ] }
///
/// "rotation" is Euler degrees (z, x, y order); "quaternion": [x, y, z, w] may stand instead.
/// A component of a kind nobody registered is left out with an error naming the file.
/// "scale" may be one number. A child with "template" is a copy of that template, with the
/// child's own members overriding the copy's name, tag, active flag and transform.
/// Scene files (ending .scene.json) hold { "objects": [ ... ] } in the same form.

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <string>

#include "engine/resources/resources.h"
#include "engine/scene/object.h"

namespace engine {

class Scene;

/// A loaded template: the prototype tree, outside any scene.
class Template : public Asset {
 public:
  /// The prototype's root; copy it with Scene::instantiate.
  const Object& root() const { return *prototype; }
  std::unique_ptr<Object> prototype;
};

/// What a component reader gets besides its JSON: where to report, and resources for kinds that
/// refer to other resources.
struct ReadContext {
  Resources& resources;
  /// The file being read, for error lines.
  const std::string& file;
};

/// Reads one component from its JSON object and attaches it to `object`; returns false when the
/// data cannot be used (it may log the details). When it returns false or throws, the object is
/// still built and the template reader logs an error naming the file, the kind and the object.
using ComponentReader =
    std::function<bool(Object& object, const nlohmann::json& data, const ReadContext& context)>;

/// The component kinds that templates can hold, by the name in "type".
namespace component_kinds {
/// Registers (or replaces) the reader of kind `name`.
void add(const std::string& name, ComponentReader reader);
/// The reader of `name`, or null.
const ComponentReader* find(const std::string& name);
}  // namespace component_kinds

/// Registers the template kind with `resources` (ending .object.json, cached).
void registerTemplates(Resources& resources);

/// The template described by `text`, the contents of the template file at `path` (without its
/// .object.json ending); null with `error` set when it is not JSON or describes no object.
std::shared_ptr<Template> readTemplate(Resources& resources, const std::string& text,
                                       const std::string& path, std::string& error);

/// Builds a detached object tree from its JSON description; errors are logged naming `file`.
std::unique_ptr<Object> readObject(const nlohmann::json& data, const ReadContext& context);

/// Loads the scene file at `path` (without its .scene.json ending) into `scene`; false with an
/// error logged when it cannot be read.
bool loadScene(Scene& scene, Resources& resources, const std::string& path);
/// Loads the scene described by `text`, the contents of the scene file `file`; false with an
/// error logged when it is not a JSON object with an "objects" array.
bool loadSceneText(Scene& scene, Resources& resources, const std::string& text,
                   const std::string& file);

}  // namespace engine
