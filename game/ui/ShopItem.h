#pragma once
/// One entry of the shop's gun or target list: its record, and the behaviour on the entry's
/// object that shows the record, puts an owned gun or target into play when tapped, buys a locked
/// target with its own button, shows the random unlock's highlight on gun entries, and wears the
/// "in use" badge while its gun or target is the one in play.

#include <any>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/scene/object.h"
#include "engine/scene/subscription.h"
#include "game/core/FrameSteps.h"

namespace engine::ui {
class Button;
class Image;
class Text;
}  // namespace engine::ui

namespace game {

struct ShopItemData {
  static constexpr int TYPE_GUN = 1;
  static constexpr int TYPE_TARGET = 2;

  /// 1 gun, 2 target.
  std::int32_t type = 0;
  /// Gun type or target type: the entry's position in its list plus 1.
  std::int32_t id = 0;
  /// The same position plus 1.
  std::int32_t index = 0;
  /// Gold price, 5 × position + 5; shown and used for targets only.
  std::int32_t num = 0;
  /// The player does not own it.
  bool locked = false;
  /// Icon file name under "Textures/ui/"; "" when the configuration has no record.
  std::string iconUrl;
  /// The entry's highlight is on.
  bool selected = false;
};

class ShopItem : public engine::Behaviour {
 public:
  /// 60 Hz frames of game time a random-pick highlight stays up.
  static constexpr std::int32_t PICK_FRAMES = 20;
  /// Where entry icons are loaded from, followed by the record's iconUrl.
  static constexpr const char* ICON_FOLDER = "Textures/ui/";

  std::string_view kindName() const override { return "ShopItem"; }

  const ShopItemData& Data() const { return _data; }
  /// Stores `data`; the entry shows it once it has found its children.
  void SetData(const ShopItemData& data);
  /// Shows or hides the highlight and remembers the choice in the record.
  void setSelectBox(bool ac);

  /// A tap on the whole entry: an owned gun or target goes into play; a locked one does nothing.
  void OnShopItemClick();
  /// A tap on a locked target's price: buys it when the player can afford it.
  void OnBtnRewardClick();
  /// RANDOM_PICK_BOX: a gun entry whose id is the tag shows its highlight for PICK_FRAMES frames.
  void showRandomPickBox(int tag, const std::any& data);
  /// Whether the entry's gun or target is owned and the one the player has in play.
  bool Equipped() const;

 protected:
  void onStart() override;
  /// Counts the highlight down and asks for the next pick when it is over; shows the badge while
  /// the entry is equipped (the target in play changes only once its replacement has stood up).
  void onUpdate(float delta) override;
  void onDestroy() override;

 private:
  void FindChildren();
  void Show();

  ShopItemData _data;
  engine::Handle<engine::ui::Button> btn_bg;
  engine::Handle<engine::ui::Image> img_icon;
  engine::Handle<engine::ui::Image> img_lock;
  engine::Handle<engine::ui::Image> cover;
  std::int32_t timeTick = 0;
  FrameSteps _frames;
  engine::Handle<engine::ui::Button> btn_reward;
  engine::Handle<engine::ui::Text> text_num;
  /// The "in use" badge; unlike the highlight (`cover`), it follows the player record.
  engine::Handle<engine::Object> img_equipped;

  bool _found = false;
  /// The taps' and RANDOM_PICK_BOX's registrations, from the start until the entry goes.
  std::vector<engine::Subscription> _subscriptions;
  /// The frame the highlight went up in; the count starts with the frame after, so every pick
  /// stays up for the same number of frames whichever entry updates first.
  std::uint64_t _pickedFrame = 0;
};

}  // namespace game
