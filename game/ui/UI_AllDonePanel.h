#pragma once
/// The all-done screen, opened in place of the success screen when level 50 has been cleared.
///
/// It plays the finish sound and shows its template "Prefabs/UI/SuccessAllPage"; nothing on it
/// leads on, and play does not go on from it.

#include "game/ui/UIBase.h"

namespace game {

class UI_AllDonePanel : public UIBase {
 public:
  /// The template the screen is made from.
  static constexpr const char* PATH = "Prefabs/UI/SuccessAllPage";

  explicit UI_AllDonePanel(int uiId, int hideType = HIDE_DESTORY);

  /// Posts NOTICE_PLAY_FINISH, makes the root from the template and shows the screen.
  void OnInit() override;
};

}  // namespace game
