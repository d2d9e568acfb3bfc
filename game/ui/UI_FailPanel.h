#pragma once
/// The fail screen, opened when a shot meets an obstacle on step 2 or later of a level.
///
/// It shows the score, the best score and the progress towards the next bonus level, and offers
/// a revive, which sets the paused obstacles moving again so the level goes on from the failed
/// step, and a skip, which restarts the level at step 1 (after an interstitial from level 2,
/// step 3 on). A ring round the revive button runs down over COUNTDOWN_SECONDS of game time;
/// when it is empty the screen takes the skip by itself.
///
/// Every child it uses is looked up by name in the template "Prefabs/UI/FailPage"; a missing one
/// is logged and that part of the screen does nothing. Its texts keep the values of the moment it
/// opened.

#include <any>
#include <vector>

#include "engine/scene/handle.h"
#include "engine/scene/object.h"
#include "engine/scene/subscription.h"
#include "game/ui/CardEntrance.h"
#include "game/ui/ResultScreens.h"
#include "game/ui/UIBase.h"

namespace engine::ui {
class Button;
class Image;
class Text;
}  // namespace engine::ui

namespace game {

class UI_FailPanel : public UIBase, public engine::Tracked {
 public:
  /// The template the screen is made from.
  static constexpr const char* PATH = "Prefabs/UI/FailPage";
  /// Game seconds from a full ring to the skip taken by itself.
  static constexpr float COUNTDOWN_SECONDS = 3.0f;

  explicit UI_FailPanel(int uiId, int hideType = HIDE_DESTORY);

  /// Makes the root from the template, sets the texts and covers, shows the screen and fills the
  /// countdown ring.
  void OnInit() override;
  /// Binds the two buttons and NOTICE_CHANGE_PLAYER_INFO (once, however often it is shown).
  void OnShow(int tag, const std::any& data) override;
  /// Drops the subscriptions OnShow made.
  void OnHide(int tag, const std::any& data) override;
  /// Nothing: the texts keep the values of the moment the screen opened.
  void OnRefreshData(int tag, const std::any& data) override;
  /// Brings the card in and runs the countdown down by `delta` game seconds; an empty ring takes
  /// the skip.
  void OnFrameUpdate(float time, float delta) override;
  /// Drops the subscriptions, then destroys the root.
  void OnDestroy() override;

 private:
  void FindWidgets(engine::Object& root);
  void Bind();
  void OnBtnSkipClick();
  void OnBtnReviveClick();

  engine::Handle<engine::ui::Button> btn_skip;
  engine::Handle<engine::ui::Button> btn_revive;
  engine::Handle<engine::ui::Text> tryAgain;
  engine::Handle<engine::ui::Text> scoreText;
  engine::Handle<engine::ui::Text> bestScoreText;
  /// The countdown ring; its fill amount shows _timeLeft.
  engine::Handle<engine::ui::Image> timeImg;
  result_screens::Covers cover;
  bool timeTick = true;

  /// The countdown kept apart from the ring, so a template without the ring still counts down.
  float _timeLeft = 1.0f;
  /// The buttons' and notices' registrations, kept while the screen is shown.
  std::vector<engine::Subscription> _subscriptions;
  CardEntrance _entrance;
};

}  // namespace game
