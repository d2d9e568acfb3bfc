/*
 * Turns the JSON of render components in templates into components on an object. Each reader wraps
 * its JSON in a Fields, which checks one member at a time, then adds the component with the values
 * that passed. A bad member costs only itself, a bad list entry only that entry. A reader returns
 * false, with nothing added, just where no sensible component can be made: a mesh of unknown name,
 * or animator states that are not a list. registerRenderComponents() ties the readers to their
 * type names.
 */
#include "engine/render/render_components.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "engine/geometry/primitives.h"
#include "engine/log/log.h"
#include "engine/resources/json_values.h"
#include "engine/resources/template.h"
#include "engine/scene/object.h"

namespace engine {

namespace {

// Infinity has two uses here: an open limit in number(), and a marker handed to the json helpers
// as their fallback. JSON has no literal for infinity, so getting the marker back means the member
// could not be read.
constexpr float kUnbounded = std::numeric_limits<float>::infinity();

// Reads the members of one component's JSON, logging every member it cannot use together with the
// file, the kind and the object, and falling back to the default for it.
class Fields {
 public:
  Fields(const nlohmann::json& data, const ReadContext& context, const Object& object,
         const char* kind)
      : _data(data), _context(context), _object(object), _kind(kind) {}

  // Returns a pointer into the JSON, or null when the key is absent. A key present with the value
  // null is still found, so the typed readers below report it instead of treating it as left out.
  const nlohmann::json* find(const char* key) const {
    auto it = _data.find(key);
    return it == _data.end() ? nullptr : &*it;
  }

  template <class... A>
  void problem(fmt::format_string<A...> format, A&&... args) const {
    // The message is formatted first and passed on as an argument, so braces inside a quoted name
    // or value are not taken for placeholders.
    log::warn("{}: the {} of '{}': {}", _context.file, _kind, _object.name(),
              fmt::format(format, std::forward<A>(args)...));
  }

  // A number in low..high (or above low, when lowExclusive).
  float number(const char* key, float fallback, float low = -kUnbounded, float high = kUnbounded,
               bool lowExclusive = false) const {
    const nlohmann::json* value = find(key);
    if (!value) return fallback;
    if (!value->is_number()) {
      problem("'{}' is not a number; {} is used", key, fallback);
      return fallback;
    }
    // A number too large for a float becomes infinity, which would pass `n <= high` when there is
    // no upper limit; the isfinite() test catches it.
    const float n = value->get<float>();
    // With lowExclusive the low end itself is refused: a camera's "fov" of 0 falls back to 60. The
    // fallback is returned as it is, without a range check.
    if (std::isfinite(n) && n >= low && n <= high && !(lowExclusive && n == low)) return n;
    if (high == kUnbounded)
      problem("'{}' is {}, not {} {}; {} is used", key, n, lowExclusive ? "above" : "at least", low,
              fallback);
    else
      problem("'{}' is {}, outside {}..{}; {} is used", key, n, low, high, fallback);
    return fallback;
  }
  float positive(const char* key, float fallback) const {
    return number(key, fallback, 0.0f, kUnbounded, true);
  }

  int integer(const char* key, int fallback, int low, int high) const {
    const nlohmann::json* value = find(key);
    if (!value) return fallback;
    // This goes by how the number is written: 16 is accepted, 16.0 is not.
    if (!value->is_number_integer()) {
      problem("'{}' is not a whole number; {} is used", key, fallback);
      return fallback;
    }
    // Read wider than int so that the range test sees the real value: 3000000000 is reported as
    // outside the range instead of wrapping round. After the test the cast to int loses nothing.
    const auto n = value->get<long long>();
    if (n < low || n > high) {
      problem("'{}' is {}, outside {}..{}; {} is used", key, n, low, high, fallback);
      return fallback;
    }
    return static_cast<int>(n);
  }

