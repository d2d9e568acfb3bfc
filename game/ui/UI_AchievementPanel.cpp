/*
 * Lists the reward goals with their progress and keeps the claimed counter current. OnInit finds
 * the widgets and ends in OnInitEnd, which shows the screen; each OnShow binds the close button
 * and the two claim notices, then InitItem rebuilds the entries from the reward file and the
 * player's record. A goal's id is its position in that file, and the claim record, the entries and
 * the notices' tags all use it, so reordering the file would attach stored claims to other goals.
 * Between builds a claim notice only rewrites the counter.
 */
#include "game/ui/UI_AchievementPanel.h"

#include <algorithm>
#include <optional>
#include <string>

#include "engine/resources/resources.h"
#include "engine/resources/template.h"
#include "engine/scene/scene.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "game/config/ResManager.h"
#include "game/config/RewardGoals.h"
#include "game/core/GameContext.h"
#include "game/core/I18nManager.h"
#include "game/core/Logger.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"
#include "game/player/PlayerInfoManager.h"
#include "game/ui/ItemAchievement.h"
#include "game/ui/ScreenParts.h"
#include "game/ui/UIManager.h"

namespace game {
namespace {

using engine::ui::Button;
using engine::ui::Image;
using engine::ui::RectTransform;
using engine::ui::Text;
using screen_parts::SetShown;

engine::Object* Child(const engine::Object* parent, std::string_view name) {
  return screen_parts::Child(parent, name, UI_AchievementPanel::PATH);
}
template <class T>
T* Widget(const engine::Object* parent, std::string_view name, std::string_view kind) {
  return screen_parts::Widget<T>(parent, name, kind, UI_AchievementPanel::PATH);
}

void SetCaption(const engine::Handle<Text>& text, std::string_view key) {
  if (Text* t = text.get()) t->setText(I18nManager::GetString(key));
}

// The measured value of a kind of progress, or none for a kind that is not measured.
std::optional<int> Measured(int type) {
  const PlayerInfoManager& player = PlayerInfoManager::GetInstance();
  switch (type) {
    case 1:
      return player.AccumulateScore();
    case 2:
      return player.PlayDays();
    case 3:
      return player.Level();
    case 4:
      return player.NearMiss();
    // None rather than 0, because 0 would count as reached for a goal whose condition is 0.
    default:
      return std::nullopt;
  }
}

// The goals of the reward file; an unreadable file gives none, logged unless `quiet`. The
// start-up stops on a file with a fault, so a fault here is a file changed since.
std::vector<RewardGoal> ReadGoals(bool quiet = false) {
  if (!GameContext::resources) return {};
  RewardGoals read = RewardGoals::Load(*GameContext::resources);
  if (!read.fault.empty() && !quiet) Logger::LogError("{}; the list stays empty", read.fault);
  return std::move(read.goals);
}

// The bar under a goal: how far the measured value has come toward the threshold.
void ShowProgress(engine::Object& entry, std::optional<int> value, int condition) {
  // With a condition of 50, a value of 20 shows "20/50" and fills 0.4, and a value of 80 is held
  // at "50/50" and a full bar. A condition of 0 avoids the division and shows full; an unmeasured
  // kind shows an empty bar and no text. The inner max keeps the upper bound from falling below 0,
  // which std::clamp requires.
  engine::Object* bar = screen_parts::Child(&entry, "img_progress", UI_AchievementPanel::ITEM_PATH);
  const int reached = value ? std::clamp(*value, 0, std::max(condition, 0)) : 0;
  if (Image* fill = Utils::GetChildByName<Image>(bar, "img_fill"))
    fill->setFillAmount(condition > 0 ? static_cast<float>(reached) / static_cast<float>(condition)
                        : value       ? 1.0f
                                      : 0.0f);
  if (Text* text = Utils::GetChildByName<Text>(bar, "text_progress"))
    text->setText(value ? fmt::format("{}/{}", reached, condition) : "");
}

}  // namespace

UI_AchievementPanel::UI_AchievementPanel(int uiId, int hideType) : UIBase(uiId, hideType) {}

// A template that cannot be made is logged and the steps still run: the widget handles stay empty,
// and the captions, the binding and the list each check theirs before use.
void UI_AchievementPanel::OnInit() {
  UIBase::OnInit();
  UIRoot(ResManager::GetResourcesSceneObject(PATH));
  if (engine::Object* root = UIRoot()) {
    FindWidgets(*root);
  } else {
    Logger::LogError("the achievements screen's template \"{}\" cannot be made", PATH);
  }
  SetCaption(_text_title, "achievement");
  SetCaption(_text_achievements, "achievements");
  OnRefreshData(0, {});
  // Last, because showing the screen leads to InitItem, which needs the _Content that FindWidgets
  // looked up.
  OnInitEnd();
}

void UI_AchievementPanel::FindWidgets(engine::Object& root) {
  imgBg = Child(Child(&root, "Offset"), "img_bg");
  _text_title = Widget<Text>(imgBg.get(), "text_title", "Text");
  _text_achievements = Widget<Text>(imgBg.get(), "text_achievements", "Text");
  _text_num = Widget<Text>(imgBg.get(), "text_num", "Text");
  _btn_close = Widget<Button>(imgBg.get(), "btn_close", "Button");
  _scrollRect_achievements =
      Widget<engine::ui::ScrollRect>(imgBg.get(), "scrollRect_achievements", "ScrollRect");
  // Viewport and Content are nested under the scroll rect, so each lookup starts from the one
  // before; the check keeps a missing scroll rect from being dereferenced.
  _Viewport =
      Child(_scrollRect_achievements ? &_scrollRect_achievements->object() : nullptr, "Viewport");
  _Content = Child(_Viewport.get(), "Content");
}

// Nothing to do on a refresh, as OnShow builds the whole list.
void UI_AchievementPanel::OnRefreshData(int, const std::any&) {}

void UI_AchievementPanel::OnShow(int tag, const std::any& data) {
  UIBase::OnShow(tag, data);
  Bind();
  InitItem();
}

void UI_AchievementPanel::OnHide(int tag, const std::any& data) {
  UIBase::OnHide(tag, data);
  _subscriptions.clear();
}

void UI_AchievementPanel::OnDestroy() {
  // Needed besides OnHide, since UIManager::OnDestroy ends screens without hiding them first.
  _subscriptions.clear();
  UIBase::OnDestroy();
}

void UI_AchievementPanel::Bind() {
  // OnShow can run again on a screen already shown; a second set of subscriptions would handle
  // each click and notice twice. The notice subscriptions below are added in every binding, so a
  // non-empty list means bound.
  if (!_subscriptions.empty()) return;
  if (Button* close = _btn_close.get())
    _subscriptions.push_back(
        close->onClick().subscribe(*this, &UI_AchievementPanel::OnBtnCloseClick));
  NoticeDispatcher& bus = NoticeDispatcher::GetInstance();
  _subscriptions.push_back(
      bus.Subscribe(NoticeConfig::NOTICE_ACHIEVEMENT_REWARD,
                    NoticeDataListener(this, &UI_AchievementPanel::onAchievementRewardNotice)));
  _subscriptions.push_back(
      bus.Subscribe(NoticeConfig::NOTICE_ACHIEVEMENT_REWARD2,
                    NoticeDataListener(this, &UI_AchievementPanel::onAchievementReward2Notice)));
}

void UI_AchievementPanel::OnBtnCloseClick() {
  Logger::Log("--- OnBtnCloseClick");
  // Must stay the last statement: with HIDE_DESTORY this call frees the panel before it returns.
  UIManager::OnCloseUI(UIConfig::UI_ACHIEVEMENT);
}

// The threshold itself counts: for kind 3 with condition 10, level 10 is enough and level 9 is
// not.
bool UI_AchievementPanel::checkIfCanBeClaimed(int type, int condition) {
  const std::optional<int> value = Measured(type);
  return value && *value >= condition;
}

// Uses the same test as InitItem's claim buttons, and stops at the first goal that passes.
bool UI_AchievementPanel::AnyRewardWaiting() {
  const std::vector<RewardGoal> goals = ReadGoals(true);
  const PlayerInfoManager& player = PlayerInfoManager::GetInstance();
  for (std::size_t i = 0; i < goals.size(); ++i)
    if (!player.checkClaimed(static_cast<int>(i)) &&
        checkIfCanBeClaimed(goals[i].rewardType, goals[i].condition))
      return true;
  return false;
}

void UI_AchievementPanel::InitItem() {
  // Opening the open screen again builds the list afresh: the goals built before go, or every
  // goal would stand in the list twice.
  for (const engine::Handle<ItemAchievement>& item : _list) {
    // An entry that is already gone leaves an empty handle, which is skipped.
    if (!item) continue;
    engine::Object& entry = item->object();
    // Takes the old entry out of view at once, whenever the scene carries out the destruction.
    entry.setActive(false);
    if (entry.scene()) entry.scene()->destroy(entry);
  }
  _list.clear();
  // Zeroed before the early returns below, so that ShowCount writes "0/0" when no list can be
  // built.
  _goals = 0;

  engine::Object* content = _Content.get();
  if (!content || !content->scene()) {
    ShowCount();
    return;
  }
  const std::vector<RewardGoal> goals = ReadGoals();
  const auto entry =
      GameContext::resources ? GameContext::resources->load<engine::Template>(ITEM_PATH) : nullptr;
  if (!entry) {
    Logger::LogError("the goal template \"{}\" cannot be loaded", ITEM_PATH);
    ShowCount();
    return;
  }
  _goals = static_cast<int>(goals.size());
  // Height is one gap on top plus a row and a gap for each goal: three goals need 16 + 3 × 216 =
  // 664. The width is left alone.
  if (auto* rect = content->getComponent<RectTransform>())
    rect->setSizeDelta(
        glm::vec2(rect->sizeDelta().x, GAP + static_cast<float>(_goals) * (ROW_HEIGHT + GAP)));
  const PlayerInfoManager& player = PlayerInfoManager::GetInstance();
  for (int i = 0; i < _goals; ++i) {
    const RewardGoal& goal = goals[static_cast<std::size_t>(i)];
    engine::Object& copy = content->scene()->instantiate(entry->root(), content);
    // Named by id, so each goal can be told apart in the tree.
    copy.setName(fmt::format("{}_{}", copy.name(), i));
    // Anchored to the top centre, each row's middle lies below the content's top edge: row 0 at
    // -(16 + 100) = -116, row 1 at -(16 + 216 + 100) = -332. This must use the same row height and
    // gap as the content's height above, or the last row would miss the end of the list.
    if (auto* rect = copy.getComponent<RectTransform>()) {
      rect->setAnchorMin(glm::vec2(0.5f, 1.0f));
      rect->setAnchorMax(glm::vec2(0.5f, 1.0f));
      rect->setAnchoredPosition(
          glm::vec2(0.0f, -(GAP + static_cast<float>(i) * (ROW_HEIGHT + GAP) + ROW_HEIGHT * 0.5f)));
    }
    auto& item = copy.addComponent<ItemAchievement>();
    ItemAchievementData record;
    record.id = i;
    record.index = i;
    record.desc = goal.desc;
    record.num = goal.coin;
    item.SetData(record);
    _list.emplace_back(&item);

    const int type = goal.rewardType;
    const int condition = goal.condition;
    // Both buttons go together: they show for a goal that is reached and unclaimed, and are hidden
    // otherwise.
    const bool claimable = checkIfCanBeClaimed(type, condition) && !player.checkClaimed(i);
    SetShown(Utils::GetChildSceneObject(&copy, "btn_reward"), claimable);
    SetShown(Utils::GetChildSceneObject(&copy, "btn_reward2"), claimable);
    // Only switched on here; the entry is a fresh copy, so no mark from an earlier build can
    // linger.
    if (player.checkClaimed(i)) SetShown(Utils::GetChildSceneObject(&copy, "img_claimed"), true);
    ShowProgress(copy, Measured(type), condition);
  }
  ShowCount();
}

// Claimed goals of all the goals listed. A goal being claimed is counted from its claim notice
// on, which comes before the claim is stored.
void UI_AchievementPanel::ShowCount(int claiming) {
  // With goals 0 and 1 stored of 10 and goal 4 being claimed, the text reads "3/10". If goal 4 is
  // stored already, the single condition still counts it once. The default -1 matches no id, so
  // only stored claims count.
  Text* text = _text_num.get();
  if (!text) return;
  const PlayerInfoManager& player = PlayerInfoManager::GetInstance();
  int claimed = 0;
  for (int id = 0; id < _goals; ++id)
    if (player.checkClaimed(id) || id == claiming) claimed += 1;
  text->setText(fmt::format("{}/{}", claimed, _goals));
}

// The notice's tag is the id of the goal being claimed.
void UI_AchievementPanel::onAchievementRewardNotice(int tag, const std::any&) {
  ShowCount(tag);
}

void UI_AchievementPanel::onAchievementReward2Notice(int tag, const std::any&) {
  ShowCount(tag);
}

}  // namespace game
