/*
 * Turns a screen id into a new screen object, which the caller owns through the returned pointer.
 * The screen is only constructed here, with its id and HIDE_DESTORY; its root is made later, in
 * OnInit.
 */
#include "game/ui/UIManager.h"
#include "game/ui/UI_AchievementPanel.h"
#include "game/ui/UI_AllDonePanel.h"
#include "game/ui/UI_BonusCompletePanel.h"
#include "game/ui/UI_FailPanel.h"
#include "game/ui/UI_FirstFailPanel.h"
#include "game/ui/UI_MainUIPanel.h"
#include "game/ui/UI_ShopPanel.h"
#include "game/ui/UI_SuccessPanel.h"

namespace game {

// Each call makes a separate object, so keeping one screen per id is up to the caller. A new id in
// UIConfig needs a case here as well: without one, 9 would fall to the default and give null.
std::unique_ptr<UIBase> UIFactory::getUI(int uiID) {
  // An id without a screen gives none, and the manager logs it.
  switch (uiID) {
    case UIConfig::UI_MAINPANEL:
      return std::make_unique<UI_MainUIPanel>(uiID, UIBase::HIDE_DESTORY);
    case UIConfig::UI_FAIL:
      return std::make_unique<UI_FailPanel>(uiID, UIBase::HIDE_DESTORY);
    case UIConfig::UI_FIRST_FAIL:
      return std::make_unique<UI_FirstFailPanel>(uiID, UIBase::HIDE_DESTORY);
    case UIConfig::UI_SUCCESS:
      return std::make_unique<UI_SuccessPanel>(uiID, UIBase::HIDE_DESTORY);
    case UIConfig::UI_GOLD_SUCCESS:
      return std::make_unique<UI_BonusCompletePanel>(uiID, UIBase::HIDE_DESTORY);
    case UIConfig::UI_ACHIEVEMENT:
      return std::make_unique<UI_AchievementPanel>(uiID, UIBase::HIDE_DESTORY);
    case UIConfig::UI_SHOP:
      return std::make_unique<UI_ShopPanel>(uiID, UIBase::HIDE_DESTORY);
    case UIConfig::UI_ALL_DONE:
      return std::make_unique<UI_AllDonePanel>(uiID, UIBase::HIDE_DESTORY);
    default:
      return nullptr;
  }
}

}  // namespace game
