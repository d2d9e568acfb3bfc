/*
 * Runs one entry of the shop, either a gun or a target, from the record in _data. The children are
 * looked up once at start, and a record given earlier is only stored until then. A tap on an
 * unlocked entry puts it in play, and the reward button buys a locked target with gold. For the
 * random pick, a notice carrying this gun's id lights the highlight, onUpdate counts it down, and
 * a further notice then asks for the next step.
 */
#include "game/ui/ShopItem.h"

#include <algorithm>
#include <cctype>

#include "engine/resources/resources.h"
#include "engine/scene/scene.h"
#include "engine/ui/graphics.h"
#include "engine/ui/selectable.h"
#include "engine/ui/sprite.h"
#include "game/core/DataManager.h"
#include "game/core/GameContext.h"
#include "game/core/I18nManager.h"
#include "game/core/Logger.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"
#include "game/core/Utils.h"
#include "game/player/PlayerInfoManager.h"
#include "game/stage/StrategyManager.h"
#include "game/ui/ScreenParts.h"

namespace game {
namespace {

using engine::ui::Button;
using engine::ui::Image;
using engine::ui::Text;
using screen_parts::SetShown;

// An empty text counts as blank too, since all_of holds for an empty range. The character is taken
// as unsigned because std::isspace is undefined for negative values.
bool Blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](unsigned char c) { return std::isspace(c) != 0; });
}

void Notify(int id, int tag = 0) {
  NoticeDispatcher::GetInstance().Notify(id, tag);
}

}  // namespace

void ShopItem::onStart() {
  FindChildren();
  if (Button* bg = btn_bg.get())
    _subscriptions.push_back(bg->onClick().subscribe(*this, &ShopItem::OnShopItemClick));
  if (Button* buy = btn_reward.get())
    _subscriptions.push_back(buy->onClick().subscribe(*this, &ShopItem::OnBtnRewardClick));
  // Draws the record that may have been stored before the children were known; it has to come
  // after FindChildren, which sets _found.
  SetData(_data);
  setSelectBox(_data.selected);
  SetShown(img_equipped.get(), Equipped());
  _subscriptions.push_back(NoticeDispatcher::GetInstance().Subscribe(
      NoticeConfig::RANDOM_PICK_BOX, NoticeDataListener(this, &ShopItem::showRandomPickBox)));
}

void ShopItem::onDestroy() {
  _subscriptions.clear();
}

void ShopItem::FindChildren() {
  const engine::Object& self = object();
  // The record's type must be set before start: it decides which children are expected and which
  // missing ones are logged.
  const bool gun = _data.type == ShopItemData::TYPE_GUN;
  const std::string where =
      fmt::format("the shop's {} entry '{}'", gun ? "gun" : "target", self.name());
  btn_bg = screen_parts::Widget<Button>(&self, "btn_bg", "Button", where);
  img_icon = screen_parts::Widget<Image>(&self, "img_icon", "Image", where);
  img_lock = screen_parts::Widget<Image>(&self, "img_lock", "Image", where);
  // Only gun entries carry the highlight, and only target entries a price to buy with.
  if (gun) {
    cover = screen_parts::Widget<Image>(&self, "img_randomPick", "Image", where);
  } else {
    cover = Utils::GetChildByName<Image>(&self, "img_randomPick");
  }
  engine::Object* reward = Utils::GetChildSceneObject(&self, "btn_reward");
  if (reward) {
    btn_reward = reward->getComponent<Button>();
    text_num =
        Utils::GetChildByName<Text>(Utils::GetChildSceneObject(reward, "layout_h"), "text_num");
  } else if (!gun) {
    Logger::LogError("{}: no 'btn_reward'; the target cannot be bought here", where);
  }
  img_equipped = Utils::GetChildSceneObject(&self, "img_equipped");
  if (!img_equipped)
    Logger::LogError("{}: no 'img_equipped'; the one in play is not marked", where);
  else if (Text* caption = Utils::GetChildByName<Text>(img_equipped.get(), "text")) {
    const std::string words = I18nManager::GetString("equipped");
    // With no words for the caption, the text already in the template stays.
    if (!words.empty()) caption->setText(words);
  }
  // Set even when some children are missing; later code tests each handle before using it.
  _found = true;
}

bool ShopItem::Equipped() const {
  // A locked entry is not marked as in play, even if its id equals the player's current one.
  if (_data.locked) return false;
  const PlayerInfoManager& player = PlayerInfoManager::GetInstance();
  if (_data.type == ShopItemData::TYPE_GUN) return _data.id == player.GunType();
  if (_data.type == ShopItemData::TYPE_TARGET) return _data.id == player.TargetType();
  return false;
}

