/*
 * Builds what the result screens say and carries one such screen from opening to closing. The
 * captions and covers come from arithmetic on the level number within its run of five, while the
 * scores and the last level come from the player record. OneButtonScreen makes its root once in
 * OnInit and lets the derived class fill it. It then listens to the button and the player notice
 * only between OnShow and OnHide.
 */
#include "game/ui/ResultScreens.h"

#include <algorithm>

#include "engine/ui/graphics.h"
#include "engine/ui/selectable.h"
#include "game/config/ResManager.h"
#include "game/core/I18nManager.h"
#include "game/core/Logger.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"
#include "game/player/PlayerInfoManager.h"
#include "game/ui/ScreenParts.h"

namespace game::result_screens {

using screen_parts::Child;
using screen_parts::Widget;

namespace {

// Levels of the run of five that `level` belongs to, cleared before it (level 1 is the first of
// its run; below 1 counts as 1).
int LevelsClearedBefore(int level) {
  // Level 7 gives (7 - 1) % 5 = 1 and level 11 gives 0. Without the clamp level 0 would give -1,
  // since the remainder keeps the sign.
  return (std::max(level, 1) - 1) % CELLS;
}

// The last level of the run of five that `level` belongs to: the bonus level comes after it.
int RunEnd(int level) {
  // Level 7 has one level cleared before it, so its run ends at 7 + (4 - 1) = 10; level 10 gives
  // itself.
  return std::max(level, 1) + (CELLS - 1 - LevelsClearedBefore(level));
}

// The caption for a player whose next level to clear is `first`, in the run that ends at
// `runEnd`. The last level played leads to the all-done screen, not to a bonus level.
std::string RoadCaption(int first, int runEnd) {
  const int last = PlayerInfoManager::LastLevel();
  // If the last level were 20, a failure at 18 would have its run end at 20 and count 20 - 18 + 1
  // = 3 levels to the finish.
  if (runEnd >= last) {
    const int toFinish = last - first + 1;
    if (toFinish <= 1) return I18nManager::GetString("finishOneToGo");
    return I18nManager::GetString("finishToGo", {std::to_string(toFinish)});
  }
  const int toBonus = runEnd - first + 1;
  // Zero comes from the success caption: after level 10 the next level is 11 but the run still
  // ends at 10, so 10 - 11 + 1 = 0.
  if (toBonus <= 0) return I18nManager::GetString("bonusNext");
  if (toBonus == 1) return I18nManager::GetString("bonusOneToGo");
  return I18nManager::GetString("bonusToGo", {std::to_string(toBonus)});
}

}  // namespace

engine::ui::Text* SetLayeredText(const engine::Object* root, std::string_view name,
                                 const std::string& text, std::string_view where) {
  auto* shadow = Widget<engine::ui::Text>(root, name, "Text", where);
  if (!shadow) return nullptr;
  shadow->setText(text);
  // The face is looked up under the shadow's own object, not under root. If it is missing, the
  // shadow keeps its new text and is still returned.
  if (auto* face = Widget<engine::ui::Text>(&shadow->object(), "text", "Text", where))
    face->setText(text);
  return shadow;
}

ScoreCard SetScoreCard(const engine::Object* root, const std::string& road,
                       std::string_view where) {
  const PlayerInfoManager& player = PlayerInfoManager::GetInstance();
  ScoreCard card;
  card.score = SetLayeredText(root, "text_score", std::to_string(player.Score()), where);
  card.best = SetLayeredText(
      root, "text_score_best",
      I18nManager::GetString("best") + ":" + std::to_string(player.BestScore()), where);
  SetLayeredText(root, "text_next", road, where);
  return card;
}

std::string FailRoadCaption(int level) {
  return RoadCaption(level, RunEnd(level));
}

std::string SuccessRoadCaption(int level) {
  // The run is that of the cleared level, not of the next one. Taken from level + 1, level 10
  // would give a run ending at 15 and the bonus caption would not appear.
  return RoadCaption(level + 1, RunEnd(level));
}

Covers FindCovers(const engine::Object* root, std::string_view where) {
  Covers covers;
  // If "bonus" itself is missing, that is the one line logged: the lookups below pass null on
  // quietly and all five covers stay null.
  engine::Object* cells = Child(root, "bonus", where);
  for (int i = 0; i < CELLS; ++i)
    covers[static_cast<std::size_t>(i)] =
        Child(Child(cells, "bonus" + std::to_string(i + 1), where), "cover", where);
  return covers;
}

void ShowFailCovers(const Covers& covers, int level) {
  const int cleared = LevelsClearedBefore(level);
  for (int n = 1; n <= CELLS; ++n)
    screen_parts::SetShown(covers[static_cast<std::size_t>(n - 1)].get(), n <= cleared);
}

void ShowSuccessCovers(const Covers& covers, int level) {
  // Level 7 gives m = 2 and shows covers 0 and 1. Level 10 gives 0, which means a full run here,
  // not an empty one.
  const int m = level % CELLS;
  for (int i = 0; i < CELLS; ++i)
    screen_parts::SetShown(covers[static_cast<std::size_t>(i)].get(), m == 0 || i < m);
}

OneButtonScreen::OneButtonScreen(int uiId, int hideType, const char* path, const char* what)
    : UIBase(uiId, hideType), _path(path), _what(what) {}

void OneButtonScreen::OnInit() {
  UIBase::OnInit();
  UIRoot(ResManager::GetResourcesSceneObject(_path));
  if (engine::Object* root = UIRoot()) {
    btn_restart = Widget<engine::ui::Button>(root, "tick_img", "Button", _path);
    FindWidgets(*root);
  } else {
    Logger::LogError("{}'s template \"{}\" cannot be made", _what, _path);
  }
  // Comes after FindWidgets, so an override can count on its widgets having been looked up. It
  // runs, as does OnInitEnd, even when the template could not be made.
  OnRefreshData(0, {});
  OnInitEnd();
}

void OneButtonScreen::OnShow(int tag, const std::any& data) {
  UIBase::OnShow(tag, data);
  Bind();
}

void OneButtonScreen::OnHide(int tag, const std::any& data) {
  UIBase::OnHide(tag, data);
  _subscriptions.clear();
}

void OneButtonScreen::OnDestroy() {
  _subscriptions.clear();
  UIBase::OnDestroy();
}

void OneButtonScreen::OnRefreshData(int, const std::any&) {}

void OneButtonScreen::Bind() {
  // A second OnShow without an OnHide between must not bind again, or one press would run
  // OnBtnRestartClick twice. The notice below is subscribed even when the button is missing, so
  // the list is never empty after a first pass.
  if (!_subscriptions.empty()) return;
  if (engine::ui::Button* button = btn_restart.get())
    _subscriptions.push_back(
        button->onClick().subscribe(*this, &OneButtonScreen::OnBtnRestartClick));
  _subscriptions.push_back(NoticeDispatcher::GetInstance().Subscribe(
      NoticeConfig::NOTICE_CHANGE_PLAYER_INFO,
      NoticeDataListener(this, &OneButtonScreen::OnRefreshData)));
}

}  // namespace game::result_screens
