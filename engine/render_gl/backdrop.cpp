/*
 * Builds Backdrop components from template JSON and finds the one a scene shows. Each backdrop
 * that enters a scene adds a handle to one list shared by all scenes. Backdrop::of first drops the
 * dead handles, then takes the first entry that fits the scene asked for.
 */
#include "engine/render_gl/backdrop.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

#include "engine/resources/json_values.h"
#include "engine/resources/template.h"
#include "engine/scene/object.h"

namespace engine {

namespace {
// Backdrops in any scene, in the order they entered; dead ones are dropped as they are met.
std::vector<Handle<Backdrop>>& live() {
  static std::vector<Handle<Backdrop>> all;
  return all;
}

bool readBackdrop(Object& object, const nlohmann::json& data, const ReadContext&) {
  Backdrop::Settings s;
  s.skyTop = glm::vec3(json::color(data, "skyTop", glm::vec4(s.skyTop, 1.0f)));
  s.skyHorizon = glm::vec3(json::color(data, "skyHorizon", glm::vec4(s.skyHorizon, 1.0f)));
  s.floorColor = glm::vec3(json::color(data, "floor", glm::vec4(s.floorColor, 1.0f)));
  s.floorY = json::number(data, "floorY", s.floorY);
  s.showFloor = json::boolean(data, "showFloor", s.showFloor);
  s.tile = std::max(0.0f, json::number(data, "tile", s.tile));
  s.hazeStart = json::number(data, "hazeStart", s.hazeStart);
  // Holds the end 0.01 past the start at the least, so the haze range does not collapse or turn
  // round: a hazeStart of 200 with the default end of 140 gives 200.01.
  s.hazeEnd = std::max(s.hazeStart + 0.01f, json::number(data, "hazeEnd", s.hazeEnd));
  object.addComponent<Backdrop>(s);
  return true;
}
}  // namespace

void Backdrop::onEnterScene() {
  live().emplace_back(this);
}

const Backdrop* Backdrop::of(const Scene& scene) {
  auto& all = live();
  std::erase_if(all, [](const Handle<Backdrop>& h) { return !h; });
  for (const auto& h : all)
    if (h->enabled() && h->object().scene() == &scene && h->object().activeInHierarchy())
      return h.get();
  return nullptr;
}

void registerBackdropKind() {
  component_kinds::add("Backdrop", readBackdrop);
}

}  // namespace engine
