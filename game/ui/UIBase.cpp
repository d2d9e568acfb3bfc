/*
 * Carries a screen from registration to the loss of its root. OnOpenUI shows a screen that is
 * ready, or else stores the arguments in the show slot and calls OnInit; an override builds the
 * root and finishes with OnInitEnd, which replays the slots.
 */
#include "game/ui/UIBase.h"

#include "engine/scene/scene.h"
#include "game/ui/UIManager.h"

namespace game {

namespace {
// GetParamData returns a reference, so a bad slot number needs an object that outlives the call.
const std::any kNoData;
bool validSlot(int type) {
  return type >= 0 && type < UIBase::ParamsNum;
}
}  // namespace

UIBase::UIBase(int uiId, int hideType) : m_uiId(uiId), m_HideType(hideType) {}

void UIBase::OnInit() {
  m_InitStep = INIT_STEP_RUNNING;
}

void UIBase::OnInitEnd() {
  Active(false);
  // Set before OnShow runs, so that opening the screen again from there shows it instead of
  // initialising it twice.
  m_IsInited = true;
  m_InitStep = INIT_STEP_OVER;
  UIManager::AddToLayer(m_Layer, UIRoot());
  OnShow(m_TagParams[PARAMS_TYPE_SHOW], m_DataParams[PARAMS_TYPE_SHOW]);
  if (IsCalledBefore(PARAMS_TYPE_REFRESH))
    OnRefreshData(m_TagParams[PARAMS_TYPE_REFRESH], m_DataParams[PARAMS_TYPE_REFRESH]);
  // The hide is replayed last, so a screen told to hide before it was ready ends hidden, though
  // OnShow ran first.
  if (IsCalledBefore(PARAMS_TYPE_HIDE))
    OnHide(m_TagParams[PARAMS_TYPE_HIDE], m_DataParams[PARAMS_TYPE_HIDE]);
}

void UIBase::OnShow(int, const std::any&) {
  Active(true);
}
void UIBase::OnHide(int, const std::any&) {
  Active(false);
}
void UIBase::OnRefreshData(int, const std::any&) {}
void UIBase::OnFrameUpdate(float, float) {}

void UIBase::OnDestroy() {
  engine::Object* root = UIRoot();
  if (root && root->scene()) root->scene()->destroy(*root);
  m_UIRoot = nullptr;
}

void UIBase::OnOpenUI(int tag, const std::any& data) {
  if (IsInited()) {
    OnShow(tag, data);
    return;
  }
  SetParams(PARAMS_TYPE_SHOW, tag, data);
  OnInit();
}

void UIBase::SetParams(int type, int tag, const std::any& data) {
  if (!validSlot(type)) return;
  m_TagParams[type] = tag;
  m_DataParams[type] = data;
}

void UIBase::ClearParams(int type) {
  // The tag 0 is what makes IsCalledBefore answer false again.
  SetParams(type, 0, {});
}

int UIBase::GetParamTag(int type) const {
  return validSlot(type) ? m_TagParams[type] : 0;
}

const std::any& UIBase::GetParamData(int type) const {
  return validSlot(type) ? m_DataParams[type] : kNoData;
}

bool UIBase::IsCalledBefore(int type) const {
  return GetParamTag(type) != 0;
}

UIBase& UIBase::SetInitType(int type) {
  m_InitType = type;
  return *this;
}

UIBase& UIBase::SetLazyInitTime(int delayTime) {
  m_delayTime = delayTime;
  return *this;
}

UIBase& UIBase::Register() {
  m_IsInited = false;
  if (IsInitImmediately() && IsInitFrozen()) OnInit();
  return *this;
}

}  // namespace game
