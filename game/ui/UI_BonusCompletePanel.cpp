#include "game/ui/UI_BonusCompletePanel.h"

#include <string>

#include "engine/ui/graphics.h"
#include "engine/ui/selectable.h"
#include "game/core/I18nManager.h"
#include "game/core/Logger.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"
#include "game/core/ResManager.h"
#include "game/platform/SDKManager.h"
#include "game/player/PlayerInfoManager.h"
#include "game/ui/ResultScreens.h"
#include "game/ui/ScreenParts.h"
#include "game/ui/UIManager.h"

namespace game {

using engine::ui::Button;
using engine::ui::Text;
using screen_parts::Widget;

UI_BonusCompletePanel::UI_BonusCompletePanel(int uiId, int hideType) : UIBase(uiId, hideType) {}

UI_BonusCompletePanel::~UI_BonusCompletePanel() {
  // A screen dropped without being closed (the manager reset) must not stay on the bus.
  Unbind();
}

void UI_BonusCompletePanel::OnInit() {
  UIBase::OnInit();
  UIRoot(ResManager::GetResourcesSceneObject(PATH));
  if (engine::Object* root = UIRoot())
    FindWidgets(*root);
  else
    Logger::LogError(
        fmt::format("the bonus-complete screen's template \"{}\" cannot be made", PATH));
  OnRefreshData(0, {});
  OnInitEnd();
}

void UI_BonusCompletePanel::FindWidgets(engine::Object& root) {
  btn_restart = Widget<Button>(&root, "tick_img", "Button", PATH);
  tryAgain =
      result_screens::SetLayeredText(&root, "text_try", I18nManager::GetString("uiBonus"), PATH);
  scoreText = Widget<Text>(&root, "text_score", "Text", PATH);
  if (Text* gold = scoreText.get())
    gold->setText(std::to_string(PlayerInfoManager::GetInstance().goldOneStage()));
}

void UI_BonusCompletePanel::OnShow(int tag, const std::any& data) {
  UIBase::OnShow(tag, data);
  Bind();
}

void UI_BonusCompletePanel::OnHide(int tag, const std::any& data) {
  UIBase::OnHide(tag, data);
  Unbind();
}

void UI_BonusCompletePanel::OnDestroy() {
  Unbind();
  UIBase::OnDestroy();
}

void UI_BonusCompletePanel::OnRefreshData(int, const std::any&) {}

void UI_BonusCompletePanel::Bind() {
  if (_bound) return;
  _bound = true;
  if (Button* next = btn_restart.get())
    next->onClick().addListener(*this, &UI_BonusCompletePanel::OnBtnRestartClick);
  NoticeDispatcher::GetInstance().Register(
      NoticeConfig::NOTICE_CHANGE_PLAYER_INFO,
      NoticeDataListener(this, &UI_BonusCompletePanel::OnRefreshData));
}

void UI_BonusCompletePanel::Unbind() {
  if (!_bound) return;
  _bound = false;
  if (Button* next = btn_restart.get())
    next->onClick().removeListener(*this, &UI_BonusCompletePanel::OnBtnRestartClick);
  NoticeDispatcher::GetInstance().Unregister(
      NoticeConfig::NOTICE_CHANGE_PLAYER_INFO,
      NoticeDataListener(this, &UI_BonusCompletePanel::OnRefreshData));
}

void UI_BonusCompletePanel::OnBtnRestartClick() {
  NoticeDispatcher& bus = NoticeDispatcher::GetInstance();
  PlayerInfoManager::GetInstance().runGoldLevel = false;
  bus.Notify(NoticeConfig::NOTICE_CLEAR_ALL_OBSTACLES, 0);
  UIManager::OnCloseUI(UIConfig::UI_GOLD_SUCCESS);
  // The screen is gone now: what follows touches only the bus and the adverts bridge.
  bus.Notify(NoticeConfig::NOTICE_GOTO_NEXT_LEVEL, 0);
  SDKManager::GetInstance().ShowInterstitial();
}

}  // namespace game
