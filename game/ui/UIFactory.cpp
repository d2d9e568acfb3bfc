#include "game/ui/UIManager.h"
#include "game/ui/UI_MainUIPanel.h"

namespace game {

std::unique_ptr<UIBase> UIFactory::getUI(int uiID) {
  // An id without a screen gives none, and the manager logs it.
  switch (uiID) {
    case UIConfig::UI_MAINPANEL:
      return std::make_unique<UI_MainUIPanel>(uiID, UIBase::HIDE_DESTORY);
    default:
      return nullptr;
  }
}

}  // namespace game
