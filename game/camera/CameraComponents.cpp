/*
 * Builds the camera behaviours from template JSON. RegisterCameraComponents ties each kind name to
 * a reader; a reader adds its component to the object, then overwrites the fields one at a time,
 * passing the field's present value as the fallback. The defaults therefore live in the
 * component's class alone, and a new field needs a line here before a template can set it.
 */
#include "game/camera/CameraComponents.h"

#include <nlohmann/json.hpp>

#include "engine/resources/json_values.h"
#include "engine/resources/template.h"
#include "engine/scene/object.h"
#include "game/camera/CamMove.h"
#include "game/camera/CameraFilter.h"
#include "game/camera/ShakeCamera.h"

namespace game {
namespace {

namespace json = engine::json;

// The first number becomes min and the second max, in the order written: [1, 10] gives min 1, max
// 10. The fallback is packed into a vec2 the same way.
Range ReadRange(const nlohmann::json& data, const char* key, Range fallback) {
  const glm::vec2 pair = json::vec2(data, key, glm::vec2(fallback.min, fallback.max));
  return Range{pair.x, pair.y};
}

bool ReadCamMove(engine::Object& object, const nlohmann::json& data, const engine::ReadContext&) {
  auto& move = object.addComponent<CamMove>();
  move.targetName = json::text(data, "target", "");
  move.canRotation_X = json::boolean(data, "canRotation_X", move.canRotation_X);
  move.canRotation_Y = json::boolean(data, "canRotation_Y", move.canRotation_Y);
  move.canScale = json::boolean(data, "canScale", move.canScale);
  // Without a mouseSettings object the block is skipped and the struct keeps its defaults; `m` is
  // a reference, so the reads below write straight into the component.
  if (auto it = data.find("mouseSettings"); it != data.end() && it->is_object()) {
    MouseSettings& m = move.mouseSettings;
    m.mouseButtonID = json::integer(*it, "mouseButtonID", m.mouseButtonID);
    m.pointerSensitivity = json::number(*it, "pointerSensitivity", m.pointerSensitivity);
    m.wheelSensitivity = json::number(*it, "wheelSensitivity", m.wheelSensitivity);
  }
  move.angleRange = ReadRange(data, "angleRange", move.angleRange);
  move.distanceRange = ReadRange(data, "distanceRange", move.distanceRange);
  move.damper = json::number(data, "damper", move.damper);
  move.setEnabled(json::boolean(data, "enabled", true));
  return true;
}

bool ReadShakeCamera(engine::Object& object, const nlohmann::json& data,
                     const engine::ReadContext&) {
  auto& shake = object.addComponent<ShakeCamera>();
  shake.positionShake = json::vec3(data, "positionShake", shake.positionShake);
  shake.angleShake = json::vec3(data, "angleShake", shake.angleShake);
  shake.cycleTime = json::number(data, "cycleTime", shake.cycleTime);
  shake.cycleCount = json::integer(data, "cycleCount", shake.cycleCount);
  shake.fixShake = json::boolean(data, "fixShake", shake.fixShake);
  shake.unscaleTime = json::boolean(data, "unscaleTime", shake.unscaleTime);
  shake.bothDir = json::boolean(data, "bothDir", shake.bothDir);
  // A positive value overrides the cycleCount read above, because the shake recomputes it at each
  // start: 2.5 gives 2 cycles, 3.5 gives 4.
  shake.fCycleCount = json::number(data, "fCycleCount", shake.fCycleCount);
  shake.autoDisable = json::boolean(data, "autoDisable", shake.autoDisable);
  shake.setEnabled(json::boolean(data, "enabled", true));
  return true;
}

bool ReadCameraFilter(engine::Object& object, const nlohmann::json& data,
                      const engine::ReadContext&) {
  auto& filter = object.addComponent<CameraFilter>();
  // The range is not checked here: the filter ignores an index outside 0 to 6 and stays on colour
  // 0.
  filter.colorIndex = json::integer(data, "colorIndex", filter.colorIndex);
  filter.setEnabled(json::boolean(data, "enabled", true));
  return true;
}

}  // namespace

void RegisterCameraComponents() {
  engine::component_kinds::add("CamMove", ReadCamMove);
  engine::component_kinds::add("ShakeCamera", ReadShakeCamera);
  engine::component_kinds::add("CameraFilter", ReadCameraFilter);
}

}  // namespace game
