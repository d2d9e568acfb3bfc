/*
 * Turns the JSON of a "Fracturable" template entry into a FractureDesc and hands it to
 * addFracturable, which builds the chunks. The registered reader wraps the entry in a Fields
 * object, whose methods each look up one member and write to the target only if its type fits, so
 * defaults already in the target survive bad or absent members. Shapes are read first, since an
 * unusable one rejects the entire kit, while other bad members only cost a warning. Nothing is
 * attached to the object until all members are read.
 */
#include <nlohmann/json.hpp>

#include <span>
#include <string>
#include <string_view>

#include "engine/fracture/fracture.h"
#include "engine/log/log.h"
#include "engine/resources/json_values.h"
#include "engine/resources/template.h"
#include "engine/scene/object.h"

namespace engine {
namespace {

// Reads one entry's members, logging (with the file and object) whatever cannot be used; such a
// member keeps its default.
class Fields {
 public:
  // Holds references only, so the JSON value, the context and the object must outlive this reader.
  // The reader of a part points at its entry inside the parent's JSON, which stays in place while
  // the loop runs.
  Fields(const nlohmann::json& data, const ReadContext& context, const Object& object)
      : _data(data), _context(context), _object(object) {}

  // Warns about misspelt or foreign members without rejecting the entry. "type" is accepted in
  // addition to both lists.
  void onlyKnown(std::span<const std::string_view> known,
                 std::span<const std::string_view> alsoKnown = {}) const {
    for (const auto& member : _data.items()) {
      bool listed = member.key() == "type";
      for (std::string_view k : known) listed = listed || member.key() == k;
      for (std::string_view k : alsoKnown) listed = listed || member.key() == k;
      if (!listed) problem("it has no member '" + member.key() + "'; it is ignored");
    }
  }
  // Whole numbers pass too, so "mass": 2 gives 2.0f.
  void number(const char* key, float& value) const {
    if (const auto* found = find(key)) {
      if (found->is_number())
        value = found->get<float>();
      else
        problem(std::string("'") + key + "' is not a number; the default is used");
    }
  }
  // A number written with a decimal point, such as 8.0, is stored by the JSON library as floating
  // point and so is refused here. Ranges are not checked at this stage.
  void integer(const char* key, int& value) const {
    if (const auto* found = find(key)) {
      if (found->is_number_integer())
        value = found->get<int>();
      else
        problem(std::string("'") + key + "' is not a whole number; the default is used");
    }
  }
  void text(const char* key, std::string& value) const {
    if (const auto* found = find(key)) {
      if (found->is_string())
        value = found->get<std::string>();
      else
        problem(std::string("'") + key + "' is not a text; the default is used");
    }
  }
  // The shape of the array is checked before json::vec3 converts it, so a list with two entries or
  // a text among them is reported and leaves the value untouched.
  void vec3(const char* key, glm::vec3& value) const {
    if (const auto* found = find(key)) {
      if (isNumbers(*found, 3))
        value = json::vec3(_data, key, value);
      else
        problem(std::string("'") + key + "' is not [x, y, z]; the default is used");
    }
  }
  void grid(const char* key, glm::ivec3& value) const {
    if (const auto* found = find(key)) {
      if (found->is_array() && found->size() == 3 && (*found)[0].is_number_integer() &&
          (*found)[1].is_number_integer() && (*found)[2].is_number_integer())
        value = {(*found)[0].get<int>(), (*found)[1].get<int>(), (*found)[2].get<int>()};
      else
        problem(std::string("'") + key + "' is not three whole numbers; the default is used");
    }
  }
  void axis(const char* key, FractureAxis& value) const {
    std::string name;
    text(key, name);
    // The name is still empty when the member is absent or not a text; text() has already logged
    // the second case, so nothing more is said.
    if (name.empty()) return;
    if (name == "x")
      value = FractureAxis::X;
    else if (name == "y")
      value = FractureAxis::Y;
    else if (name == "z")
      value = FractureAxis::Z;
    else
      problem("'" + std::string(key) + "' is '" + name + "', not x, y or z; the default is used");
  }
  // Reads "color" first and "colors" second, so a usable list replaces the single colour when both
  // are given. The list is taken whole or not at all: one bad entry leaves the value as it stood.
  void colors(std::vector<glm::vec4>& value) const {
    // Passed as the fallback to json::color and compared with the result to detect failure. Its
    // components lie outside the 0..1 range of real colours, so it cannot be mistaken for one.
    const glm::vec4 unset(-1.0f);
    if (find("color")) {
      const glm::vec4 c = json::color(_data, "color", unset);
      if (c == unset)
        problem("'color' is not a colour; the default is used");
      else
        value = {c};
    }
    if (const auto* many = find("colors")) {
      if (!many->is_array() || many->empty()) {
        problem("'colors' is not a list of colours; the default is used");
        return;
      }
      std::vector<glm::vec4> read;
      for (const auto& entry : *many) {
        // json::color looks a colour up by key, so each bare list entry is wrapped in a small
        // object under "c" to go through the same parsing as "color".
        const nlohmann::json holder = {{"c", entry}};
        const glm::vec4 c = json::color(holder, "c", unset);
        if (c == unset) {
          problem("'colors' holds " + entry.dump() +
                  ", which is not a colour; the default is used");
          return;
        }
        read.push_back(c);
      }
      value = std::move(read);
    }
  }
  // Both names must be texts. Otherwise the callback stays as it was, which for a fresh
  // FractureDesc is empty and means no call.
  void callback(const char* key, FractureCallback& value) const {
    const auto* found = find(key);
    if (!found) return;
    if (found->is_object() && found->contains("object") && found->contains("method") &&
        (*found)["object"].is_string() && (*found)["method"].is_string())
      value = {(*found)["object"].get<std::string>(), (*found)["method"].get<std::string>()};
    else
      problem(std::string("'") + key +
              "' is not {\"object\": ..., \"method\": ...}; there is no such call");
  }

