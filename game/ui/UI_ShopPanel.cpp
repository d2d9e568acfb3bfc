/*
 * Runs a shop screen with a gun tab and a target tab, from finding its widgets to spending gold on
 * unlocks. OnInit has to come first, because it fills the widget handles that Bind subscribes to
 * when the screen is shown. The tab listeners build the entry lists on demand, and the unlock
 * buttons then choose among those entries. A gun unlock with several candidates is spread over
 * notices: the button prepares a pick sequence, RANDOM_PICK_BOX_NEXT advances it, and the step
 * after the last pick pays and unlocks. A target unlock finishes within one click. Locked states
 * and prices are derived from the player's owned lists.
 */
#include "game/ui/UI_ShopPanel.h"

#include <algorithm>
#include <random>
#include <string>
#include <utility>

#include "engine/resources/resources.h"
#include "engine/resources/template.h"
#include "engine/scene/scene.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/sprite.h"
#include "game/config/GameDataManager.h"
#include "game/config/ResManager.h"
#include "game/core/DataManager.h"
#include "game/core/GameContext.h"
#include "game/core/I18nManager.h"
#include "game/core/Logger.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"
#include "game/core/Utils.h"
#include "game/platform/InfoCollect.h"
#include "game/platform/SDKManager.h"
#include "game/player/PlayerInfoManager.h"
#include "game/ui/ScreenParts.h"
#include "game/ui/ShopItem.h"
#include "game/ui/UIManager.h"

