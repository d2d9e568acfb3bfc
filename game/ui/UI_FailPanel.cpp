/*
 * Fills the fail screen from its template once, then closes it by whichever comes first: a tap on
 * one of two buttons or the end of a countdown. OnInit makes the root, FindWidgets sets the texts,
 * score card and covers from the player record, and OnShow subscribes the handlers. OnFrameUpdate
 * runs the countdown, which ends in the same handler as a tap on skip. Both ways out close the
 * screen before they send the notice that moves the stage on.
 */
#include "game/ui/UI_FailPanel.h"

#include <string>

#include "engine/ui/graphics.h"
#include "engine/ui/selectable.h"
#include "game/config/ResManager.h"
#include "game/core/I18nManager.h"
#include "game/core/Logger.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"
#include "game/platform/SDKManager.h"
#include "game/player/PlayerInfoManager.h"
#include "game/ui/ScreenParts.h"
#include "game/ui/UIManager.h"

namespace game {
namespace {

using engine::ui::Button;
using engine::ui::Image;
using engine::ui::Text;
using screen_parts::Widget;

void Notify(int id) {
  NoticeDispatcher::GetInstance().Notify(id, 0);
}

}  // namespace

UI_FailPanel::UI_FailPanel(int uiId, int hideType) : UIBase(uiId, hideType) {}

void UI_FailPanel::OnInit() {
  UIBase::OnInit();
  UIRoot(ResManager::GetResourcesSceneObject(PATH));
  if (engine::Object* root = UIRoot()) {
    FindWidgets(*root);
    _entrance.Begin(*root);
  } else {
    Logger::LogError("the fail screen's template \"{}\" cannot be made", PATH);
  }
  OnRefreshData(0, {});
  OnInitEnd();
  _timeLeft = 1.0f;
  if (Image* ring = timeImg.get()) ring->setFillAmount(_timeLeft);
}

void UI_FailPanel::FindWidgets(engine::Object& root) {
  const PlayerInfoManager& player = PlayerInfoManager::GetInstance();
  btn_skip = Widget<Button>(&root, "text_skip", "Button", PATH);
  btn_revive = Widget<Button>(&root, "tick_img", "Button", PATH);
  // The ring and the revive caption are looked up beneath the revive button, so a template without
  // that button loses both of them.
  engine::Object* revive = btn_revive ? &btn_revive->object() : nullptr;
  timeImg = Widget<Image>(revive, "TimeImage", "Image", PATH);

  tryAgain =
      result_screens::SetLayeredText(&root, "text_try", I18nManager::GetString("fail"), PATH);
  const result_screens::ScoreCard card =
      result_screens::SetScoreCard(&root, result_screens::FailRoadCaption(player.Level()), PATH);
  scoreText = card.score;
  bestScoreText = card.best;
  if (Text* caption = Widget<Text>(revive, "Text", "Text", PATH))
    caption->setText(I18nManager::GetString("revive"));
  if (Text* skip = Widget<Text>(&root, "text_skip", "Text", PATH))
    skip->setText(I18nManager::GetString("skip"));

  cover = result_screens::FindCovers(&root, PATH);
  result_screens::ShowFailCovers(cover, player.Level());
}

void UI_FailPanel::OnShow(int tag, const std::any& data) {
  UIBase::OnShow(tag, data);
  Bind();
}

void UI_FailPanel::OnHide(int tag, const std::any& data) {
  UIBase::OnHide(tag, data);
  // An empty list is also what lets Bind() subscribe again at the next show.
  _subscriptions.clear();
}

void UI_FailPanel::OnDestroy() {
  _subscriptions.clear();
  UIBase::OnDestroy();
}

void UI_FailPanel::OnRefreshData(int, const std::any&) {}

void UI_FailPanel::Bind() {
  // The notice below is subscribed whichever buttons were found, so the list is filled after one
  // run and a second show adds no duplicate handlers.
  if (!_subscriptions.empty()) return;
  if (Button* skip = btn_skip.get())
    _subscriptions.push_back(skip->onClick().subscribe(*this, &UI_FailPanel::OnBtnSkipClick));
  if (Button* revive = btn_revive.get())
    _subscriptions.push_back(revive->onClick().subscribe(*this, &UI_FailPanel::OnBtnReviveClick));
  _subscriptions.push_back(NoticeDispatcher::GetInstance().Subscribe(
      NoticeConfig::NOTICE_CHANGE_PLAYER_INFO,
      NoticeDataListener(this, &UI_FailPanel::OnRefreshData)));
}

void UI_FailPanel::OnFrameUpdate(float, float delta) {
  _entrance.Advance(delta);
  if (!timeTick) return;
  // The share left falls by delta / 3, so a frame of 0.03 s takes off 0.01 and 100 such frames
  // empty a full ring.
  _timeLeft -= delta / COUNTDOWN_SECONDS;
  if (Image* ring = timeImg.get()) ring->setFillAmount(_timeLeft);
  if (_timeLeft > 0.0f) return;
  // Once: should the screen outlive its closing, the countdown is over all the same.
  timeTick = false;
  OnBtnSkipClick();
}

void UI_FailPanel::OnBtnSkipClick() {
  const PlayerInfoManager& player = PlayerInfoManager::GetInstance();
  Logger::Log("--- level={} step={}", player.Level(), player.Step());
  // Level 2 step 3 brings the interstitial; level 1 step 5 and level 4 step 2 do not.
  if (player.Level() > 1 && player.Step() > 2) SDKManager::GetInstance().ShowInterstitial();
  Notify(NoticeConfig::NOTICE_CLEAR_ALL_OBSTACLES);
  UIManager::OnCloseUI(UIConfig::UI_FAIL);
  // The screen is gone now; the stage flow's reaction runs without it.
  Notify(NoticeConfig::NOTICE_RESET_CURRENT_LEVEL);
}

void UI_FailPanel::OnBtnReviveClick() {
  // Stopped before the closing, so the countdown cannot take the skip after a revive.
  timeTick = false;
  UIManager::OnCloseUI(UIConfig::UI_FAIL);
  Notify(NoticeConfig::NOTICE_RESUME_OBSTACLE);
}

}  // namespace game