  bool flag(const char* key, bool fallback) const {
    const nlohmann::json* value = find(key);
    // This test only logs; the value comes from json::boolean, given the same fallback.
    if (value && !value->is_boolean())
      problem("'{}' is not true or false; {} is used", key, fallback);
    return json::boolean(_data, key, fallback);
  }

  std::string text(const char* key, const std::string& fallback) const {
    const nlohmann::json* value = find(key);
    if (value && !value->is_string()) problem("'{}' is not text; '{}' is used", key, fallback);
    return json::text(_data, key, fallback);
  }

  glm::vec2 vec2(const char* key, glm::vec2 fallback) const {
    // The marker also comes back when the key is absent, so find() is asked before the marker is
    // tested. That keeps a member left out silent, while one that is present but unreadable is
    // logged.
    const glm::vec2 read = json::vec2(_data, key, glm::vec2(kUnbounded));
    if (!find(key)) return fallback;
    if (read == glm::vec2(kUnbounded)) {
      problem("'{}' is not [x, y]; [{}, {}] is used", key, fallback.x, fallback.y);
      return fallback;
    }
    return read;
  }

  glm::vec3 vec3(const char* key, glm::vec3 fallback) const {
    const glm::vec3 read = json::vec3(_data, key, glm::vec3(kUnbounded));
    if (!find(key)) return fallback;
    if (read == glm::vec3(kUnbounded)) {
      problem("'{}' is not [x, y, z]; [{}, {}, {}] is used", key, fallback.x, fallback.y,
              fallback.z);
      return fallback;
    }
    return read;
  }

  // Each component above 0.
  glm::vec3 positiveVec3(const char* key, glm::vec3 fallback) const {
    // One bad component replaces the whole vector: [2, 0, 1] gives the fallback, not a mix of the
    // two.
    const glm::vec3 read = vec3(key, fallback);
    if (read.x > 0.0f && read.y > 0.0f && read.z > 0.0f) return read;
    problem("'{}' has a size that is not above 0; [{}, {}, {}] is used", key, fallback.x,
            fallback.y, fallback.z);
    return fallback;
  }

  // Empty both for an absent colour and for an unreadable one; only the second is logged. The
  // message names no replacement because the caller picks it: color() uses its fallback, while a
  // light goes without an ambient colour and leaves the scene's as it was.
  std::optional<glm::vec4> optionalColor(const char* key) const {
    if (!find(key)) return std::nullopt;
    const glm::vec4 read = json::color(_data, key, glm::vec4(kUnbounded));
    if (read == glm::vec4(kUnbounded)) {
      problem("'{}' is not a colour ([r, g, b], [r, g, b, a] in 0..1 or \"#rrggbb\")", key);
      return std::nullopt;
    }
    return read;
  }
  glm::vec4 color(const char* key, glm::vec4 fallback) const {
    return optionalColor(key).value_or(fallback);
  }

  // Sets the named colours and floats of { "colors": {...}, "floats": {...} } on `material`.
  void properties(Material& material) const {
    // These are set by name after the material is made, so a "_Color" in here replaces the main
    // colour read from "color".
    if (const nlohmann::json* colors = find("colors")) {
      if (!colors->is_object()) {
        problem("'colors' is not an object of named colours");
      } else {
        for (const auto& [name, value] : colors->items()) {
          // json::color looks a colour up by key, so the bare value is wrapped in a small object
          // under a key of its own.
          const nlohmann::json one{{"c", value}};
          const glm::vec4 read = json::color(one, "c", glm::vec4(kUnbounded));
          if (read == glm::vec4(kUnbounded))
            problem("the colour '{}' is not a colour; it is left out", name);
          else
            material.setColor(name, read);
        }
      }
    }
    if (const nlohmann::json* floats = find("floats")) {
      if (!floats->is_object()) {
        problem("'floats' is not an object of named numbers");
      } else {
        for (const auto& [name, value] : floats->items()) {
          if (value.is_number())
            material.setFloat(name, value.get<float>());
          else
            problem("the float '{}' is not a number; it is left out", name);
        }
      }
    }
  }