namespace game {
namespace {

using engine::ui::Button;
using engine::ui::RectTransform;
using engine::ui::Text;
using engine::ui::Toggle;
using screen_parts::SetShown;

// Passes the result through as a plain pointer, so lookups can be nested and a missing parent
// reaches the next lookup as null.
engine::Object* Child(const engine::Object* parent, std::string_view name) {
  return screen_parts::Child(parent, name, UI_ShopPanel::PATH);
}
template <class T>
T* Widget(const engine::Object* parent, std::string_view name, std::string_view kind) {
  return screen_parts::Widget<T>(parent, name, kind, UI_ShopPanel::PATH);
}

// Does nothing when the handle is empty, so callers need not check whether the widget was found.
void SetNumber(const engine::Handle<Text>& text, int value) {
  if (Text* t = text.get()) t->setText(std::to_string(value));
}
// The key goes through I18nManager, so callers pass a string key and not the words to display.
void SetCaption(const engine::Handle<Text>& text, std::string_view key) {
  if (Text* t = text.get()) t->setText(I18nManager::GetString(key));
}

// Linear search by id; the owned lists hold ids, not list positions.
bool Owned(const std::vector<int>& owned, int id) {
  return std::find(owned.begin(), owned.end(), id) != owned.end();
}

void Notify(int id, int tag = 0) {
  NoticeDispatcher::GetInstance().Notify(id, tag);
}

}  // namespace

// Pairs each button handle with its click handler through member pointers, so Bind can subscribe
// them in one loop. The toggles are bound separately because their handlers take a bool. A new
// button needs an entry here and a larger array size.
const std::array<UI_ShopPanel::ButtonBinding, 7> UI_ShopPanel::kButtons = {{
    {&UI_ShopPanel::btn_close, &UI_ShopPanel::OnBtnCloseClick},
    {&UI_ShopPanel::gun_btn_watch, &UI_ShopPanel::OnGunBtnWatch},
    {&UI_ShopPanel::gun_btn_unlock, &UI_ShopPanel::OnGunBtnUnlock},
    {&UI_ShopPanel::target_btn_watch, &UI_ShopPanel::OnTargetBtnWatch},
    {&UI_ShopPanel::target_btn_unlock, &UI_ShopPanel::OnTargetBtnUnlock},
    {&UI_ShopPanel::new_btn_use, &UI_ShopPanel::OnNewGunUse},
    {&UI_ShopPanel::new_btn_later, &UI_ShopPanel::OnNewGunLater},
}};

// Notices the panel hears while subscribed. Each handler has the same (tag, data) signature, even
// where it ignores both.
const std::array<UI_ShopPanel::NoticeBinding, 5> UI_ShopPanel::kNotices = {{
    {NoticeConfig::NOTICE_UNLOCK_GUN, &UI_ShopPanel::OnUnlockGunNotice},
    {NoticeConfig::NOTICE_UNLOCK_TARGET, &UI_ShopPanel::OnUnlockTargetNotice},
    {NoticeConfig::RANDOM_PICK_BOX_NEXT, &UI_ShopPanel::randomPickNext},
    {NoticeConfig::NOTICE_SET_SELECTBOX, &UI_ShopPanel::setSelectBox},
    {NoticeConfig::NOTICE_SHOP_VIDEO_COMPLETE, &UI_ShopPanel::shopVideoReward},
}};

UI_ShopPanel::UI_ShopPanel(int uiId, int hideType) : UIBase(uiId, hideType) {}

// --- life ---

void UI_ShopPanel::OnInit() {
  UIBase::OnInit();
  UIRoot(ResManager::GetResourcesSceneObject(PATH));
  // Without a root the handles stay empty; the captions and prices below are then skipped by the
  // null checks in SetCaption and SetNumber, and initialisation still runs to its end.
  if (engine::Object* root = UIRoot()) {
    FindWidgets(*root);
  } else {
    Logger::LogError("the shop's template \"{}\" cannot be made", PATH);
  }
  SetCaption(text_gun, "weapon");
  SetCaption(text_target, "target");
  SetCaption(gun_btn_unlock_text, "random_unlock");
  SetCaption(target_btn_unlock_text, "random_unlock");
  SetCaption(new_text_title, "newGun");
  SetCaption(new_btn_use_text, "useGun");
  SetCaption(new_btn_later_text, "later");
  OnRefreshData(0, {});
  OnInitEnd();
}

// Fills the widget handles from the template's tree by name. Renaming or moving a child in the
// template breaks its lookup here. A parent that was not found is passed on as null, so one
// missing node also leaves the widgets below it empty.
void UI_ShopPanel::FindWidgets(engine::Object& root) {
  engine::Object* bg = Child(Child(&root, "Offset"), "img_bg");
  btn_close = Widget<Button>(bg, "btn_close", "Button");
  engine::Object* group = Child(bg, "toggle_group");
  toggle_group = group ? group->getComponent<engine::ui::ToggleGroup>() : nullptr;
  // Logged only when the group object exists but lacks the component.
  if (group && !toggle_group)
    Logger::LogError("{}: 'toggle_group' has no ToggleGroup; the tabs are not exclusive", PATH);
  toggle_gun = Widget<Toggle>(group, "toggle_gun", "Toggle");
  // The tab's text is looked up below the toggle's own object, which is null when the toggle was
  // not found.
  const engine::Object* gunTab = toggle_gun ? &toggle_gun->object() : nullptr;
  // The gun tab's text sits one level deeper, under "img_normal", while the target tab's text
  // hangs directly on its toggle.
  text_gun = Widget<Text>(Child(gunTab, "img_normal"), "text_gun", "Text");
  toggle_target = Widget<Toggle>(group, "toggle_target", "Toggle");
  const engine::Object* targetTab = toggle_target ? &toggle_target->object() : nullptr;
  text_target = Widget<Text>(targetTab, "text_target", "Text");

  gunroot = Child(bg, "gunroot");
  gun_btn_unlock = Widget<Button>(gunroot.get(), "btn_unlock", "Button");
  const engine::Object* gunUnlock = gun_btn_unlock ? &gun_btn_unlock->object() : nullptr;
  gun_text_num = Widget<Text>(gunUnlock, "text_num", "Text");
  gun_btn_unlock_text = Widget<Text>(gunUnlock, "Text", "Text");
  gun_scrollrect = Widget<engine::ui::ScrollRect>(gunroot.get(), "scrollrect", "ScrollRect");
  gun_Viewport = Child(gun_scrollrect ? &gun_scrollrect->object() : nullptr, "Viewport");
  gun_Content = Child(gun_Viewport.get(), "Content");
  gun_btn_watch = Widget<Button>(gunroot.get(), "btn_watch", "Button");
  gun_btn_watch_text =
      Widget<Text>(gun_btn_watch ? &gun_btn_watch->object() : nullptr, "Text", "Text");

  targetroot = Child(bg, "targetroot");
  // The target page's price text is a child of the page itself, whereas the gun page's is a child
  // of its unlock button.
  target_text_num = Widget<Text>(targetroot.get(), "text_num", "Text");
  target_scrollrect = Widget<engine::ui::ScrollRect>(targetroot.get(), "scrollrect", "ScrollRect");
  target_Viewport = Child(target_scrollrect ? &target_scrollrect->object() : nullptr, "Viewport");
  target_Content = Child(target_Viewport.get(), "Content");
  target_btn_watch = Widget<Button>(targetroot.get(), "btn_watch", "Button");
  target_btn_watch_text =
      Widget<Text>(target_btn_watch ? &target_btn_watch->object() : nullptr, "Text", "Text");
  target_btn_unlock = Widget<Button>(targetroot.get(), "btn_unlock", "Button");
  target_btn_unlock_text =
      Widget<Text>(target_btn_unlock ? &target_btn_unlock->object() : nullptr, "Text", "Text");

  // Looked up under the root, not under "img_bg" like the pages.
  newGun = Child(&root, "newGun");
  new_text_title = Widget<Text>(newGun.get(), "text_title", "Text");
  new_img_icon = Widget<engine::ui::Image>(newGun.get(), "img_icon", "Image");
  new_btn_use = Widget<Button>(newGun.get(), "btn_use", "Button");
  new_btn_use_text = Widget<Text>(new_btn_use ? &new_btn_use->object() : nullptr, "Text", "Text");
  new_btn_later = Widget<Button>(newGun.get(), "btn_later", "Button");
  new_btn_later_text = Widget<Text>(newGun.get(), "btn_later", "Text");
}

// Prices and video rewards are looked up by how many guns or targets are owned, so the numbers
// depend on the player's progress and not on a particular entry.
void UI_ShopPanel::OnRefreshData(int, const std::any&) {
  const GameDataManager& data = GameDataManager::GetInstance();
  const PlayerInfoManager& player = PlayerInfoManager::GetInstance();
  const int guns = static_cast<int>(player.OwnedGunList().size());
  const int targets = static_cast<int>(player.OwnedTargetList().size());
  SetNumber(gun_text_num, data.GetGunCostForRandomUnlock(guns));
  SetNumber(gun_btn_watch_text, data.GetWatchADRewardInUnlockGun(guns));
  SetNumber(target_text_num, data.GetTargetCostForRandomUnlock(targets));
  SetNumber(target_btn_watch_text, data.GetWatchADRewardInUnlockTarget(targets));
}

void UI_ShopPanel::OnShow(int tag, const std::any& data) {
  UIBase::OnShow(tag, data);
  Bind();
  if (Toggle* gun = toggle_gun.get()) gun->setIsOn(true);
  // Called directly as well as through the toggle, so the gun page is shown and built even if the
  // toggle is missing or was already on. A second call is harmless because _builtGun stops a
  // second build.
  OnToggleGunChangedListener(true);
}

void UI_ShopPanel::OnHide(int tag, const std::any& data) {
  UIBase::OnHide(tag, data);
  _subscriptions.clear();
}

void UI_ShopPanel::OnDestroy() {
  // Dropped before the base class tears down, so no handler stays registered on a panel that is
  // being destroyed.
  _subscriptions.clear();
  UIBase::OnDestroy();
}

void UI_ShopPanel::Bind() {
  // Guards against double registration, which would run each handler twice per event. The notice
  // loop below adds entries even if no widget was found, so after one Bind the vector is non-empty
  // until it is cleared.
  if (!_subscriptions.empty()) return;
  for (const ButtonBinding& binding : kButtons)
    if (Button* button = (this->*binding.button).get())
      _subscriptions.push_back(button->onClick().subscribe(*this, binding.handler));
  if (Toggle* gun = toggle_gun.get())
    _subscriptions.push_back(
        gun->onValueChanged().subscribe(*this, &UI_ShopPanel::OnToggleGunChangedListener));
  if (Toggle* target = toggle_target.get())
    _subscriptions.push_back(
        target->onValueChanged().subscribe(*this, &UI_ShopPanel::OnToggleTargetChangedListener));
  NoticeDispatcher& bus = NoticeDispatcher::GetInstance();
  for (const NoticeBinding& binding : kNotices)
    _subscriptions.push_back(bus.Subscribe(binding.id, NoticeDataListener(this, binding.handler)));
}

// --- the lists ---

void UI_ShopPanel::OnToggleGunChangedListener(bool isOn) {
  SetShown(gunroot.get(), isOn);
  // Hiding the page keeps its list; switching tabs back and forth shows the same entries again.
  if (isOn && !_builtGun) InitGunList();
}

void UI_ShopPanel::OnToggleTargetChangedListener(bool isOn) {
  SetShown(targetroot.get(), isOn);
  if (isOn && !_builtTarget) InitTargetList();
}

void UI_ShopPanel::InitGunList() {
  // Set before building, so a build that fails and returns an empty list is not tried again on the
  // next tab switch.
  _builtGun = true;
  _listGun = BuildList(ShopItemData::TYPE_GUN, GameDataManager::GetInstance().GunCount(),
                       GUN_ITEM_PATH, gun_Content.get());
}

void UI_ShopPanel::InitTargetList() {
  _builtTarget = true;
  _listTarget = BuildList(ShopItemData::TYPE_TARGET, GameDataManager::GetInstance().TargetCount(),
                          TARGET_ITEM_PATH, target_Content.get());
}

// Shared by both tabs; type selects the owned list and the configuration to read. Returns an empty
// list when count is not positive, when the content object has no scene, or when the template
// cannot be loaded. Ids are assumed to run from 1 to count without gaps.
std::vector<engine::Handle<ShopItem>> UI_ShopPanel::BuildList(int type, int count, const char* path,
                                                              engine::Object* content) {
  std::vector<engine::Handle<ShopItem>> list;
  if (count <= 0) return list;
  if (!content || !content->scene()) {
    Logger::LogError("{}: the list of {} has nowhere to go", PATH, path);
    return list;
  }
  const auto entry =
      GameContext::resources ? GameContext::resources->load<engine::Template>(path) : nullptr;
  if (!entry) {
    Logger::LogError("the shop's entry template \"{}\" cannot be loaded", path);
    return list;
  }
  const GameDataManager& data = GameDataManager::GetInstance();
  const PlayerInfoManager& player = PlayerInfoManager::GetInstance();
  const bool gun = type == ShopItemData::TYPE_GUN;
  const std::vector<int>& owned = gun ? player.OwnedGunList() : player.OwnedTargetList();
  // Rounds up to whole rows: 7 entries in 3 columns give (7 + 2) / 3 = 3 rows. The content height
  // is then 26 + 3 * (310 + 26) = 1034, which leaves a gap above, between and below the rows.
  const float rows = static_cast<float>((count + COLUMNS - 1) / COLUMNS);
  if (auto* rect = content->getComponent<RectTransform>())
    rect->setSizeDelta(glm::vec2(rect->sizeDelta().x, GAP + rows * (CELL_HEIGHT + GAP)));
  for (int p = 0; p < count; ++p) {
    engine::Object& copy = content->scene()->instantiate(entry->root(), content);
    // Named by id, so each entry can be told apart in the tree.
    copy.setName(fmt::format("{}_{}", copy.name(), p + 1));
    if (auto* rect = copy.getComponent<RectTransform>()) {
      const auto column = static_cast<float>(p % COLUMNS);
      const auto row = static_cast<float>(p / COLUMNS);
      // Anchored to the top centre of the content, so x is measured from the middle and y runs
      // downwards as negative values.
      rect->setAnchorMin(glm::vec2(0.5f, 1.0f));
      rect->setAnchorMax(glm::vec2(0.5f, 1.0f));
      // Centres the columns: with 3 columns and a step of 296, x is -296, 0 and 296. The y value
      // is the entry's middle: -(26 + 155) = -181 in the first row and -(26 + 336 + 155) = -517 in
      // the second. This presumes the entry's pivot is at its centre.
      rect->setAnchoredPosition(
          glm::vec2((column - static_cast<float>(COLUMNS - 1) * 0.5f) * (CELL_WIDTH + GAP),
                    -(GAP + row * (CELL_HEIGHT + GAP) + CELL_HEIGHT * 0.5f)));
    }
    auto& item = copy.addComponent<ShopItem>();
    ShopItemData record;
    record.id = p + 1;
    record.type = type;
    record.index = p + 1;
    // Grows by 5 with each entry: 5 for the first, 10 for the second, 15 for the third.
    record.num = 5 * p + 5;
    record.locked = !Owned(owned, record.id);
    if (gun) {
      // An id without configuration keeps its entry, with iconUrl left at its default.
      if (const GunData* config = data.GetGunData(record.id)) record.iconUrl = config->iconUrl;
    } else if (const TargetData* config = data.GetTargetData(record.id)) {
      record.iconUrl = config->iconUrl;
    }
    item.SetData(record);
    list.emplace_back(&item);
  }
  return list;
}

// --- buttons ---

void UI_ShopPanel::OnBtnCloseClick() {
  Notify(NoticeConfig::NOTICE_PLAY_BUTTON);
  Logger::Log("--- OnBtnCloseClick");
  UIManager::OnCloseUI(UIConfig::UI_SHOP);
}

void UI_ShopPanel::OnGunBtnWatch() {
  Notify(NoticeConfig::NOTICE_PLAY_BUTTON);
  // Only starts the video. The gold is added by shopVideoReward when NOTICE_SHOP_VIDEO_COMPLETE
  // arrives.
  SDKManager::GetInstance().ShowRewardedVideo(SDKManager::TYPE_GAIN_GOLD);
  InfoCollect::GetInstance().clickSend("Click_Get_Coin");
  Logger::Log("--- OnGunBtnWatch");
}

// The target page's video pays the same way as the gun page's.
void UI_ShopPanel::OnTargetBtnWatch() {
  Notify(NoticeConfig::NOTICE_PLAY_BUTTON);
  SDKManager::GetInstance().ShowRewardedVideo(SDKManager::TYPE_GAIN_GOLD);
  InfoCollect::GetInstance().clickSend("Click_Get_Coin");
  Logger::Log("--- OnTargetBtnWatch");
}

// Switches the "blockInput" object, which is looked up anew on each call. Whoever turns it on must
// make sure that a later step turns it off, or the shop stays covered.
void UI_ShopPanel::SetInputBlock(bool shown) {
  engine::Object* block = Utils::GetChildSceneObject(UIRoot(), "blockInput");
  if (!block) {
    Logger::LogError("{}: no 'blockInput'; the shop takes taps during the unlock", PATH);
    return;
  }
  SetShown(block, shown);
}

// Counts the locked guns among the built entries, then either unlocks the only one left or
// prepares the highlight run. Nothing is charged when a run starts; showRandomPickBox takes the
// gold at its end.
void UI_ShopPanel::OnGunBtnUnlock() {
  Logger::Log("--- OnGunBtnUnlock");
  Notify(NoticeConfig::NOTICE_PLAY_BUTTON);
  PlayerInfoManager& player = PlayerInfoManager::GetInstance();
  int locked = 0;
  int lastLocked = 0;
  for (const engine::Handle<ShopItem>& item : _listGun) {
    if (!item) continue;
    const int id = item->Data().id;
    if (Owned(player.OwnedGunList(), id)) continue;
    locked += 1;
    lastLocked = id;
  }
  // Both early returns, nothing locked and not enough gold, come before the input block, so
  // neither leaves it on.
  if (locked == 0) return;
  const GameDataManager& data = GameDataManager::GetInstance();
  const auto cost = [&] {
    return data.GetGunCostForRandomUnlock(static_cast<int>(player.OwnedGunList().size()));
  };
  if (!player.affordable(cost())) return;
  InfoCollect::GetInstance().clickSend("Click_Unlcok_Weapon");
  SetInputBlock(true);
  Logger::Log("unlock gun num={}", locked);
  // With one gun left there is nothing to draw, so the highlight run is skipped and the block is
  // lifted within this call.
  if (locked == 1) {
    player.popY = 0;
    {
      // The gun and the coins it costs are one commit.
      const auto commit = DataManager::Transaction();
      player.UnlockGun(lastLocked);
      player.AddGold(-cost());
    }
    SetInputBlock(false);
    ShowNewGun(lastLocked);
    return;
  }
  const int entries = static_cast<int>(_listGun.size());
  // Both bounds are inclusive and match the ids 1 to entries that BuildList assigned, so a drawn
  // number is used directly as a gun id.
  std::uniform_int_distribution<int> draw(1, entries);
  randomPickIndex.clear();
  // Draws as many picks as there are locked guns, skipping owned ids and immediate repeats, which
  // would show no visible move. An id may return later: with 2, 4 and 5 locked, the picks may be
  // 4, 2, 4, and gun 4 wins. The loop can finish because at least two guns are locked here, so
  // another pick than the last one exists.
  while (static_cast<int>(randomPickIndex.size()) < locked) {
    const int c = draw(Utils::Random());
    if (Owned(player.OwnedGunList(), c)) continue;
    if (!randomPickIndex.empty() && randomPickIndex.back() == c) continue;
    randomPickIndex.push_back(c);
  }
  showRandomPickBox(randomPickIndex);
}

// Performs one step per call, with the sequence as its only progress marker. For {4, 2, 5} the
// first three calls highlight 4, 2 and 5, zeroing each slot; the fourth finds only zeros, pays and
// unlocks 5. Zero can mark a used slot because ids start at 1.
void UI_ShopPanel::showRandomPickBox(std::vector<std::int32_t>& sequence) {
  auto next = std::find_if(sequence.begin(), sequence.end(), [](int id) { return id != 0; });
  if (next != sequence.end()) {
    // Remembered across calls, since the slot is cleared and the final call can no longer read the
    // winner from the sequence.
    idToUnlockGun = *next;
    Notify(NoticeConfig::RANDOM_PICK_BOX, idToUnlockGun);
    *next = 0;
    return;
  }
  PlayerInfoManager& player = PlayerInfoManager::GetInstance();
  player.popY = 0;
  {
    // The coins and the gun they buy are one commit.
    const auto commit = DataManager::Transaction();
    // The price is read before UnlockGun, while the owned count does not yet include the new gun.
    player.AddGold(-GameDataManager::GetInstance().GetGunCostForRandomUnlock(
        static_cast<int>(player.OwnedGunList().size())));
    SetInputBlock(false);
    player.UnlockGun(idToUnlockGun);
  }
  ShowNewGun(idToUnlockGun);
}

void UI_ShopPanel::ShowNewGun(int id) {
  // Without the panel the gun is still unlocked; only its presentation is skipped.
  if (!newGun) return;
  _newGunId = id;
  if (engine::ui::Image* icon = new_img_icon.get()) {
    const GunData* config = GameDataManager::GetInstance().GetGunData(id);
    // Stays null when there is no configuration, icon name or resource system. It is set all the
    // same, so the icon of a gun won earlier does not remain.
    std::shared_ptr<const engine::ui::Sprite> sprite;
    if (config && GameContext::resources && !config->iconUrl.empty())
      sprite =
          GameContext::resources->load<engine::ui::Sprite>(ShopItem::ICON_FOLDER + config->iconUrl);
    icon->setSprite(std::move(sprite));
  }
  SetShown(newGun.get(), true);
}

// The same as tapping the new gun's entry, so the two ways of choosing it cannot drift apart.
void UI_ShopPanel::OnNewGunUse() {
  // Takes the id and resets it in one step, so it is already 0 when the entry's click handler
  // runs.
  const int id = std::exchange(_newGunId, 0);
  SetShown(newGun.get(), false);
  for (const engine::Handle<ShopItem>& item : _listGun)
    if (item && item->Data().id == id) item->OnShopItemClick();
}

void UI_ShopPanel::OnNewGunLater() {
  Notify(NoticeConfig::NOTICE_PLAY_BUTTON);
  // The gun is already owned; this only closes the panel and leaves the gun in play unchanged.
  _newGunId = 0;
  SetShown(newGun.get(), false);
}

// The target page mirrors the gun page's random unlock, without the highlight run: a random
// locked target is bought at once for the page's price.
void UI_ShopPanel::OnTargetBtnUnlock() {
  Logger::Log("--- OnTargetBtnUnlock");
  Notify(NoticeConfig::NOTICE_PLAY_BUTTON);
  PlayerInfoManager& player = PlayerInfoManager::GetInstance();
  std::vector<ShopItem*> locked;
  // Collects the candidates first, so a single draw settles the result. The raw pointers are used
  // only within this call.
  for (const engine::Handle<ShopItem>& item : _listTarget)
    if (item && !Owned(player.OwnedTargetList(), item->Data().id)) locked.push_back(item.get());
  if (locked.empty()) return;
  // Fixed before the purchase, so the amount checked is the amount charged even though unlocking
  // changes the owned count.
  const int cost = GameDataManager::GetInstance().GetTargetCostForRandomUnlock(
      static_cast<int>(player.OwnedTargetList().size()));
  if (!player.affordable(cost)) return;
  // Relies on the empty check above: with no candidates, size() - 1 would wrap around to a huge
  // upper bound.
  std::uniform_int_distribution<std::size_t> draw(0, locked.size() - 1);
  ShopItem& won = *locked[draw(Utils::Random())];
  player.popY = 0;
  {
    const auto commit = DataManager::Transaction();
    player.AddGold(-cost);
    player.UnlockTarget(won.Data().id);
  }
  // Updates the won entry directly, because OnUnlockTargetNotice does not refresh the target list.
  ShopItemData record = won.Data();
  record.locked = false;
  won.SetData(record);
}

// --- notices ---

void UI_ShopPanel::OnUnlockGunNotice(int, const std::any&) {
  Logger::Log("解锁枪支");
  OnRefreshUnlockGun();
}

// Recomputes each gun entry from the owned list instead of changing only the new one, so repeating
// it gives the same result.
void UI_ShopPanel::OnRefreshUnlockGun() {
  const PlayerInfoManager& player = PlayerInfoManager::GetInstance();
  const GameDataManager& data = GameDataManager::GetInstance();
  for (const engine::Handle<ShopItem>& item : _listGun) {
    if (!item) continue;
    ShopItemData record = item->Data();
    record.locked = !Owned(player.OwnedGunList(), record.id);
    const GunData* config = data.GetGunData(record.id);
    record.iconUrl = config ? config->iconUrl : "";
    item->SetData(record);
  }
}

void UI_ShopPanel::OnUnlockTargetNotice(int, const std::any&) {}

void UI_ShopPanel::randomPickNext(int, const std::any&) {
  showRandomPickBox(randomPickIndex);
}

// The tag is a gun id. Comparing it with each entry also clears the earlier selection, and an id
// that matches no entry clears them all.
void UI_ShopPanel::setSelectBox(int tag, const std::any&) {
  for (const engine::Handle<ShopItem>& item : _listGun)
    if (item) item->setSelectBox(item->Data().id == tag);
}

void UI_ShopPanel::shopVideoReward(int, const std::any&) {
  PlayerInfoManager& player = PlayerInfoManager::GetInstance();
  player.popY = 0;
  // The reward is looked up by the number of guns owned when the notice arrives, not when the
  // video was started.
  player.AddGold(GameDataManager::GetInstance().GetWatchADRewardInUnlockGun(
      static_cast<int>(player.OwnedGunList().size())));
  Notify(NoticeConfig::NOTICE_PLAY_GOLD_SOUND);
}

}  // namespace game
