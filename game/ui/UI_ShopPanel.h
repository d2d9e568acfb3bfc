#pragma once
/// The shop: two tabs, guns and targets, each a scrolling list of entries (ShopItem).
///
/// Owned entries put their gun or target into play when tapped. Locked guns are won only by the
/// random unlock, which costs gold and highlights locked guns one after another, 20 frames each,
/// unlocking the last one highlighted; locked targets are bought one by one with their own price
/// (5, 10, 15 … gold), or won by the target page's random unlock. Each page also has a button
/// that plays a rewarded video for gold, paid when the video completes while the shop is open.
///
/// A gun won by the random unlock gets its moment: the shop's panel "newGun" shows it with a
/// button that puts it in play at once, as tapping its entry would, and one that leaves it for
/// later.
///
/// Made from "Prefabs/UI/shop/Shop", with its entries from "Prefabs/UI/shop/item_shop_gun" and
/// "Prefabs/UI/shop/item_shop_target"; every child it uses is looked up by name and a missing one
/// is logged. The shop opens on the gun tab; a list is built the first time its tab is shown.

#include <any>
#include <array>
#include <cstdint>
#include <vector>

#include "engine/scene/handle.h"
#include "engine/scene/object.h"
#include "engine/scene/subscription.h"
#include "game/ui/UIBase.h"

namespace engine::ui {
class Button;
class Image;
class ScrollRect;
class Text;
class Toggle;
class ToggleGroup;
}  // namespace engine::ui

namespace game {

class ShopItem;

class UI_ShopPanel : public UIBase, public engine::Tracked {
 public:
  static constexpr const char* PATH = "Prefabs/UI/shop/Shop";
  static constexpr const char* GUN_ITEM_PATH = "Prefabs/UI/shop/item_shop_gun";
  static constexpr const char* TARGET_ITEM_PATH = "Prefabs/UI/shop/item_shop_target";
  /// The list grid: entries a row, the room of one entry and the gap around it, reference pixels.
  static constexpr int COLUMNS = 3;
  static constexpr float CELL_WIDTH = 270.0f;
  static constexpr float CELL_HEIGHT = 310.0f;
  static constexpr float GAP = 26.0f;

  explicit UI_ShopPanel(int uiId, int hideType = HIDE_DESTORY);

  /// Makes the root from the template, finds the widgets, sets the captions and prices, and
  /// shows the screen.
  void OnInit() override;
  /// Binds the buttons, toggles and notices (once, however often it is shown) and turns to the
  /// gun tab, building its list the first time.
  void OnShow(int tag, const std::any& data) override;
  /// Drops the subscriptions OnShow made.
  void OnHide(int tag, const std::any& data) override;
  /// The prices and rewards from the configuration; the arguments are ignored.
  void OnRefreshData(int tag, const std::any& data) override;
  void OnDestroy() override;

 private:
  void FindWidgets(engine::Object& root);
  void Bind();
  void InitGunList();
  void InitTargetList();
  /// Copies the entry template at `path` under `content` once per configured id, laid out in
  /// the grid, and returns the entries.
  std::vector<engine::Handle<ShopItem>> BuildList(int type, int count, const char* path,
                                                  engine::Object* content);
  void SetInputBlock(bool shown);
  /// Shows the gun `id`, just won, on the panel "newGun".
  void ShowNewGun(int id);
  void showRandomPickBox(std::vector<std::int32_t>& sequence);

  // Buttons and toggles.
  void OnBtnCloseClick();
  void OnGunBtnWatch();
  void OnGunBtnUnlock();
  void OnTargetBtnWatch();
  void OnTargetBtnUnlock();
  void OnNewGunUse();
  void OnNewGunLater();
  void OnToggleGunChangedListener(bool isOn);
  void OnToggleTargetChangedListener(bool isOn);

  // Notices.
  void OnUnlockGunNotice(int tag, const std::any& data);
  void OnUnlockTargetNotice(int tag, const std::any& data);
  void randomPickNext(int tag, const std::any& data);
  void setSelectBox(int tag, const std::any& data);
  void shopVideoReward(int tag, const std::any& data);
  void OnRefreshUnlockGun();

  using ButtonHandler = void (UI_ShopPanel::*)();
  using NoticeHandler = void (UI_ShopPanel::*)(int, const std::any&);
  struct ButtonBinding {
    engine::Handle<engine::ui::Button> UI_ShopPanel::*button;
    ButtonHandler handler;
  };
  struct NoticeBinding {
    int id;
    NoticeHandler handler;
  };
  static const std::array<ButtonBinding, 7> kButtons;
  static const std::array<NoticeBinding, 5> kNotices;

  engine::Handle<engine::ui::Button> btn_close;
  engine::Handle<engine::ui::ToggleGroup> toggle_group;
  engine::Handle<engine::ui::Toggle> toggle_gun;
  engine::Handle<engine::ui::Text> text_gun;
  engine::Handle<engine::ui::Toggle> toggle_target;
  engine::Handle<engine::ui::Text> text_target;
  engine::Handle<engine::Object> gunroot;
  engine::Handle<engine::ui::Text> gun_text_num;
  engine::Handle<engine::ui::ScrollRect> gun_scrollrect;
  engine::Handle<engine::Object> gun_Viewport;
  engine::Handle<engine::Object> gun_Content;
  engine::Handle<engine::ui::Button> gun_btn_watch;
  engine::Handle<engine::ui::Button> gun_btn_unlock;
  engine::Handle<engine::ui::Text> gun_btn_watch_text;
  engine::Handle<engine::ui::Text> gun_btn_unlock_text;
  engine::Handle<engine::Object> targetroot;
  engine::Handle<engine::ui::Text> target_text_num;
  engine::Handle<engine::ui::ScrollRect> target_scrollrect;
  engine::Handle<engine::Object> target_Viewport;
  engine::Handle<engine::Object> target_Content;
  engine::Handle<engine::ui::Button> target_btn_watch;
  engine::Handle<engine::ui::Button> target_btn_unlock;
  engine::Handle<engine::ui::Text> target_btn_watch_text;
  engine::Handle<engine::ui::Text> target_btn_unlock_text;
  engine::Handle<engine::Object> newGun;
  engine::Handle<engine::ui::Image> new_img_icon;
  engine::Handle<engine::ui::Button> new_btn_use;
  engine::Handle<engine::ui::Button> new_btn_later;
  engine::Handle<engine::ui::Text> new_text_title;
  engine::Handle<engine::ui::Text> new_btn_use_text;
  engine::Handle<engine::ui::Text> new_btn_later_text;
  /// The gun on the panel "newGun"; 0 while the panel is not up.
  int _newGunId = 0;
  std::vector<engine::Handle<ShopItem>> _listGun;
  std::vector<engine::Handle<ShopItem>> _listTarget;
  bool _builtGun = false;
  bool _builtTarget = false;
  /// The pick sequence of the running random unlock; a consumed slot holds 0.
  std::vector<std::int32_t> randomPickIndex;
  /// The gun highlighted last, unlocked when the sequence is used up.
  std::int32_t idToUnlockGun = 0;
  /// The buttons' and notices' registrations, kept while the screen is shown.
  std::vector<engine::Subscription> _subscriptions;
};

}  // namespace game
