#pragma once
/// The base of every screen: its id, layer, root object, lazy initialisation and the three
/// parameter slots (show, hide, refresh) kept for screens opened before they were initialised.

#include <any>
#include <array>
#include <string_view>

#include "engine/scene/handle.h"
#include "engine/scene/object.h"
#include "game/ui/UIConfig.h"

namespace game {

class UIBase {
 public:
  static constexpr int INIT_TYPE_IMMEDIATELY = 0;
  static constexpr int INIT_TYPE_LAZY = 1;
  static constexpr int INIT_TYPE_INITWHENUSE = 2;
  static constexpr int INIT_STEP_FROZEN = 0;
  static constexpr int INIT_STEP_RUNNING = 1;
  static constexpr int INIT_STEP_OVER = 2;
  static constexpr int HIDE_ONLY = 1;
  static constexpr int HIDE_DESTORY = 2;
  static constexpr int PARAMS_TYPE_SHOW = 0;
  static constexpr int PARAMS_TYPE_HIDE = 1;
  static constexpr int PARAMS_TYPE_REFRESH = 2;
  static constexpr int ParamsNum = 3;

  explicit UIBase(int uiId, int hideType = HIDE_DESTORY);
  virtual ~UIBase() = default;
  UIBase(const UIBase&) = delete;
  UIBase& operator=(const UIBase&) = delete;

  // --- the screen's life, overridden by each screen ---
  /// Makes the root from the template, finds the widgets, then calls OnInitEnd.
  virtual void OnInit();
  /// Attaches the root under its layer and shows the screen, replaying stored parameters.
  virtual void OnInitEnd();
  virtual void OnShow(int tag, const std::any& data);
  virtual void OnHide(int tag, const std::any& data);
  virtual void OnRefreshData(int tag, const std::any& data);
  /// Every frame while shown; float seconds.
  virtual void OnFrameUpdate(float time, float delta);
  /// Destroys the root object.
  virtual void OnDestroy();

  /// Shows an initialised screen, or initialises it with (tag, data) kept for its first show.
  void OnOpenUI(int tag, const std::any& data);

  void SetParams(int type, int tag = 0, const std::any& data = {});
  void ClearParams(int type);
  int GetParamTag(int type) const;
  const std::any& GetParamData(int type) const;
  /// A slot counts as called before when its tag is not 0.
  bool IsCalledBefore(int type) const;
  UIBase& SetInitType(int type);
  UIBase& SetLazyInitTime(int delayTime);
  UIBase& Register();
  bool IsInitImmediately() const { return m_InitType == INIT_TYPE_IMMEDIATELY; }
  bool IsInitLazy() const { return m_InitType == INIT_TYPE_LAZY; }
  bool IsInitWhenUse() const { return m_InitType == INIT_TYPE_INITWHENUSE; }
  bool IsInitFrozen() const { return m_InitStep == INIT_STEP_FROZEN; }
  bool IsInitRunning() const { return m_InitStep == INIT_STEP_RUNNING; }
  bool IsInited() const { return m_IsInited; }

  int UIID() const { return m_uiId; }
  int DelayTime() const { return m_delayTime; }
  bool Active() const { return m_Active; }
  void Active(bool on) { m_Active = on; }
  engine::Object* UIRoot() const { return m_UIRoot.get(); }
  void UIRoot(engine::Object* root) { m_UIRoot = root; }
  int HideType() const { return m_HideType; }
  bool IsForceRefresh() const { return m_IsForceRefresh; }
  bool IsFrameUpdate() const { return m_IsFrameUpdate; }
  UILayer Layer() const { return m_Layer; }
  void Layer(UILayer layer) { m_Layer = layer; }
  int ZOrder() const { return m_ZOrder; }
  void ZOrder(int order) { m_ZOrder = order; }

 protected:
  int m_uiId;
  bool m_IsInited = false;
  int m_delayTime = 0;
  bool m_Active = false;
  engine::Handle<engine::Object> m_UIRoot;
  int m_InitType = INIT_TYPE_IMMEDIATELY;
  int m_InitStep = INIT_STEP_FROZEN;
  int m_HideType;
  std::array<std::any, ParamsNum> m_DataParams{};
  std::array<int, ParamsNum> m_TagParams{};
  bool m_IsForceRefresh = false;
  bool m_IsFrameUpdate = false;
  UILayer m_Layer = UILayer::UI;
  int m_ZOrder = 0;
};

}  // namespace game
