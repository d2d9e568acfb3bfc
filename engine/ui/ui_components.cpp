/*
 * Builds UI components from the JSON of templates. Each reader wraps its data in a Fields, which
 * warns about unknown members and replaces unusable values by defaults or clamped ones, so a bad
 * value costs a log line and not the component. The reader fills an options struct or a new
 * component, then attaches it to the object. Most kinds go through attachOnce, which turns down a
 * second one of the same type; the returned bool tells the caller whether the component was
 * attached.
 */
#include "engine/ui/ui_components.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "engine/log/log.h"
#include "engine/resources/json_values.h"
#include "engine/resources/template.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/sprite.h"

namespace engine::ui {

namespace {

// Passed to the JSON helpers as their fallback, so that a value they could not read can be told
// from any real number.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::string lowered(std::string_view s) {
  std::string out(s);
  // The parameter is unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold for bytes outside ASCII.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

/// The members of one component's JSON, read with a warning for every one that is unusable.
class Fields {
 public:
  // Only references are kept, so a Fields must not outlive the data, context or object it was
  // given; the readers use it as a local. The known list must name every member a reader asks for,
  // or a member that is used would be reported as ignored.
  Fields(const nlohmann::json& data, const ReadContext& context, const Object& object,
         const char* kind, std::initializer_list<const char*> known)
      : _data(data), _context(context), _object(object), _kind(kind) {
    for (const auto& member : data.items()) {
      const std::string& key = member.key();
      if (key == "type") continue;
      if (std::none_of(known.begin(), known.end(), [&](const char* k) { return key == k; }))
        warn("has an unknown member '{}'; it is ignored", key);
    }
  }

  bool has(const char* key) const { return _data.contains(key); }

  template <class... A>
  void warn(fmt::format_string<A...> format, A&&... args) const {
    log::warn("{}: the {} of '{}' {}", _context.file, _kind, _object.name(),
              fmt::format(format, std::forward<A>(args)...));
  }

  // A missing member gives the fallback silently, a wrong type gives it with a warning, and a
  // number out of range is clamped: "match" 1.5 with the range 0..1 gives 1. Both limits are
  // allowed values. The fallback itself is not checked against the range.
  float number(const char* key, float fallback, float low, float high) const {
    if (!has(key)) return fallback;
    const float value = json::number(_data, key, kNaN);
    if (std::isnan(value)) {
      warn("has '{}' that is not a number; using {}", key, fallback);
      return fallback;
    }
    if (value < low || value > high) {
      const float kept = std::clamp(value, low, high);
      warn("has '{}' {} outside {}..{}; using {}", key, value, low, high, kept);
      return kept;
    }
    return value;
  }

  bool boolean(const char* key, bool fallback) const {
    if (!has(key)) return fallback;
    if (!_data[key].is_boolean()) {
      warn("has '{}' that is not true or false; using {}", key, fallback);
      return fallback;
    }
    return _data[key].get<bool>();
  }

  std::string text(const char* key, const std::string& fallback) const {
    if (!has(key)) return fallback;
    if (!_data[key].is_string()) {
      warn("has '{}' that is not a string; using '{}'", key, fallback);
      return fallback;
    }
    return _data[key].get<std::string>();
  }

  glm::vec2 vec2(const char* key, glm::vec2 fallback) const {
    if (!has(key)) return fallback;
    const glm::vec2 value = json::vec2(_data, key, glm::vec2(kNaN));
    // One unusable part is enough to drop the pair; a good x is not mixed with the fallback's y.
    if (std::isnan(value.x) || std::isnan(value.y)) {
      warn("has '{}' that is not [x, y]; using [{}, {}]", key, fallback.x, fallback.y);
      return fallback;
    }
    return value;
  }

  glm::vec4 color(const char* key, glm::vec4 fallback) const {
    if (!has(key)) return fallback;
    const glm::vec4 value = json::color(_data, key, glm::vec4(kNaN));
    // Testing r alone relies on json::color handing back its fallback whole when the value cannot
    // be read.
    if (std::isnan(value.r)) {
      warn("has '{}' that is not [r, g, b(, a)] nor \"#rrggbb(aa)\"; using the default", key);
      return fallback;
    }
    return value;
  }

  // Matches a name without regard to case, so "Fit" finds "fit". A value that is not a string
  // skips the search and ends in the same warning, which lists the allowed names in the order
  // given.
  template <class E>
  E choice(const char* key, E fallback,
           std::initializer_list<std::pair<const char*, E>> names) const {
    if (!has(key)) return fallback;
    if (_data[key].is_string()) {
      const std::string wanted = lowered(_data[key].get<std::string>());
      for (const auto& [name, value] : names)
        if (lowered(name) == wanted) return value;
    }
    std::string allowed;
    for (const auto& [name, value] : names)
      allowed += (allowed.empty() ? "" : ", ") + std::string(name);
    warn("has '{}' {} that is none of {}; using the default", key, _data[key].dump(), allowed);
    return fallback;
  }

