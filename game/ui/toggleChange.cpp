/*
 * Listens to the gun tab's toggle and sets the two decorations to opposite visibility. The
 * registered reader fills a new behaviour's paths from template data, and enabling it finds the
 * toggle and subscribes. Each change looks the toggle up again through its path, so no pointer to
 * it is kept between calls.
 */
#include "game/ui/toggleChange.h"

#include <nlohmann/json.hpp>

#include "engine/resources/json_values.h"
#include "engine/resources/template.h"
#include "engine/scene/object.h"
#include "engine/ui/selectable.h"
#include "game/core/Logger.h"
#include "game/ui/ScreenParts.h"

namespace game {

toggleChange::toggleChange(const toggleChange& other)
    : Cloneable(other), tGun(other.tGun), tTarget(other.tTarget), tG(other.tG), tT(other.tT) {}

// Null means no usable toggle; this method logs only the case where the object was found but lacks
// the component.
engine::ui::Toggle* toggleChange::GunToggle() const {
  engine::Object* gun = tGun.resolve(object(), kindName());
  engine::ui::Toggle* toggle = gun ? gun->getComponent<engine::ui::Toggle>() : nullptr;
  if (gun && !toggle)
    Logger::LogError("toggleChange: '{}' has no Toggle; the tabs keep their looks", gun->name());
  return toggle;
}

void toggleChange::onEnable() {
  engine::ui::Toggle* toggle = GunToggle();
  if (!toggle) return;
  _changed = toggle->onValueChanged().subscribe(*this, &toggleChange::changeT);
}

// Dropping the subscription here keeps changeT from running while disabled; enabling subscribes
// afresh.
void toggleChange::onDisable() {
  _changed.reset();
}

// The argument is ignored and the state read from the toggle itself. With no toggle, gunOn is
// false, so tG is shown and tT hidden.
void toggleChange::changeT(bool) {
  const engine::ui::Toggle* toggle = GunToggle();
  const bool gunOn = toggle && toggle->isOn();
  Logger::Log("================={}", gunOn);
  screen_parts::SetShown(tG.resolve(object(), kindName()), !gunOn);
  screen_parts::SetShown(tT.resolve(object(), kindName()), gunOn);
}

void RegisterShopComponents() {
  engine::component_kinds::add(
      "toggleChange",
      [](engine::Object& object, const nlohmann::json& data, const engine::ReadContext&) {
        auto& change = object.addComponent<toggleChange>();
        change.tGun = engine::ui::ObjectPath(engine::json::text(data, "tGun", ""));
        change.tTarget = engine::ui::ObjectPath(engine::json::text(data, "tTarget", ""));
        change.tG = engine::ui::ObjectPath(engine::json::text(data, "tG", ""));
        change.tT = engine::ui::ObjectPath(engine::json::text(data, "tT", ""));
        return true;
      });
}

}  // namespace game
