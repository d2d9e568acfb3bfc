/*
 * Keeps the screens by id in one shared State, together with the factory that makes them and the
 * canvas's layer roots. OnInit comes first, since opening a new screen needs the factory and
 * attaching it needs the roots. Opening finds or makes the screen and hands over to its own
 * OnOpenUI; closing hides it and, for HIDE_DESTORY, also takes it out of the map and frees it.
 * After either, the tips are placed anew for the screens that are active.
 */
#include "game/ui/UIManager.h"

#include <vector>

#include "engine/scene/object.h"
#include "engine/ui/rect_transform.h"
#include "game/core/Logger.h"
#include "game/shooting/PromptManager.h"

namespace game {
namespace {

struct State {
  std::unique_ptr<IUIFactory> m_UIFactory;
  std::map<int, std::unique_ptr<UIBase>> m_uiBaseDict;
  engine::Handle<engine::Object> m_CanvasRoot;
  engine::Handle<engine::Object> m_MapRoot, m_MapEffectRoot, m_UIRoot, m_UIEffectRoot, m_TipRoot;
  std::function<void(int, UILayer)> observer;
  // Scratch list for OnFrameUpdate, refilled each frame; kept here so its storage is reused.
  std::vector<int> ids;
};
State& state() {
  static State s;
  return s;
}

engine::Object* rootOf(UILayer layer) {
  State& s = state();
  switch (layer) {
    case UILayer::Map:
      return s.m_MapRoot.get();
    case UILayer::MapEffect:
      return s.m_MapEffectRoot.get();
    case UILayer::UI:
      return s.m_UIRoot.get();
    case UILayer::UIEffect:
      return s.m_UIEffectRoot.get();
    case UILayer::Tip:
      return s.m_TipRoot.get();
  }
  return nullptr;
}

const char* rootName(UILayer layer) {
  switch (layer) {
    case UILayer::Map:
      return "MapRoot";
    case UILayer::MapEffect:
      return "MapEffectRoot";
    case UILayer::UI:
      return "UIRoot";
    case UILayer::UIEffect:
      return "UIEffectRoot";
    case UILayer::Tip:
      return "TipRoot";
  }
  return "?";
}

}  // namespace

void UIManager::OnInit(std::unique_ptr<IUIFactory> uiFactory, engine::Object* canvasRoot) {
  State& s = state();
  s.m_UIFactory = std::move(uiFactory);
  s.m_CanvasRoot = canvasRoot;
  if (!canvasRoot) Logger::LogError("there is no canvas \"Canvas\"; screens cannot be shown");
  auto find = [&](UILayer layer) {
    engine::Object* root = canvasRoot ? canvasRoot->findChild(rootName(layer)) : nullptr;
    // Without a canvas the one line above says enough; this one names a single root missing from a
    // canvas that is there.
    if (canvasRoot && !root)
      Logger::LogError("the canvas has no layer root \"{}\"", rootName(layer));
    return root;
  };
  s.m_MapRoot = find(UILayer::Map);
  s.m_MapEffectRoot = find(UILayer::MapEffect);
  s.m_UIRoot = find(UILayer::UI);
  s.m_UIEffectRoot = find(UILayer::UIEffect);
  s.m_TipRoot = find(UILayer::Tip);
  // Has to follow the lookups, as the prompts are handed the UIEffect root found just above.
  PromptManager::OnInit(s.m_UIEffectRoot.get());
}

// A layer value outside 10 to 14 falls back to UI, so a cast 9 lands on UIRoot. The observer is
// told before the factory is asked, so it also hears of ids that no screen is known for.
void UIManager::OnOpenUI(int uiID, int tag, const std::any& data, UILayer layer, int zOrder) {
  State& s = state();
  const int value = static_cast<int>(layer);
  const UILayer placed = value >= 10 && value <= 14 ? layer : UILayer::UI;
  if (s.observer) s.observer(uiID, placed);
  auto it = s.m_uiBaseDict.find(uiID);
  if (it == s.m_uiBaseDict.end()) {
    std::unique_ptr<UIBase> made = s.m_UIFactory ? s.m_UIFactory->getUI(uiID) : nullptr;
    if (!made) {
      Logger::LogError("no screen is known for the id {}", uiID);
      return;
    }
    it = s.m_uiBaseDict.emplace(uiID, std::move(made)).first;
  }
  UIBase& screen = *it->second;
  // Set before OnOpenUI, because a first opening may attach the root under its layer during that
  // very call.
  screen.Layer(placed);
  screen.ZOrder(zOrder > 0 ? zOrder : 0);
  screen.OnOpenUI(tag, data);
  PlaceTips();
}

void UIManager::OnCloseUI(int uiID, int tag, const std::any& data) {
  State& s = state();
  auto it = s.m_uiBaseDict.find(uiID);
  if (it == s.m_uiBaseDict.end()) return;
  // Hiding runs while the screen is still in the map. A HIDE_ONLY screen stays there, inactive,
  // and the next OnOpenUI of its id reuses it instead of asking the factory.
  it->second->OnHide(tag, data);
  if (it->second->HideType() == UIBase::HIDE_DESTORY) {
    // Out of the map first, so a screen closing itself cannot be found half destroyed.
    std::unique_ptr<UIBase> closing = std::move(it->second);
    s.m_uiBaseDict.erase(it);
    closing->OnDestroy();
  }
  PlaceTips();
}

// A result card shows the score or the gold itself, and a tip over it would cover the number
// being read; over the shop or the achievements the tip stands below the panel, clear of its
// rows. A card above a panel wins.
void UIManager::PlaceTips() {
  // A result card returns at once, while a panel only sets the place and lets the walk go on, so
  // the order of ids does not matter: with the shop (6) and gold success (7) both active, the shop
  // sets BelowPanel first and the card still ends with Hidden.
  TipPlace place = TipPlace::Stage;
  for (const auto& [id, screen] : state().m_uiBaseDict) {
    if (!screen->Active()) continue;
    switch (id) {
      case UIConfig::UI_FAIL:
      case UIConfig::UI_FIRST_FAIL:
      case UIConfig::UI_SUCCESS:
      case UIConfig::UI_GOLD_SUCCESS:
      case UIConfig::UI_ALL_DONE:
        PromptManager::SetPlace(TipPlace::Hidden);
        return;
      case UIConfig::UI_SHOP:
      case UIConfig::UI_ACHIEVEMENT:
        place = TipPlace::BelowPanel;
        break;
      default:
        break;
    }
  }
  PromptManager::SetPlace(place);
}

// A refresh for an id that is not in the map is dropped; one for a screen not yet initialised goes
// into its refresh slot.
void UIManager::OnRefreshData(int uiID, int tag, const std::any& data) {
  auto it = state().m_uiBaseDict.find(uiID);
  if (it == state().m_uiBaseDict.end()) return;
  if (it->second->IsInited())
    it->second->OnRefreshData(tag, data);
  else
    it->second->SetParams(UIBase::PARAMS_TYPE_REFRESH, tag, data);
}

void UIManager::OnFrameUpdate(float time, float delta) {
  State& s = state();
  // The ids are copied first because an update may open or close screens and so change the map. A
  // screen opened during this pass is not in the copy and gets its first update in the next frame.
  s.ids.clear();
  for (const auto& [id, screen] : s.m_uiBaseDict) s.ids.push_back(id);
  for (std::size_t i = 0; i < s.ids.size(); ++i) {
    auto it = s.m_uiBaseDict.find(s.ids[i]);
    // A screen closed by an earlier one's update is skipped rather than updated after its end.
    if (it == s.m_uiBaseDict.end()) continue;
    // Nothing may use `it` after this call: a screen that closes itself in its update has been
    // erased by then.
    if (it->second->IsInited() && it->second->Active()) it->second->OnFrameUpdate(time, delta);
  }
}

void UIManager::OnDestroy() {
  State& s = state();
  // OnDestroy runs on all screens before the map frees them. The layer roots and the observer are
  // kept; Reset clears those.
  for (auto& [id, screen] : s.m_uiBaseDict) screen->OnDestroy();
  s.m_uiBaseDict.clear();
  if (s.m_UIFactory) s.m_UIFactory->OnDestroy();
  s.m_UIFactory.reset();
}

void UIManager::AddToLayer(UILayer layer, engine::Object* obj) {
  if (!obj) return;
  engine::Object* root = rootOf(layer);
  if (!root) {
    Logger::LogError("the layer root \"{}\" is missing; '{}' stays where it is", rootName(layer),
                     obj->name());
    return;
  }
  obj->setParent(root, true);
  auto* rect = obj->getComponent<engine::ui::RectTransform>();
  // An object without a RectTransform is only moved under the root.
  if (!rect) return;
  rect->placeAtAnchors();
  // On these two layers zero offsets put the rectangle's edges on its anchors, and the scale
  // returns to 1. Objects on the other layers keep their own offsets and scale.
  if (layer == UILayer::Map || layer == UILayer::UI) {
    rect->setOffsetMin(glm::vec2(0.0f));
    rect->setOffsetMax(glm::vec2(0.0f));
    obj->setLocalScale(glm::vec3(1.0f));
  }
}

void UIManager::AddToMapRoot(engine::Object* obj) {
  AddToLayer(UILayer::Map, obj);
}
void UIManager::AddToMapEffectRoot(engine::Object* obj) {
  AddToLayer(UILayer::MapEffect, obj);
}
void UIManager::AddToUIRoot(engine::Object* obj) {
  AddToLayer(UILayer::UI, obj);
}
void UIManager::AddToUIEffectRoot(engine::Object* obj) {
  AddToLayer(UILayer::UIEffect, obj);
}
void UIManager::AddToTipRoot(engine::Object* obj) {
  AddToLayer(UILayer::Tip, obj);
}

// A screen hidden with HIDE_ONLY is returned as well, so check Active() to learn whether it is
// showing. The pointer is good only until the screen is closed for destruction.
UIBase* UIManager::GetUI(int uiID) {
  auto it = state().m_uiBaseDict.find(uiID);
  return it == state().m_uiBaseDict.end() ? nullptr : it->second.get();
}

void UIManager::SetObserver(std::function<void(int, UILayer)> observer) {
  state().observer = std::move(observer);
}

// Frees the screens without calling their OnDestroy, unlike UIManager::OnDestroy.
void UIManager::Reset() {
  State& s = state();
  s.m_uiBaseDict.clear();
  s.m_UIFactory.reset();
  s.m_CanvasRoot = nullptr;
  s.m_MapRoot = s.m_MapEffectRoot = s.m_UIRoot = s.m_UIEffectRoot = s.m_TipRoot = nullptr;
  s.observer = {};
}

}  // namespace game