void ShopItem::SetData(const ShopItemData& data) {
  _data = data;
  if (_found) Show();
}

void ShopItem::Show() {
  const bool gun = _data.type == ShopItemData::TYPE_GUN;
  if (Text* price = text_num.get()) {
    SetShown(&price->object(), !gun);
    if (!gun) price->setText(std::to_string(_data.num));
  }
  bool iconShown = true;
  if (_data.locked) {
    SetShown(img_lock, true);
    // A locked gun is a mystery until it is won; a locked target shows what it would buy.
    iconShown = !gun;
  } else {
    SetShown(img_lock, false);
    SetShown(btn_reward, false);
  }
  SetShown(img_icon, iconShown);
  Image* icon = img_icon.get();
  // A hidden icon, or a record without an icon name, leaves the sprite as it was and loads
  // nothing.
  if (!iconShown || !icon || Blank(_data.iconUrl)) return;
  std::shared_ptr<const engine::ui::Sprite> sprite;
  if (GameContext::resources)
    sprite = GameContext::resources->load<engine::ui::Sprite>(ICON_FOLDER + _data.iconUrl);
  icon->setSprite(std::move(sprite));
}

void ShopItem::setSelectBox(bool ac) {
  SetShown(cover, ac);
  _data.selected = ac;
}

void ShopItem::OnShopItemClick() {
  Logger::LogError("OnShopItemClick");
  // Taps on a locked entry's background do nothing; buying goes through btn_reward alone.
  if (_data.locked) return;
  if (_data.type == ShopItemData::TYPE_GUN) {
    PlayerInfoManager::GetInstance().GunType(_data.id);
    StrategyManager::GetInstance().ResetGun(_data.id);
    // The id travels as the notice's tag, so listeners can tell which gun was chosen.
    Notify(NoticeConfig::NOTICE_SET_SELECTBOX, _data.id);
    Notify(NoticeConfig::NOTICE_PLAY_CHANGE_TG);
  } else if (_data.type == ShopItemData::TYPE_TARGET) {
    StrategyManager::GetInstance().ResetTarget(_data.id, false, false);
    Notify(NoticeConfig::NOTICE_PLAY_CHANGE_TG);
  }
}

void ShopItem::OnBtnRewardClick() {
  // The visible lock is the test for a purchase still to be made. It is hidden below, so a second
  // tap does not pay again; without a lock image nothing is bought.
  if (!screen_parts::IsShown(img_lock)) return;
  PlayerInfoManager& player = PlayerInfoManager::GetInstance();
  // Not affordable: the button sound comes from the test itself.
  if (!player.affordable(_data.num)) return;
  player.popY = 0;
  {
    // The payment and the unlock share one transaction, so the record cannot hold one without the
    // other. The scope ends before the notice goes out.
    const auto commit = DataManager::Transaction();
    player.AddGold(-_data.num);
    SetShown(img_lock, false);
    player.UnlockTarget(_data.id);
  }
  // From here a tap on the background puts the target in play, and Equipped can mark it.
  _data.locked = false;
  Notify(NoticeConfig::NOTICE_PLAY_BUTTON);
  SetShown(btn_reward, false);
}

void ShopItem::showRandomPickBox(int tag, const std::any&) {
  Logger::Log("tag=={} _data.id={}", tag, _data.id);
  // Guns and targets both subscribe to this notice, so the type is tested as well: a target with
  // the same id must not light up.
  if (tag != _data.id || _data.type != ShopItemData::TYPE_GUN) return;
  setSelectBox(true);
  timeTick = PICK_FRAMES;
  _frames.Reset();
  // Remembers the frame of the pick so that onUpdate does not count down in it. Otherwise the
  // highlight's length would depend on whether this entry updates before or after the notice
  // arrives.
  _pickedFrame = scene().clock().frameCount;
}

void ShopItem::onUpdate(float delta) {
  // Checked on each update, so the mark goes away when another entry is put in play, with no
  // notice needed.
  if (_found) SetShown(img_equipped.get(), Equipped());
  if (timeTick <= 0 || scene().clock().frameCount == _pickedFrame) return;
  timeTick -= _frames.Advance(delta);
  if (timeTick > 0) return;
  // The highlight goes off before the notice is sent: if the answer picks this same entry again,
  // hiding it afterwards would undo that pick.
  SetShown(cover, false);
  Notify(NoticeConfig::RANDOM_PICK_BOX_NEXT);
}

}  // namespace game
