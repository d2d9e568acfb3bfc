#pragma once
/// Sits on the shop template and swaps the two tab decorations when the gun tab's toggle
/// changes: while the gun tab is on, `tG` is hidden and `tT` shown, and the other way round.
///
///   { "type": "toggleChange", "tGun": "path/to/toggle_gun", "tTarget": "path/to/toggle_target",
///     "tG": "path/to/decoration", "tT": "path/to/decoration" }
///
/// Paths go from the behaviour's object, as the UI kinds' paths do ("..", "a/b").

#include <string_view>

#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/scene/subscription.h"
#include "engine/ui/object_path.h"

namespace engine::ui {
class Toggle;
}

namespace game {

class toggleChange : public engine::Cloneable<toggleChange, engine::Behaviour> {
 public:
  toggleChange() = default;
  /// A copy refers to the same paths in its own tree and is bound to nothing yet.
  toggleChange(const toggleChange& other);
  std::string_view kindName() const override { return "toggleChange"; }

  engine::ui::ObjectPath tGun;
  engine::ui::ObjectPath tTarget;
  engine::ui::ObjectPath tG;
  engine::ui::ObjectPath tT;

  /// The gun tab's value change.
  void changeT(bool isOn);

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  engine::ui::Toggle* GunToggle() const;
  /// The gun toggle's change, heard while enabled.
  engine::ComponentSubscription _changed;
};

/// Registers the shop's template kinds ("toggleChange") with the template reader.
void RegisterShopComponents();

}  // namespace game
