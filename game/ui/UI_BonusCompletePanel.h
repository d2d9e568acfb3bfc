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
#include "game/ui/ResultScreens.h"

namespace engine::ui {
class Text;
}  // namespace engine::ui

namespace game {

class UI_BonusCompletePanel : public result_screens::OneButtonScreen {
 public:
  /// The template the screen is made from.
  static constexpr const char* PATH = "Prefabs/UI/BonusCompletePage";

  explicit UI_BonusCompletePanel(int uiId, int hideType = HIDE_DESTORY);

 private:
  void FindWidgets(engine::Object& root) override;
  void OnBtnRestartClick() override;

  engine::Handle<engine::ui::Text> tryAgain;
  engine::Handle<engine::ui::Text> scoreText;
};

}  // namespace game