  // Returns a pointer into the JSON, or null when the member is absent. A member explicitly set to
  // JSON null is still found, so the typed readers report it as having the wrong type.
  const nlohmann::json* find(const char* key) const {
    auto it = _data.find(key);
    return it == _data.end() ? nullptr : &*it;
  }
  void problem(const std::string& what) const {
    log::warn("{}: the Fracturable of '{}': {}", _context.file, _object.name(), what);
  }

 private:
  static bool isNumbers(const nlohmann::json& value, std::size_t count) {
    if (!value.is_array() || value.size() != count) return false;
    for (const auto& n : value)
      if (!n.is_number()) return false;
    return true;
  }

  const nlohmann::json& _data;
  const ReadContext& _context;
  const Object& _object;
};

/// One shape from `data`; false (logged) when its "shape" is not one the kit cuts.
bool readPart(const Fields& fields, FracturePart& part) {
  // An entry without "shape" is a disc, and so is one whose "shape" is not a text, after a
  // warning.
  std::string shape = "disc";
  fields.text("shape", shape);
  if (shape == "disc") {
    // Each branch fills a fresh struct, so members left out keep that shape's own defaults, and
    // the part is assigned only once complete.
    DiscCut disc;
    fields.number("radius", disc.radius);
    fields.number("thickness", disc.thickness);
    fields.integer("pieces", disc.pieces);
    fields.integer("rings", disc.rings);
    fields.integer("layers", disc.layers);
    fields.axis("axis", disc.axis);
    fields.vec3("center", disc.center);
    part = disc;
    return true;
  }
  if (shape == "box") {
    BoxCut box;
    fields.vec3("size", box.size);
    fields.grid("grid", box.grid);
    fields.number("jitter", box.jitter);
    fields.vec3("center", box.center);
    part = box;
    return true;
  }
  if (shape == "sphere") {
    SphereCut sphere;
    fields.number("radius", sphere.radius);
    fields.integer("pieces", sphere.pieces);
    fields.axis("axis", sphere.axis);
    fields.vec3("center", sphere.center);
    part = sphere;
    return true;
  }
  fields.problem("'shape' is '" + shape + "', not disc, box or sphere; the kit is left out");
  return false;
}

// One list serves all three shapes, so a "grid" on a disc passes without a warning and is simply
// not read.
constexpr std::string_view kShapeMembers[] = {"shape", "radius", "thickness", "pieces",
                                              "rings", "layers", "axis",      "center",
                                              "size",  "grid",   "jitter"};
/// Members of the whole kit besides those of its shape.
constexpr std::string_view kKitMembers[] = {
    "parts",           "color",    "colors", "shader",   "tag",          "mass",
    "impactThreshold", "lifetime", "seed",   "onDetach", "onFreeDetach", "onEveryChunkDetach"};

// Returns false, with the reason logged and the object untouched, when a shape cannot be used;
// returns true once the kit has been added.
bool readFracturable(Object& object, const nlohmann::json& data, const ReadContext& context) {
  const Fields fields(data, context, object);
  FractureDesc desc;
  // A new FractureDesc already holds one default disc, which would otherwise be cut in addition to
  // the shapes read below.
  desc.parts.clear();
  if (const auto* parts = fields.find("parts")) {
    if (!parts->is_array() || parts->empty()) {
      fields.problem("'parts' is not a list of shapes; the kit is left out");
      return false;
    }
    for (const auto& entry : *parts) {
      if (!entry.is_object()) {
        fields.problem("'parts' holds " + entry.dump() +
                       ", which is not a shape; the kit is left out");
        return false;
      }
      const Fields partFields(entry, context, object);
      // Kit members are not in this list, so a "mass" inside a part is reported: mass, colours and
      // callbacks belong to the whole kit.
      partFields.onlyKnown(kShapeMembers);
      FracturePart part;
      // One unusable part drops the whole kit, including the parts read before it.
      if (!readPart(partFields, part)) return false;
      desc.parts.push_back(part);
    }
  } else {
    FracturePart part;
    if (!readPart(fields, part)) return false;
    desc.parts.push_back(part);
  }
  fields.onlyKnown(kShapeMembers, kKitMembers);
  fields.colors(desc.colors);
  fields.text("shader", desc.shader);
  fields.text("tag", desc.chunkTag);
  fields.number("mass", desc.mass);
  fields.number("impactThreshold", desc.impactThreshold);
  fields.number("lifetime", desc.chunkLifetime);
  // integer() writes an int, so the seed passes through one and back. The default 1 survives when
  // the member is absent, and -1 becomes 4294967295.
  int seed = static_cast<int>(desc.seed);
  fields.integer("seed", seed);
  desc.seed = static_cast<std::uint32_t>(seed);
  fields.callback("onDetach", desc.onDetach);
  fields.callback("onFreeDetach", desc.onFreeDetach);
  fields.callback("onEveryChunkDetach", desc.onEveryChunkDetach);
  addFracturable(object, desc);
  return true;
}

}  // namespace

void registerFractureComponents() {
  // Must run before a template with this kind is loaded, as it ties the kind's name to the reader
  // above.
  component_kinds::add("Fracturable", readFracturable);
}

}  // namespace engine
