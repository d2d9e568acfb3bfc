#pragma once
/// Opens, closes, refreshes and updates the screens by id, one screen per id, each on its layer
/// of the canvas.

#include <any>
#include <functional>
#include <map>
#include <memory>

#include "game/ui/UIBase.h"
#include "game/ui/UIConfig.h"

namespace engine {
class Object;
}

namespace game {

/// Makes the screen of an id.
class IUIFactory {
 public:
  virtual ~IUIFactory() = default;
  /// A new screen for `uiID`, or null for an id it does not know.
  virtual std::unique_ptr<UIBase> getUI(int uiID) = 0;
  virtual void OnDestroy() = 0;
};

/// The game's screens by id.
class UIFactory : public IUIFactory {
 public:
  std::unique_ptr<UIBase> getUI(int uiID) override;
  void OnDestroy() override {}
};

class UIManager {
 public:
  /// Keeps the factory and finds the five layer roots among the canvas's children.
  static void OnInit(std::unique_ptr<IUIFactory> uiFactory, engine::Object* canvasRoot);
  static void OnOpenUI(int uiID, int tag = 0, const std::any& data = {},
                       UILayer layer = UILayer::UI, int zOrder = 0);
  static void OnCloseUI(int uiID, int tag = 0, const std::any& data = {});
  static void OnRefreshData(int uiID, int tag = 0, const std::any& data = {});
  /// Every frame, float seconds: updates every initialised, shown screen.
  static void OnFrameUpdate(float time, float delta);
  static void OnDestroy();

  static void AddToMapRoot(engine::Object* obj);
  static void AddToMapEffectRoot(engine::Object* obj);
  static void AddToUIRoot(engine::Object* obj);
  static void AddToUIEffectRoot(engine::Object* obj);
  static void AddToTipRoot(engine::Object* obj);
  /// Attaches `obj` under the root of `layer` with that layer's placement.
  static void AddToLayer(UILayer layer, engine::Object* obj);

  /// The open screen of `uiID`, or null.
  static UIBase* GetUI(int uiID);
  /// Called with (id, layer) for every screen asked for; the headless trace uses it.
  static void SetObserver(std::function<void(int, UILayer)> observer);
  /// Forgets every screen, the factory and the canvas (between tests).
  static void Reset();

 private:
  /// Tells the tips where to stand for the screens now shown (see TipPlace).
  static void PlaceTips();
};

}  // namespace game