  // A Fields over `data`, one of this component's sub-objects.
  Fields nested(const nlohmann::json& data) const { return Fields(data, _context, _object, _kind); }

 private:
  // The JSON, context and object are held by reference, so a Fields must not outlive the reader
  // call that made it.
  const nlohmann::json& _data;
  const ReadContext& _context;
  const Object& _object;
  const char* _kind;
};

// Picks the shape by its "mesh" name. Bad sizes and counts fall back one by one; only a missing or
// unknown name gives no shape, after the message at the end.
std::optional<Shape> readShape(const Fields& f) {
  using namespace primitives;
  const std::string mesh = f.text("mesh", "");
  if (mesh == "box") return BoxShape{f.positiveVec3("size", BoxShape{}.size)};
  if (mesh == "sphere") {
    // A default-made shape supplies the fallbacks, so the defaults are kept in one place, with the
    // shape itself. The cylinder, disc and capsule below do the same.
    const SphereShape d;
    return SphereShape{f.positive("diameter", d.diameter),
                       f.integer("rings", d.rings, kMinSphereRings, kMaxSphereRings),
                       f.integer("segments", d.segments, kMinSegments, kMaxSegments)};
  }
  if (mesh == "cylinder") {
    const CylinderShape d;
    return CylinderShape{f.positive("radius", d.radius), f.positive("height", d.height),
                         f.integer("segments", d.segments, kMinSegments, kMaxSegments)};
  }
  if (mesh == "disc") {
    const DiscShape d;
    return DiscShape{f.positive("radius", d.radius), f.positive("thickness", d.thickness),
                     f.integer("segments", d.segments, kMinSegments, kMaxSegments)};
  }
  if (mesh == "capsule") {
    const CapsuleShape d;
    return CapsuleShape{f.positive("radius", d.radius), f.positive("height", d.height),
                        f.integer("rings", d.rings, kMinCapsuleRings, kMaxCapsuleRings),
                        f.integer("segments", d.segments, kMinSegments, kMaxSegments)};
  }
  if (mesh == "quad" || mesh == "plane") {
    glm::vec2 size = f.vec2("size", glm::vec2(1.0f));
    // One bad side resets both: [3, 0] becomes [1, 1].
    if (!(size.x > 0.0f && size.y > 0.0f)) {
      f.problem("'size' has a side that is not above 0; [1, 1] is used");
      size = glm::vec2(1.0f);
    }
    if (mesh == "quad") return QuadShape{size};
    return PlaneShape{size};
  }
  f.problem("'mesh' is '{}', not one of box, sphere, cylinder, disc, capsule, quad, plane", mesh);
  return std::nullopt;
}

bool readMeshFilter(Object& object, const nlohmann::json& data, const ReadContext& context) {
  const Fields f(data, context, object, "MeshFilter");
  const std::optional<Shape> shape = readShape(f);
  // Without a shape no filter is added, so the object gets no mesh from this entry.
  if (!shape) return false;
  object.addComponent<MeshFilter>(primitives::get(*shape));
  return true;
}

bool readMeshRenderer(Object& object, const nlohmann::json& data, const ReadContext& context) {
  const Fields f(data, context, object, "MeshRenderer");
  auto material =
      std::make_shared<Material>(f.text("shader", "Standard"), f.color("color", glm::vec4(1.0f)));
  material->setTexture(f.text("texture", ""));
  f.properties(*material);
  // The material must be complete by now, as the move leaves `material` empty. The renderer holds
  // it as a shared one, so copies of the renderer draw with the same material until they ask for
  // their own.
  auto& renderer = object.addComponent<MeshRenderer>(std::move(material));
  renderer.setCastShadows(f.flag("castShadows", true));
  renderer.setEnabled(f.flag("enabled", true));
  return true;
}

bool readLight(Object& object, const nlohmann::json& data, const ReadContext& context) {
  const Fields f(data, context, object, "Light");
  const Light::Settings d;
  // The values are matched to Light::Settings by position, so their order must follow its members:
  // colour, intensity, ambient. The ambient colour goes in through the constructor because the
  // light hands it to the scene on entering.
  auto& light = object.addComponent<Light>(Light::Settings{f.color("color", d.color),
                                                           f.number("intensity", d.intensity, 0.0f),
                                                           f.optionalColor("ambient")});
  light.setEnabled(f.flag("enabled", true));
  return true;
}

bool readCamera(Object& object, const nlohmann::json& data, const ReadContext& context) {
  const Fields f(data, context, object, "Camera");
  Camera::Settings s;
  s.fieldOfView = f.number("fov", s.fieldOfView, 0.0f, 180.0f, true);
  s.nearClip = f.positive("near", s.nearClip);
  s.farClip = f.positive("far", s.farClip);
  // Each distance was checked alone, so the pair is compared here. This also covers a far plane
  // left out: with "near" 2000 the default of 1000 lies in front of it, and 2000000 is used.
  if (s.farClip <= s.nearClip) {
    f.problem("'far' ({}) is not beyond 'near' ({}); {} is used", s.farClip, s.nearClip,
              s.nearClip * 1000.0f);
    s.farClip = s.nearClip * 1000.0f;
  }
  s.clearColor = f.color("clearColor", s.clearColor);
  s.isMain = f.flag("main", s.isMain);
  auto& camera = object.addComponent<Camera>(s);
  camera.setEnabled(f.flag("enabled", true));
  // The camera is already added at this point, so unusable effects cost it only those effects.
  if (const nlohmann::json* effects = f.find("effects")) {
    if (!effects->is_array()) {
      f.problem("'effects' is not a list; the camera has none");
    } else {
      for (const auto& entry : *effects) {
        if (!entry.is_object() || !entry.contains("shader") || !entry["shader"].is_string()) {
          f.problem("an entry of 'effects' has no 'shader'; it is left out");
          continue;
        }
        // The nested Fields reads the entry's members but logs with the camera's file, kind and
        // object.
        const Fields e = f.nested(entry);
        ImageEffect effect{Material(e.text("shader", ""), e.color("color", glm::vec4(1.0f))),
                           e.flag("enabled", true)};
        e.properties(effect.material);
        camera.imageEffects().push_back(std::move(effect));
      }
    }
  }
  return true;
}

bool readParticleEmitter(Object& object, const nlohmann::json& data, const ReadContext& context) {
  const Fields f(data, context, object, "ParticleEmitter");
  // Upper limit for both the burst and the number of live particles a template can ask for.
  constexpr int kMostParticles = 10000;
  ParticleEmitter::Settings s;
  s.duration = f.positive("duration", s.duration);
  s.loop = f.flag("loop", s.loop);
  s.playOnAwake = f.flag("playOnAwake", s.playOnAwake);
  // A burst may be larger than "maxParticles"; emit() stops at that limit, so a burst of 200 with
  // a limit of 100 gives at most 100.
  s.burstCount = f.integer("burst", s.burstCount, 0, kMostParticles);
  s.rate = f.number("rate", s.rate, 0.0f);
  s.lifetime = f.positive("lifetime", s.lifetime);
  s.speed = f.number("speed", s.speed, 0.0f);
  s.size = f.positive("size", s.size);
  s.startColor = f.color("color", s.startColor);
  s.spread = f.number("spread", s.spread, 0.0f, 180.0f);
  // No lower limit: a negative gravity makes the particles rise.
  s.gravity = f.number("gravity", s.gravity);
  s.maxParticles = f.integer("maxParticles", s.maxParticles, 1, kMostParticles);
  // Read as an int, so seeds run from 0 to 2147483647. Zero is accepted here, and play() puts
  // another value in its place.
  s.seed = static_cast<std::uint32_t>(
      f.integer("seed", static_cast<int>(s.seed), 0, std::numeric_limits<int>::max()));
  object.addComponent<ParticleEmitter>(s);
  return true;
}

// Reads one key, or nothing when its time is unusable or it scales by 0. An unreadable position,
// rotation or scale falls back to its default and the key is kept. `state` serves only the
// messages.
std::optional<AnimationKey> readKey(const Fields& f, const std::string& state) {
  AnimationKey key;
  const nlohmann::json* at = f.find("at");
  // -1 stands for a missing or non-numeric time, so the one range test below covers those cases as
  // well as times outside 0..1.
  key.at = at && at->is_number() ? at->get<float>() : -1.0f;
  if (!(key.at >= 0.0f && key.at <= 1.0f)) {
    f.problem("a key of the state '{}' has no 'at' in 0..1; it is left out", state);
    return std::nullopt;
  }
  key.position = f.vec3("position", key.position);
  // Templates give Euler angles; the key stores a quaternion.
  key.rotation = quatFromEuler(f.vec3("rotation", glm::vec3(0.0f)));
  key.scale = f.vec3("scale", key.scale);
  if (key.scale.x == 0.0f || key.scale.y == 0.0f || key.scale.z == 0.0f) {
    f.problem("a key of the state '{}' scales by 0; it is left out", state);
    return std::nullopt;
  }
  return key;
}

bool readAnimator(Object& object, const nlohmann::json& data, const ReadContext& context) {
  const Fields f(data, context, object, "Animator");
  const nlohmann::json* states = f.find("states");
  // Leaving "states" out is allowed and gives an animator without any; only a value of the wrong
  // type stops the reader, before the component is added.
  if (states && !states->is_array()) {
    f.problem("'states' is not a list");
    return false;
  }
  auto& animator = object.addComponent<Animator>();
  if (states) {
    for (const auto& entry : *states) {
      if (!entry.is_object()) {
        f.problem("an entry of 'states' is not an object; it is left out");
        continue;
      }
      const Fields s = f.nested(entry);
      AnimationState state;
      state.name = s.text("name", "");
      // States are looked up by name when played, so one without a name is not kept.
      if (state.name.empty()) {
        f.problem("a state has no 'name'; it is left out");
        continue;
      }
      state.duration = s.positive("duration", state.duration);
      state.loop = s.flag("loop", state.loop);
      const nlohmann::json* keys = s.find("keys");
      if (!keys || !keys->is_array() || keys->empty()) {
        f.problem("the state '{}' has no list of 'keys'; it is left out", state.name);
        continue;
      }
      for (const auto& k : *keys) {
        if (!k.is_object()) {
          f.problem("a key of the state '{}' is not an object; it is left out", state.name);
          continue;
        }
        // Usable keys are kept in file order. Of keys at 0, 0.5 and 2 the first two stay and the
        // last is logged.
        if (auto key = readKey(f.nested(k), state.name)) state.keys.push_back(*key);
      }
      // The list was not empty, but each of its keys may have been refused, so this is checked
      // again before the state is added.
      if (state.keys.empty()) {
        f.problem("the state '{}' has no usable keys; it is left out", state.name);
        continue;
      }
      animator.addState(std::move(state));
    }
  }
  // Handled after the states because the name is looked up among those just added. A name that
  // matches none, such as that of a state left out above, is logged; the animator stays and plays
  // nothing.
  if (const nlohmann::json* play = f.find("play")) {
    const std::string name = play->is_string() ? play->get<std::string>() : "";
    if (!animator.findState(name))
      f.problem("'play' names no state of this animator ('{}')", name);
    else
      animator.play(name);
  }
  return true;
}

}  // namespace

// The names are the "type" values that templates use, so changing one here stops existing
// templates from finding that reader.
void registerRenderComponents() {
  component_kinds::add("MeshFilter", readMeshFilter);
  component_kinds::add("MeshRenderer", readMeshRenderer);
  component_kinds::add("Light", readLight);
  component_kinds::add("Camera", readCamera);
  component_kinds::add("ParticleEmitter", readParticleEmitter);
  component_kinds::add("Animator", readAnimator);
}

}  // namespace engine
