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
#include "game/ui/UIBase.h"

namespace engine::ui {
class Button;
class Text;
}  // namespace engine::ui

namespace game {

class UI_SuccessPanel : public UIBase, public engine::Tracked {
 public:
  /// The template the screen is made from.
  static constexpr const char* PATH = "Prefabs/UI/SuccessPage";

  explicit UI_SuccessPanel(int uiId, int hideType = HIDE_DESTORY);
  ~UI_SuccessPanel() override;

  /// Posts NOTICE_PLAY_FINISH, makes the root from the template, sets the texts and covers, and
  /// shows the screen.
  void OnInit() override;
  /// Binds the button and NOTICE_CHANGE_PLAYER_INFO (once, however often it is shown).
  void OnShow(int tag, const std::any& data) override;
  /// Unbinds what OnShow bound.
  void OnHide(int tag, const std::any& data) override;
  /// Nothing: the texts keep the values of the moment the screen opened.
  void OnRefreshData(int tag, const std::any& data) override;
  /// Unbinds if still bound, then destroys the root.
  void OnDestroy() override;

 private:
  void FindWidgets(engine::Object& root);
  void Bind();
  void Unbind();
  void OnBtnRestartClick();
  /// Starts the bonus level that follows every fifth level.
  static void goGold();

  /// Despite its name it leads on.
  engine::Handle<engine::ui::Button> btn_restart;
  engine::Handle<engine::ui::Text> tryAgain;
  engine::Handle<engine::ui::Text> scoreText;
  engine::Handle<engine::ui::Text> bestScoreText;
  result_screens::Covers cover;

  bool _bound = false;
};

}  // namespace game
