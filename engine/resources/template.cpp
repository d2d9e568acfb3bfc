/*
 * Builds object trees from JSON for templates and scenes, both through readObject and the
 * recursive readTree. Component entries are passed to readers looked up by their "type", so
 * readers must be registered before a file that uses them is loaded. An entry naming a template
 * loads it through Resources and starts from a clone of its prototype, which is how files refer to
 * one another. Bad parts are logged and skipped where possible, so one faulty component or child
 * does not lose the rest of the tree.
 */
#include "engine/resources/template.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>
#include <unordered_map>

#include "engine/log/log.h"
#include "engine/resources/json_values.h"
#include "engine/scene/scene.h"

namespace engine {

namespace component_kinds {
namespace {
std::unordered_map<std::string, ComponentReader>& readers() {
  // Created on first use, so add also works from the initialisers of other static objects,
  // whatever order they run in.
  static std::unordered_map<std::string, ComponentReader> all;
  return all;
}
}  // namespace

void add(const std::string& name, ComponentReader reader) {
  readers()[name] = std::move(reader);
}

const ComponentReader* find(const std::string& name) {
  auto it = readers().find(name);
  return it == readers().end() ? nullptr : &it->second;
}
}  // namespace component_kinds

namespace {

// The root is depth 0, so 33 levels are accepted, 0 to 32, and the next is refused. The count
// restarts inside each referenced template; circular references between templates are caught by
// Resources instead.
constexpr int kMaxNesting = 32;

bool isQuaternion(const nlohmann::json& value) {
  return value.is_array() && value.size() == 4 &&
         std::all_of(value.begin(), value.end(), [](const auto& n) { return n.is_number(); });
}

// Position and scale fall back to the object's present values, so a template copy keeps what its
// entry leaves out. Rotation is untouched when neither key is present, but a "rotation" that
// cannot be read becomes zero angles. A "quaternion" takes precedence, and "rotation" is not
// consulted even if the quaternion is malformed.
void readTransform(Object& object, const nlohmann::json& data, const ReadContext& context) {
  object.setLocalPosition(json::vec3(data, "position", object.localPosition()));
  if (auto q = data.find("quaternion"); q != data.end()) {
    // The file stores x, y, z, w but glm's constructor takes w first, hence index 3 leads: [0,
    // 0.7, 0, 0.7] becomes quat(0.7, 0, 0.7, 0).
    if (isQuaternion(*q))
      object.setLocalRotation(glm::quat((*q)[3].get<float>(), (*q)[0].get<float>(),
                                        (*q)[1].get<float>(), (*q)[2].get<float>()));
    else
      log::error("{}: 'quaternion' of '{}' is not four numbers [x, y, z, w]", context.file,
                 object.name());
  } else if (data.contains("rotation")) {
    object.setLocalEulerAngles(json::vec3(data, "rotation", glm::vec3(0.0f)));
  }
  object.setLocalScale(json::vec3(data, "scale", object.localScale()));
}

void readComponent(Object& object, const std::string& kind, const ComponentReader& reader,
                   const nlohmann::json& data, const ReadContext& context) {
  // Readers are game code reading data; whatever they throw stays inside this file's load.
  try {
    // A reader can report bad data by returning false or by throwing; nlohmann's type errors
    // derive from std::exception and are caught below. Either way the remaining components are
    // still read.
    if (!reader(object, data, context))
      log::error("{}: the {} of '{}' could not be read", context.file, kind, object.name());
  } catch (const std::exception& failure) {
    log::error("{}: reading the {} of '{}' failed: {}", context.file, kind, object.name(),
               failure.what());
  }
}

std::unique_ptr<Object> readTree(const nlohmann::json& data, const ReadContext& context,
                                 int depth) {
  if (!data.is_object()) {
    log::error("{}: an object entry is not a JSON object", context.file);
    return nullptr;
  }
  if (depth > kMaxNesting) {
    log::error("{}: objects nest deeper than {}", context.file, kMaxNesting);
    return nullptr;
  }
  std::unique_ptr<Object> object;
  // A "template" that is not a string is ignored and a plain object is built. One that cannot be
  // loaded drops the whole entry, including the children listed in it.
  if (auto nested = data.find("template"); nested != data.end() && nested->is_string()) {
    auto tpl = context.resources.load<Template>(nested->get<std::string>());
    if (!tpl) {
      log::error("{}: the template '{}' could not be loaded", context.file,
                 nested->get<std::string>());
      return nullptr;
    }
    // The cached prototype is shared by every user of the template, so the overrides below must go
    // to a copy.
    object = tpl->root().clone();
  } else {
    object = std::make_unique<Object>("Object");
  }
  // Using the object's own values as fallbacks lets one code path serve both new objects and
  // template copies. The name is set early so that later error lines show it.
  object->setName(json::text(data, "name", object->name()));
  object->setTag(json::text(data, "tag", object->tag()));
  object->setActive(json::boolean(data, "active", object->activeSelf()));
  object->setPersistent(json::boolean(data, "persistent", object->persistent()));
  readTransform(*object, data, context);

  if (auto components = data.find("components"); components != data.end()) {
    if (!components->is_array()) {
      log::error("{}: 'components' of '{}' is not an array", context.file, object->name());
    } else {
      for (const auto& c : *components) {
        // An entry that is not an object, or has no text in "type", is looked up as an empty kind
        // and normally ends in the error below.
        const std::string kind = c.is_object() ? json::text(c, "type", "") : "";
        const ComponentReader* reader = component_kinds::find(kind);
        if (!reader) {
          log::error("{}: '{}' has a component of unknown kind '{}'", context.file, object->name(),
                     kind);
          continue;
        }
        readComponent(*object, kind, *reader, c, context);
      }
    }
  }
  if (auto children = data.find("children"); children != data.end()) {
    if (!children->is_array()) {
      log::error("{}: 'children' of '{}' is not an array", context.file, object->name());
    } else {
      for (const auto& c : *children) {
        if (auto child = readTree(c, context, depth + 1)) object->addChild(std::move(child));
      }
    }
  }
  return object;
}

}  // namespace

std::unique_ptr<Object> readObject(const nlohmann::json& data, const ReadContext& context) {
  return readTree(data, context, 0);
}

void registerTemplates(Resources& resources) {
  resources.registerKind<Template>(
      {".object.json"},
      [](Resources& owner, const std::string& bytes, const std::string& path, std::string& error)
          -> std::shared_ptr<Asset> { return readTemplate(owner, bytes, path, error); },
      true);
}

std::shared_ptr<Template> readTemplate(Resources& resources, const std::string& text,
                                       const std::string& path, std::string& error) {
  const nlohmann::json data = nlohmann::json::parse(text, nullptr, false);
  if (data.is_discarded()) {
    error = "not valid JSON";
    return nullptr;
  }
  const std::string file = path + ".object.json";
  auto made = std::make_shared<Template>();
  // ReadContext keeps only a reference to `file`, so the string must outlive the read.
  // Template::root dereferences the prototype, which is why a null one is never returned as a
  // template.
  made->prototype = readObject(data, ReadContext{resources, file});
  if (!made->prototype) {
    error = "no object in it";
    return nullptr;
  }
  return made;
}

bool loadScene(Scene& scene, Resources& resources, const std::string& path) {
  const std::string file = path + ".scene.json";
  std::string bytes;
  std::string unreadable;
  if (!resources.readFile(file, bytes, &unreadable)) {
    if (unreadable.empty())
      log::error("the scene file '{}' is missing", file);
    else
      log::error("cannot load the scene: {}", unreadable);
    return false;
  }
  return loadSceneText(scene, resources, bytes, file);
}

bool loadSceneText(Scene& scene, Resources& resources, const std::string& text,
                   const std::string& file) {
  const nlohmann::json data = nlohmann::json::parse(text, nullptr, false);
  // The order of these tests matters: indexing a const JSON object with an absent key is
  // undefined, so contains comes first.
  if (data.is_discarded() || !data.is_object() || !data.contains("objects") ||
      !data["objects"].is_array()) {
    log::error("the scene file '{}' is not a JSON object with an 'objects' array", file);
    return false;
  }
  // Cleared only once the text has passed the checks, so a malformed file leaves the current scene
  // as it was. Entries that fail from here on are skipped, and the load still returns true.
  scene.clearNonPersistent();
  const ReadContext context{resources, file};
  for (const auto& entry : data["objects"])
    if (auto tree = readObject(entry, context)) scene.adopt(std::move(tree));
  return true;
}

}  // namespace engine
