#pragma once
/// The floating tips ("+12", "Near Miss \n+24", "-90") and the near-miss flag that doubles the
/// next score. The tip object is the UI effect layer's child "Prompt": a Text animated by its
/// Prompt behaviour, placed by its RectTransform's anchored position when it has one.

#include <string>
#include <string_view>

namespace engine {
class Object;
}

namespace game {

/// Where the tips stand, chosen by the screens that are open.
enum class TipPlace {
  /// Over the stage: at (−3.5, 295) when the player's popY is set, else at (−3.5, 365).
  Stage,
  /// Below the panel of the shop or the achievements screen, clear of its rows and numbers.
  BelowPanel,
  /// Not shown: a result card is up and shows the numbers itself.
  Hidden,
};

class PromptManager {
 public:
  /// Reference pixels from the layer's centre of a tip below a panel.
  static constexpr float BELOW_PANEL_Y = -815.0f;

  /// Takes the layer that holds the tip object (its child "Prompt", with a Text and a Prompt).
  static void OnInit(engine::Object* tipRoot);
  /// Sets the near-miss flag.
  static void addNearMissTip();
  /// The near-miss flag.
  static bool nearAchieve();
  /// Shows `str` as the floating tip, after "Near Miss \n" when the flag is set; clears the flag.
  /// The tip stands where Place() says; while it is Hidden nothing is shown.
  static void AddPrompt(std::string_view str);
  /// Moves the tips to `place`; a tip being shown moves with them, or goes when Hidden.
  static void SetPlace(TipPlace place);
  static TipPlace Place();
  /// The text of the latest tip (what the tip object shows while it animates).
  static const std::string& LastPrompt();
  /// Back to the start-of-process state (between tests).
  static void Reset();
};

}  // namespace game
