/*
 * Posts the finish notice, then makes the all-done screen's root and shows it; a template that
 * cannot be made is logged, and initialisation still runs through to OnInitEnd.
 */
#include "game/ui/UI_AllDonePanel.h"

#include "game/config/ResManager.h"
#include "game/core/Logger.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"

namespace game {

UI_AllDonePanel::UI_AllDonePanel(int uiId, int hideType) : UIBase(uiId, hideType) {}

void UI_AllDonePanel::OnInit() {
  NoticeDispatcher::GetInstance().Notify(NoticeConfig::NOTICE_PLAY_FINISH, 0);
  UIBase::OnInit();
  UIRoot(ResManager::GetResourcesSceneObject(PATH));
  if (!UIRoot()) Logger::LogError("the all-done screen's template \"{}\" cannot be made", PATH);
  OnInitEnd();
}

}  // namespace game
