#pragma once
/// The bonus-complete screen, opened when a bonus (gold) level ends.
///
/// It shows the gold collected in that bonus level; its button leads, after an interstitial, to
/// the ordinary level after the one that led into the bonus level.
///
/// Every child it uses is looked up by name in the template "Prefabs/UI/BonusCompletePage"; a
/// missing one is logged and that part of the screen does nothing. Its texts keep the values of
/// the moment it opened.

#include <any>

#include "engine/scene/handle.h"
#include "engine/scene/object.h"
#include "game/ui/UIBase.h"

namespace engine::ui {
class Button;
class Text;
}  // namespace engine::ui

namespace game {

class UI_BonusCompletePanel : public UIBase, public engine::Tracked {
 public:
  /// The template the screen is made from.
  static constexpr const char* PATH = "Prefabs/UI/BonusCompletePage";

  explicit UI_BonusCompletePanel(int uiId, int hideType = HIDE_DESTORY);
  ~UI_BonusCompletePanel() override;

  /// Makes the root from the template, sets the texts and shows the screen.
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

  /// Despite its name it leads on.
  engine::Handle<engine::ui::Button> btn_restart;
  engine::Handle<engine::ui::Text> tryAgain;
  engine::Handle<engine::ui::Text> scoreText;

  bool _bound = false;
};

}  // namespace game
