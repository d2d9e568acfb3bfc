#pragma once
/// The first-fail screen, opened when a shot meets an obstacle on step 1 of a level.
///
/// It shows the score, the best score and the progress towards the next bonus level, and offers
/// only a restart of the level; there is no revive and no countdown.
///
/// Every child it uses is looked up by name in the template "Prefabs/UI/FirstFailPage"; a
/// missing one is logged and that part of the screen does nothing. Its texts keep the values of
/// the moment it opened.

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

class UI_FirstFailPanel : public UIBase, public engine::Tracked {
 public:
  /// The template the screen is made from.
  static constexpr const char* PATH = "Prefabs/UI/FirstFailPage";

  explicit UI_FirstFailPanel(int uiId, int hideType = HIDE_DESTORY);
  ~UI_FirstFailPanel() override;

  /// Makes the root from the template, sets the texts and covers, and shows the screen.
  void OnInit() override;
  /// Binds the restart button and NOTICE_CHANGE_PLAYER_INFO (once, however often it is shown).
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

  engine::Handle<engine::ui::Button> btn_restart;
  engine::Handle<engine::ui::Text> tryAgain;
  engine::Handle<engine::ui::Text> scoreText;
  engine::Handle<engine::ui::Text> bestScoreText;
  result_screens::Covers cover;

  bool _bound = false;
};

}  // namespace game
