#pragma once
/// The first-fail screen, opened when a shot meets an obstacle on step 1 of a level.
///
/// It shows the score, the best score and the progress towards the next bonus level, and offers
/// only a restart of the level; there is no revive and no countdown. It comes in as the fail
/// screen does (CardEntrance), leaving the failed stage in view for a moment.
///
/// Every child it uses is looked up by name in the template "Prefabs/UI/FirstFailPage"; a
/// missing one is logged and that part of the screen does nothing. Its texts keep the values of
/// the moment it opened.

#include <any>

#include "engine/scene/handle.h"
#include "engine/scene/object.h"
#include "game/ui/CardEntrance.h"
#include "game/ui/ResultScreens.h"

namespace engine::ui {
class Text;
}  // namespace engine::ui

namespace game {

class UI_FirstFailPanel : public result_screens::OneButtonScreen {
 public:
  /// The template the screen is made from.
  static constexpr const char* PATH = "Prefabs/UI/FirstFailPage";

  explicit UI_FirstFailPanel(int uiId, int hideType = HIDE_DESTORY);

  /// Brings the card in by `delta` game seconds.
  void OnFrameUpdate(float time, float delta) override;

 private:
  void FindWidgets(engine::Object& root) override;
  void OnBtnRestartClick() override;

  engine::Handle<engine::ui::Text> tryAgain;
  engine::Handle<engine::ui::Text> scoreText;
  engine::Handle<engine::ui::Text> bestScoreText;
  result_screens::Covers cover;
  CardEntrance _entrance;
};

}  // namespace game
