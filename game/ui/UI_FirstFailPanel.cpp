/*
 * Fills the first-fail card from the player record and ties its one button to a restart of the
 * level. FindWidgets sets the texts, score card and covers and starts the entrance, which
 * OnFrameUpdate moves on. The button handler clears the obstacles, closes the screen and asks for
 * the reset, in that order.
 */
#include "game/ui/UI_FirstFailPanel.h"

#include <string>

#include "engine/ui/graphics.h"
#include "game/core/I18nManager.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"
#include "game/player/PlayerInfoManager.h"
#include "game/ui/UIManager.h"

namespace game {

UI_FirstFailPanel::UI_FirstFailPanel(int uiId, int hideType)
    : OneButtonScreen(uiId, hideType, PATH, "the first-fail screen") {}

void UI_FirstFailPanel::FindWidgets(engine::Object& root) {
  const PlayerInfoManager& player = PlayerInfoManager::GetInstance();
  tryAgain =
      result_screens::SetLayeredText(&root, "text_try", I18nManager::GetString("fail"), PATH);
  const result_screens::ScoreCard card =
      result_screens::SetScoreCard(&root, result_screens::FailRoadCaption(player.Level()), PATH);
  scoreText = card.score;
  bestScoreText = card.best;

  cover = result_screens::FindCovers(&root, PATH);
  result_screens::ShowFailCovers(cover, player.Level());
  // Started once the card has its texts and covers, so OnFrameUpdate brings in a finished card.
  _entrance.Begin(root);
}

void UI_FirstFailPanel::OnFrameUpdate(float, float delta) {
  _entrance.Advance(delta);
}

void UI_FirstFailPanel::OnBtnRestartClick() {
  NoticeDispatcher& bus = NoticeDispatcher::GetInstance();
  bus.Notify(NoticeConfig::NOTICE_CLEAR_ALL_OBSTACLES, 0);
  UIManager::OnCloseUI(UIConfig::UI_FIRST_FAIL);
  // The screen is gone now; the stage flow's reaction runs without it.
  bus.Notify(NoticeConfig::NOTICE_RESET_CURRENT_LEVEL, 0);
}

}  // namespace game
