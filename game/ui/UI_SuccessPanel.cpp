#include "game/ui/UI_SuccessPanel.h"

#include <string>

#include "engine/ui/graphics.h"
#include "game/core/I18nManager.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"
#include "game/platform/InfoCollect.h"
#include "game/platform/SDKManager.h"
#include "game/player/PlayerInfoManager.h"
#include "game/ui/UIManager.h"

namespace game {

UI_SuccessPanel::UI_SuccessPanel(int uiId, int hideType)
    : OneButtonScreen(uiId, hideType, PATH, "the success screen") {}

void UI_SuccessPanel::OnInit() {
  NoticeDispatcher::GetInstance().Notify(NoticeConfig::NOTICE_PLAY_FINISH, 0);
  OneButtonScreen::OnInit();
}

void UI_SuccessPanel::FindWidgets(engine::Object& root) {
  const PlayerInfoManager& player = PlayerInfoManager::GetInstance();
  // The level shown is the one just cleared: the record moves on only when the button is pressed.
  tryAgain = result_screens::SetLayeredText(&root, "text_try",
                                            I18nManager::GetString("level") + " " +
                                                std::to_string(player.Level()) + "\n" +
                                                I18nManager::GetString("clear"),
                                            PATH);
  const result_screens::ScoreCard card =
      result_screens::SetScoreCard(&root, result_screens::SuccessRoadCaption(player.Level()), PATH);
  scoreText = card.score;
  bestScoreText = card.best;
  cover = result_screens::FindCovers(&root, PATH);
  result_screens::ShowSuccessCovers(cover, player.Level());
}

void UI_SuccessPanel::OnBtnRestartClick() {
  NoticeDispatcher& bus = NoticeDispatcher::GetInstance();
  PlayerInfoManager& player = PlayerInfoManager::GetInstance();
  SDKManager::GetInstance().ShowInterstitial();
  bus.Notify(NoticeConfig::NOTICE_CLEAR_ALL_OBSTACLES, 0);
  UIManager::OnCloseUI(UIConfig::UI_SUCCESS);
  // The screen is gone now: what follows touches only the record and the bus.
  const int cleared = player.Level();
  int rightButtons = 0;
  if (cleared % result_screens::CELLS != 0 || cleared == 0) {
    // The stage flow moves the record to the next level before this returns.
    bus.Notify(NoticeConfig::NOTICE_GOTO_NEXT_LEVEL, 0);
    player.runGoldLevel = false;
    rightButtons = 1;
  } else {
    goGold();
  }
  bus.Notify(NoticeConfig::NOTICE_SHOW_RIGHTBUTTONS, rightButtons);
  // Read after the move on: in the ordinary branch the record already holds the next level.
  const int level = player.Level();
  if (level == 5) InfoCollect::GetInstance().clickSend("Lv5Pass");
  if (level == 10) InfoCollect::GetInstance().clickSend("Lv10Pass");
  if (level == 4) InfoCollect::GetInstance().clickSend("Lv5Start");
  if (level == 9) InfoCollect::GetInstance().clickSend("Lv10Start");
}

void UI_SuccessPanel::goGold() {
  PlayerInfoManager& player = PlayerInfoManager::GetInstance();
  player.runGoldLevel = true;
  player.GoldLevel(player.GoldLevel() + 1);
  player.GoldStep(1);
  player.goldOneStage(0);
  NoticeDispatcher& bus = NoticeDispatcher::GetInstance();
  bus.Notify(NoticeConfig::NOTICE_GOTO_GOLD_LEVEL_AND_STEP, 0);
  bus.Notify(NoticeConfig::NOTICE_SHOW_TOP_PROGRESS, 0);
}

}  // namespace game
