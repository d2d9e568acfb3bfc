/*
 * Fills the texts of a one-button result screen and, when the button is pressed, moves play on.
 * The press works in a fixed order: the bonus state is ended, the obstacles are cleared, the
 * screen closes, the next level is requested and the advert comes last.
 */
#include "game/ui/UI_BonusCompletePanel.h"

#include <string>

#include "engine/ui/graphics.h"
#include "game/core/I18nManager.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"
#include "game/platform/SDKManager.h"
#include "game/player/PlayerInfoManager.h"
#include "game/ui/ResultScreens.h"
#include "game/ui/ScreenParts.h"
#include "game/ui/UIManager.h"

namespace game {

using engine::ui::Text;
using screen_parts::Widget;

UI_BonusCompletePanel::UI_BonusCompletePanel(int uiId, int hideType)
    : OneButtonScreen(uiId, hideType, PATH, "the bonus-complete screen") {}

void UI_BonusCompletePanel::FindWidgets(engine::Object& root) {
  tryAgain =
      result_screens::SetLayeredText(&root, "text_try", I18nManager::GetString("uiBonus"), PATH);
  scoreText = Widget<Text>(&root, "text_score", "Text", PATH);
  if (Text* gold = scoreText.get())
    gold->setText(std::to_string(PlayerInfoManager::GetInstance().goldOneStage()));
}

void UI_BonusCompletePanel::OnBtnRestartClick() {
  NoticeDispatcher& bus = NoticeDispatcher::GetInstance();
  // Reset before the first notice, so that a listener reading the flag in response already finds
  // the bonus level over.
  PlayerInfoManager::GetInstance().runGoldLevel = false;
  bus.Notify(NoticeConfig::NOTICE_CLEAR_ALL_OBSTACLES, 0);
  // The base class's button handling leads here, so the screen is closed from within its own
  // method and no member may be used afterwards.
  UIManager::OnCloseUI(UIConfig::UI_GOLD_SUCCESS);
  // The screen is gone now: what follows touches only the bus and the adverts bridge.
  bus.Notify(NoticeConfig::NOTICE_GOTO_NEXT_LEVEL, 0);
  SDKManager::GetInstance().ShowInterstitial();
}

}  // namespace game
