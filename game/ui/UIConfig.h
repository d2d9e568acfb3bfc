#pragma once
/// Screen ids and the layers screens sit on.

namespace game {

struct UIConfig {
  static constexpr int UI_MAINPANEL = 1;
  static constexpr int UI_ACHIEVEMENT = 2;
  static constexpr int UI_FAIL = 3;
  static constexpr int UI_FIRST_FAIL = 4;
  static constexpr int UI_SUCCESS = 5;
  static constexpr int UI_SHOP = 6;
  static constexpr int UI_GOLD_SUCCESS = 7;
  static constexpr int UI_ALL_DONE = 8;
};

/// The canvas layers, bottom to top; each has a root object under the canvas.
enum class UILayer { Map = 10, MapEffect = 11, UI = 12, UIEffect = 13, Tip = 14 };

}  // namespace game
