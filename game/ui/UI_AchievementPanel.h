#pragma once
/// The achievements screen: the goals of "Config/reward" in a scrolling list (ItemAchievement).
///
/// A goal whose threshold the player has reached and which is not claimed yet offers two
/// buttons: claim its gold, or watch a rewarded video and claim twice that. A claimed goal shows
/// its claimed mark for good. Thresholds are judged each time the screen opens. The counter shows
/// how many goals are claimed of how many there are.
///
/// Made from "Prefabs/UI/achievement/TaskUI", with one "Prefabs/UI/achievement/item_achievement"
/// a goal; every child it uses is looked up by name and a missing one is logged.

#include <any>
#include <string_view>
#include <vector>

#include "engine/scene/handle.h"
#include "engine/scene/object.h"
#include "engine/scene/subscription.h"
#include "game/ui/UIBase.h"

namespace engine::ui {
class Button;
class ScrollRect;
class Text;
}  // namespace engine::ui

namespace game {

class ItemAchievement;

class UI_AchievementPanel : public UIBase, public engine::Tracked {
 public:
  static constexpr const char* PATH = "Prefabs/UI/achievement/TaskUI";
  static constexpr const char* ITEM_PATH = "Prefabs/UI/achievement/item_achievement";
  /// The room of one goal in the list and the gap between two, reference pixels.
  static constexpr float ROW_HEIGHT = 200.0f;
  static constexpr float GAP = 16.0f;

  explicit UI_AchievementPanel(int uiId, int hideType = HIDE_DESTORY);

  /// Makes the root from the template, finds the widgets, sets the captions, and shows the
  /// screen.
  void OnInit() override;
  /// Binds the close button and the claim notices, and builds the list afresh.
  void OnShow(int tag, const std::any& data) override;
  /// Drops the subscriptions OnShow made.
  void OnHide(int tag, const std::any& data) override;
  void OnRefreshData(int tag, const std::any& data) override;
  void OnDestroy() override;

  /// Whether the measured value of progress kind `type` has reached `condition`: 1 the score
  /// ever gained, 2 the play days, 3 the level, 4 the near misses; false for any other kind.
  static bool checkIfCanBeClaimed(int type, int condition);
  /// Whether some goal of the reward file can be claimed and is not claimed yet (what the Tasks
  /// button's dot shows). An unreadable file counts as none, without a log line: the screen
  /// names the fault when it opens.
  static bool AnyRewardWaiting();
  /// Builds the goal list from the reward file.
  void InitItem();

 private:
  void FindWidgets(engine::Object& root);
  void Bind();
  /// Shows claimed of all goals; `claiming` is a goal being claimed that is not stored yet.
  void ShowCount(int claiming = -1);
  void OnBtnCloseClick();
  void onAchievementRewardNotice(int tag, const std::any& data);
  void onAchievementReward2Notice(int tag, const std::any& data);

  engine::Handle<engine::ui::Text> _text_title;
  engine::Handle<engine::ui::Text> _text_achievements;
  engine::Handle<engine::ui::Text> _text_num;
  engine::Handle<engine::ui::Button> _btn_close;
  engine::Handle<engine::ui::ScrollRect> _scrollRect_achievements;
  engine::Handle<engine::Object> _Viewport;
  engine::Handle<engine::Object> _Content;
  engine::Handle<engine::Object> imgBg;
  std::vector<engine::Handle<ItemAchievement>> _list;
  /// Goals in the reward file, as the last list build read it.
  int _goals = 0;
  /// The buttons' and notices' registrations, kept while the screen is shown.
  std::vector<engine::Subscription> _subscriptions;
};

}  // namespace game
