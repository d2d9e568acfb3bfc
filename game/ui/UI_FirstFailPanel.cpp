#include "game/ui/UI_FirstFailPanel.h"

#include <string>

#include "engine/ui/graphics.h"
#include "engine/ui/selectable.h"
#include "game/core/I18nManager.h"
#include "game/core/Logger.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"
#include "game/core/ResManager.h"
#include "game/player/PlayerInfoManager.h"
#include "game/ui/ScreenParts.h"
#include "game/ui/UIManager.h"

namespace game {

using engine::ui::Button;
using screen_parts::Widget;

UI_FirstFailPanel::UI_FirstFailPanel(int uiId, int hideType) : UIBase(uiId, hideType) {}

UI_FirstFailPanel::~UI_FirstFailPanel() {
  // A screen dropped without being closed (the manager reset) must not stay on the bus.
  Unbind();
}

void UI_FirstFailPanel::OnInit() {
  UIBase::OnInit();
  UIRoot(ResManager::GetResourcesSceneObject(PATH));
  if (engine::Object* root = UIRoot())
    FindWidgets(*root);
  else
    Logger::LogError(fmt::format("the first-fail screen's template \"{}\" cannot be made", PATH));
  OnRefreshData(0, {});
  OnInitEnd();
}

void UI_FirstFailPanel::FindWidgets(engine::Object& root) {
  const PlayerInfoManager& player = PlayerInfoManager::GetInstance();
  btn_restart = Widget<Button>(&root, "tick_img", "Button", PATH);
  tryAgain =
      result_screens::SetLayeredText(&root, "text_try", I18nManager::GetString("fail"), PATH);
  const result_screens::ScoreCard card = result_screens::SetScoreCard(&root, PATH);
  scoreText = card.score;
  bestScoreText = card.best;

  cover = result_screens::FindCovers(&root, PATH);
  result_screens::ShowFailCovers(cover, player.Level());
}

void UI_FirstFailPanel::OnShow(int tag, const std::any& data) {
  UIBase::OnShow(tag, data);
  Bind();
}

void UI_FirstFailPanel::OnHide(int tag, const std::any& data) {
  UIBase::OnHide(tag, data);
  Unbind();
}

void UI_FirstFailPanel::OnDestroy() {
  Unbind();
  UIBase::OnDestroy();
}

void UI_FirstFailPanel::OnRefreshData(int, const std::any&) {}

void UI_FirstFailPanel::Bind() {
  if (_bound) return;
  _bound = true;
  if (Button* restart = btn_restart.get())
    restart->onClick().addListener(*this, &UI_FirstFailPanel::OnBtnRestartClick);
  NoticeDispatcher::GetInstance().Register(
      NoticeConfig::NOTICE_CHANGE_PLAYER_INFO,
      NoticeDataListener(this, &UI_FirstFailPanel::OnRefreshData));
}

void UI_FirstFailPanel::Unbind() {
  if (!_bound) return;
  _bound = false;
  if (Button* restart = btn_restart.get())
    restart->onClick().removeListener(*this, &UI_FirstFailPanel::OnBtnRestartClick);
  NoticeDispatcher::GetInstance().Unregister(
      NoticeConfig::NOTICE_CHANGE_PLAYER_INFO,
      NoticeDataListener(this, &UI_FirstFailPanel::OnRefreshData));
}

void UI_FirstFailPanel::OnBtnRestartClick() {
  NoticeDispatcher& bus = NoticeDispatcher::GetInstance();
  bus.Notify(NoticeConfig::NOTICE_CLEAR_ALL_OBSTACLES, 0);
  UIManager::OnCloseUI(UIConfig::UI_FIRST_FAIL);
  // The screen is gone now; the stage flow's reaction runs without it.
  bus.Notify(NoticeConfig::NOTICE_RESET_CURRENT_LEVEL, 0);
}

}  // namespace game