  // Call has() first: on a const JSON object, asking for a key that is not there is undefined.
  const nlohmann::json& operator[](const char* key) const { return _data[key]; }

 private:
  const nlohmann::json& _data;
  const ReadContext& _context;
  const Object& _object;
  const char* _kind;
};

// Takes the component fully set up, because nothing is changed after attaching. When the object
// already has a T, the new one is destroyed on return and the first stays as it was.
template <class T>
bool attachOnce(Object& object, std::unique_ptr<T> component, const Fields& fields) {
  if (object.getComponent<T>()) {
    fields.warn("is a second one on the object; it is left out");
    return false;
  }
  object.attach(std::move(component));
  return true;
}

bool readCanvas(Object& object, const nlohmann::json& data, const ReadContext& context) {
  const Fields f(data, context, object, "Canvas", {"referenceResolution", "scaleMode", "match"});
  CanvasOptions options;
  const glm::vec2 reference = f.vec2("referenceResolution", options.referenceResolution);
  // Both sides must be positive: [1080, 0] is turned down as a whole and the default in options
  // stays.
  if (reference.x > 0.0f && reference.y > 0.0f) {
    options.referenceResolution = reference;
  } else {
    f.warn("has a referenceResolution without area; using 1080 × 1920");
  }
  options.scaleMode =
      f.choice("scaleMode", options.scaleMode,
               {{"fit", ScaleMode::Fit}, {"matchWidthOrHeight", ScaleMode::MatchWidthOrHeight}});
  options.match = f.number("match", options.match, 0.0f, 1.0f);
  return attachOnce(object, std::make_unique<Canvas>(options), f);
}

bool readRectTransform(Object& object, const nlohmann::json& data, const ReadContext& context) {
  const Fields f(data, context, object, "RectTransform",
                 {"anchorMin", "anchorMax", "pivot", "anchoredPosition", "sizeDelta", "offsetMin",
                  "offsetMax"});
  RectTransformOptions o;
  // Clamps each axis by itself and warns once for the pair: [-0.2, 0.5] becomes [0, 0.5].
  auto unit = [&](const char* key, glm::vec2 fallback) {
    const glm::vec2 v = f.vec2(key, fallback);
    const glm::vec2 kept = glm::clamp(v, glm::vec2(0.0f), glm::vec2(1.0f));
    if (kept != v)
      f.warn("has '{}' [{}, {}] outside 0..1; using [{}, {}]", key, v.x, v.y, kept.x, kept.y);
    return kept;
  };
  o.anchorMin = unit("anchorMin", o.anchorMin);
  o.anchorMax = unit("anchorMax", o.anchorMax);
  if (o.anchorMax.x < o.anchorMin.x || o.anchorMax.y < o.anchorMin.y) {
    f.warn("has anchorMax below anchorMin; anchorMax is raised to it");
    // Raised for each axis by itself: anchorMin [0.5, 0] with anchorMax [0.2, 1] gives anchorMax
    // [0.5, 1]. This comes after the clamping, so the result still lies in 0..1.
    o.anchorMax = glm::max(o.anchorMax, o.anchorMin);
  }
  // Not clamped, unlike the anchors, so a pivot may lie outside the rectangle.
  o.pivot = f.vec2("pivot", o.pivot);
  o.anchoredPosition = f.vec2("anchoredPosition", o.anchoredPosition);
  // An optional third number is the depth: [10, 20, -5] sets anchoredZ to -5. Anything else in
  // that place is passed over without a warning, and the default depth stays.
  if (f.has("anchoredPosition") && f["anchoredPosition"].is_array() &&
      f["anchoredPosition"].size() >= 3 && f["anchoredPosition"][2].is_number())
    o.anchoredZ = f["anchoredPosition"][2].get<float>();
  o.sizeDelta = f.vec2("sizeDelta", o.sizeDelta);
  auto rect = std::make_unique<RectTransform>(o);
  // The offsets are applied to the finished rect, after anchors, pivot, position and size, so they
  // act on top of those values and must stay after them. Each is set only when given, as a
  // template may describe the rect by position and size alone.
  if (f.has("offsetMin")) rect->setOffsetMin(f.vec2("offsetMin", rect->offsetMin()));
  if (f.has("offsetMax")) rect->setOffsetMax(f.vec2("offsetMax", rect->offsetMax()));
  return attachOnce(object, std::move(rect), f);
}

// Accepts an index or a name. What an index means depends on the fill method: 1 is right for
// horizontal and radial, but top for vertical. The method must therefore be read before this is
// called.
FillOrigin readFillOrigin(const Fields& f, FillMethod method, FillOrigin fallback) {
  if (!f.has("fillOrigin")) return fallback;
  const nlohmann::json& value = f["fillOrigin"];
  FillOrigin origin = fallback;
  bool known = false;
  if (value.is_number_integer()) {
    const int index = value.get<int>();
    static constexpr FillOrigin horizontal[] = {FillOrigin::Left, FillOrigin::Right};
    static constexpr FillOrigin vertical[] = {FillOrigin::Bottom, FillOrigin::Top};
    static constexpr FillOrigin radial[] = {FillOrigin::Bottom, FillOrigin::Right, FillOrigin::Top,
                                            FillOrigin::Left};
    // Indexes 2 and 3 exist for the radial method only; this bound also keeps the lookups below
    // inside the two-element arrays.
    const int count = method == FillMethod::Radial360 ? 4 : 2;
    if (index >= 0 && index < count) {
      const auto i = static_cast<std::size_t>(index);
      origin = method == FillMethod::Horizontal ? horizontal[i]
               : method == FillMethod::Vertical ? vertical[i]
                                                : radial[i];
      known = true;
    }
  } else if (value.is_string()) {
    const std::string name = lowered(value.get<std::string>());
    for (auto [n, o] :
         {std::pair{"bottom", FillOrigin::Bottom}, std::pair{"right", FillOrigin::Right},
          std::pair{"top", FillOrigin::Top}, std::pair{"left", FillOrigin::Left}}) {
      if (name == n) {
        origin = o;
        // A name that is spelled right still has to suit the method. If it does not, known stays
        // false and the origin just stored is dropped for the fallback.
        known = Image::suits(method, o);
      }
    }
  }
  if (!known) {
    f.warn("has 'fillOrigin' {} that its fill method cannot start from; using the first origin",
           value.dump());
    return fallback;
  }
  return origin;
}

bool readImage(Object& object, const nlohmann::json& data, const ReadContext& context) {
  const Fields f(data, context, object, "Image",
                 {"sprite", "color", "raycastTarget", "imageType", "fillMethod", "fillOrigin",
                  "fillAmount", "fillClockwise", "preserveAspect"});
  ImageOptions o;
  o.color = f.color("color", o.color);
  o.raycastTarget = f.boolean("raycastTarget", o.raycastTarget);
  // A null sprite and an empty path both count as no sprite, without a warning.
  if (f.has("sprite") && !f["sprite"].is_null()) {
    const std::string path = f.text("sprite", "");
    if (!path.empty()) {
      o.sprite = context.resources.load<Sprite>(path);
      // A failed load does not fail the image: it is attached with a null sprite.
      if (!o.sprite)
        f.warn("names the sprite '{}', which cannot be loaded; it shows its colour alone", path);
    }
  }
  // Naming a fill method is enough to make the image filled; an explicit "imageType" still
  // overrides that, so "simple" together with a fillMethod stays simple.
  const ImageType implied = f.has("fillMethod") ? ImageType::Filled : ImageType::Simple;
  o.type = f.choice("imageType", implied,
                    {{"simple", ImageType::Simple}, {"filled", ImageType::Filled}});
  o.fillMethod = f.choice("fillMethod", o.fillMethod,
                          {{"horizontal", FillMethod::Horizontal},
                           {"vertical", FillMethod::Vertical},
                           {"radial360", FillMethod::Radial360}});
  // The fallback follows the method just read, because the first origin is left for horizontal and
  // bottom for the other two.
  o.fillOrigin = readFillOrigin(
      f, o.fillMethod,
      o.fillMethod == FillMethod::Horizontal ? FillOrigin::Left : FillOrigin::Bottom);
  o.fillAmount = f.number("fillAmount", o.fillAmount, 0.0f, 1.0f);
  o.fillClockwise = f.boolean("fillClockwise", o.fillClockwise);
  o.preserveAspect = f.boolean("preserveAspect", o.preserveAspect);
  // Attached directly, without the check for a second one that attachOnce makes; the same holds
  // for Text.
  object.attach(std::make_unique<Image>(o));
  return true;
}

bool readText(Object& object, const nlohmann::json& data, const ReadContext& context) {
  const Fields f(data, context, object, "Text",
                 {"text", "fontSize", "color", "alignment", "font", "bold", "raycastTarget",
                  "shrinkToFit", "outlineColor", "outlineWidth"});
  TextOptions o;
  o.text = f.text("text", o.text);
  // Zero is within the range and passes without a warning; a negative size is raised to zero.
  o.fontSize = f.number("fontSize", o.fontSize, 0.0f, 10000.0f);
  o.color = f.color("color", o.color);
  o.font = f.text("font", o.font);
  o.bold = f.boolean("bold", o.bold);
  o.raycastTarget = f.boolean("raycastTarget", o.raycastTarget);
  o.shrinkToFit = f.boolean("shrinkToFit", o.shrinkToFit);
  o.outlineColor = f.color("outlineColor", o.outlineColor);
  o.outlineWidth = f.number("outlineWidth", o.outlineWidth, 0.0f, 1000.0f);
  using A = TextAlignment;
  o.alignment = f.choice("alignment", o.alignment,
                         {{"upperLeft", A::UpperLeft},
                          {"upperCenter", A::UpperCenter},
                          {"upperRight", A::UpperRight},
                          {"middleLeft", A::MiddleLeft},
                          {"middleCenter", A::MiddleCenter},
                          {"middleRight", A::MiddleRight},
                          {"lowerLeft", A::LowerLeft},
                          {"lowerCenter", A::LowerCenter},
                          {"lowerRight", A::LowerRight}});
  object.attach(std::make_unique<Text>(o));
  return true;
}

bool readButton(Object& object, const nlohmann::json& data, const ReadContext& context) {
  const Fields f(data, context, object, "Button", {"interactable"});
  auto button = std::make_unique<Button>();
  button->setInteractable(f.boolean("interactable", true));
  return attachOnce(object, std::move(button), f);
}

// The toggle is set up before it has an object, so these setters only store their values: no group
// is joined and no check mark is shown or hidden yet. That happens in onEnterScene(), when the
// paths are resolved from the toggle's object.
bool readToggle(Object& object, const nlohmann::json& data, const ReadContext& context) {
  const Fields f(data, context, object, "Toggle", {"isOn", "group", "checkmark", "interactable"});
  auto toggle = std::make_unique<Toggle>();
  toggle->setInteractable(f.boolean("interactable", true));
  toggle->setIsOnWithoutNotify(f.boolean("isOn", false));
  toggle->setGroupPath(f.text("group", ""));
  toggle->setCheckmarkPath(f.text("checkmark", ""));
  return attachOnce(object, std::move(toggle), f);
}

bool readToggleGroup(Object& object, const nlohmann::json& data, const ReadContext& context) {
  const Fields f(data, context, object, "ToggleGroup", {"allowSwitchOff"});
  auto group = std::make_unique<ToggleGroup>();
  group->setAllowSwitchOff(f.boolean("allowSwitchOff", false));
  return attachOnce(object, std::move(group), f);
}

bool readScrollRect(Object& object, const nlohmann::json& data, const ReadContext& context) {
  const Fields f(data, context, object, "ScrollRect",
                 {"content", "viewport", "inertia", "decelerationRate"});
  ScrollRectOptions o;
  o.content = f.text("content", "");
  // An empty content path only brings a warning; the component is still attached.
  if (o.content.empty()) f.warn("names no content; it scrolls nothing");
  o.viewport = f.text("viewport", "");
  o.inertia = f.boolean("inertia", o.inertia);
  o.decelerationRate = f.number("decelerationRate", o.decelerationRate, 0.0f, 1.0f);
  return attachOnce(object, std::make_unique<ScrollRect>(o), f);
}

bool readMask(Object& object, const nlohmann::json& data, const ReadContext& context) {
  const Fields f(data, context, object, "Mask", {"showMaskGraphic"});
  auto mask = std::make_unique<Mask>();
  mask->setShowMaskGraphic(f.boolean("showMaskGraphic", true));
  return attachOnce(object, std::move(mask), f);
}

bool readEventSystem(Object& object, const nlohmann::json& data, const ReadContext& context) {
  const Fields f(data, context, object, "EventSystem", {"dragThreshold"});
  EventSystemOptions options;
  options.dragThreshold = f.number("dragThreshold", options.dragThreshold, 0.0f, 10000.0f);
  return attachOnce(object, std::make_unique<EventSystem>(options), f);
}

}  // namespace

// Ties each kind name to its reader. The names match the kind strings the readers give to Fields,
// so a warning shows a component under the name it is registered by; change both together. A new
// kind needs a reader above and a line here.
void registerUiComponents() {
  component_kinds::add("Canvas", readCanvas);
  component_kinds::add("RectTransform", readRectTransform);
  component_kinds::add("Image", readImage);
  component_kinds::add("Text", readText);
  component_kinds::add("Button", readButton);
  component_kinds::add("Toggle", readToggle);
  component_kinds::add("ToggleGroup", readToggleGroup);
  component_kinds::add("ScrollRect", readScrollRect);
  component_kinds::add("Mask", readMask);
  component_kinds::add("EventSystem", readEventSystem);
}

}  // namespace engine::ui
