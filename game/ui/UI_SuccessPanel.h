#pragma once
/// The success screen, opened when the last step of an ordinary level has been cleared.
///
/// It plays the finish sound and shows the cleared level's number, the score, the best score and
/// the progress towards the next bonus level. Its one button leads on: to the next level, or,
/// after every fifth level, into a bonus level; either way after an interstitial.
///
/// Every child it uses is looked up by name in the template "Prefabs/UI/SuccessPage"; a missing
/// one is logged and that part of the screen does nothing. Its texts keep the values of the
/// moment it opened.

#include <any>

#include "engine/scene/handle.h"
#include "engine/scene/object.h"
#include "game/ui/ResultScreens.h"

namespace engine::ui {
class Text;
}  // namespace engine::ui

namespace game {

class UI_SuccessPanel : public result_screens::OneButtonScreen {
 public:
  /// The template the screen is made from.
  static constexpr const char* PATH = "Prefabs/UI/SuccessPage";

  explicit UI_SuccessPanel(int uiId, int hideType = HIDE_DESTORY);

  /// Posts NOTICE_PLAY_FINISH, then makes the screen as every result screen is made.
  void OnInit() override;

 private:
  void FindWidgets(engine::Object& root) override;
  void OnBtnRestartClick() override;
  /// Starts the bonus level that follows every fifth level.
  static void goGold();

  engine::Handle<engine::ui::Text> tryAgain;
  engine::Handle<engine::ui::Text> scoreText;
  engine::Handle<engine::ui::Text> bestScoreText;
  result_screens::Covers cover;
};

}  // namespace game
