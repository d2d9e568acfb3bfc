#pragma once
/// What the fail and success screens share: their two-layer texts, the covers of the five
/// bonus-progress cells, and the lifecycle of a screen with one button that leads on.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/handle.h"
#include "engine/scene/object.h"
#include "engine/scene/subscription.h"
#include "game/ui/UIBase.h"

namespace engine::ui {
class Button;
class Text;
}  // namespace engine::ui

namespace game::result_screens {

/// Number of bonus-progress cells: one for each level of a run of five that leads to a bonus
/// level.
inline constexpr int CELLS = 5;
using Covers = std::array<engine::Handle<engine::Object>, CELLS>;

/// Sets `text` on the Text of the child `name` of `root` and on that child's own child "text"
/// (the face drawn over it); a missing part is logged naming `where` (the template). Returns
/// the child's Text, or null.
engine::ui::Text* SetLayeredText(const engine::Object* root, std::string_view name,
                                 const std::string& text, std::string_view where);
/// The texts of a score card, as the player record has them now.
struct ScoreCard {
  engine::Handle<engine::ui::Text> score;
  engine::Handle<engine::ui::Text> best;
};
/// Fills the score card under `root`: "text_score" with the score and "text_score_best" with
/// caption "best", ":" and the best score, each in both layers, and "text_next" with `road`
/// (FailRoadCaption or SuccessRoadCaption); a missing part is logged naming `where`.
ScoreCard SetScoreCard(const engine::Object* root, const std::string& road, std::string_view where);

/// What a fail card of `level` says of the way to the next bonus level: the levels still to
/// clear, the failed one included ("4 levels to the bonus level" at level 7, "1 level to the
/// bonus level" at level 10). Where no bonus level comes before the last level played is over,
/// it counts the levels to the finish instead ("1 level to the finish" on the last one).
std::string FailRoadCaption(int level);
/// The same on the success card of `level`, the level just cleared: "3 levels to the bonus
/// level" at level 7, "Bonus level next!" at level 10.
std::string SuccessRoadCaption(int level);

/// The covers of the cells "bonus1" … "bonus5" under the child "bonus" of `root`, in order; a
/// missing one is logged naming `where` and stays null.
Covers FindCovers(const engine::Object* root, std::string_view where);

/// The fail screens' covers at `level`: the levels of its run of five cleared before the failed
/// one, so cover n (1 to 5) shows when n <= (level − 1) mod 5 (level 7: cover 1; level 10:
/// covers 1 to 4).
void ShowFailCovers(const Covers& covers, int level);
/// The success screen's covers at `level`, the level just cleared: with m = level mod 5, cover
/// index i (0 to 4) shows when i < m, and all five show when m = 0.
void ShowSuccessCovers(const Covers& covers, int level);

/// A result screen with one button ("tick_img") that closes it and leads on: made from its
/// template when opened, the button and NOTICE_CHANGE_PLAYER_INFO bound while it is shown (once,
/// however often it is shown), its texts kept as they were when it opened, its root destroyed
/// with it. A screen says what it shows in FindWidgets and what its button does in
/// OnBtnRestartClick.
class OneButtonScreen : public UIBase, public engine::Tracked {
 public:
  /// Makes the root from the template, finds and fills the widgets, and shows the screen.
  void OnInit() override;
  /// Binds the button and NOTICE_CHANGE_PLAYER_INFO.
  void OnShow(int tag, const std::any& data) override;
  /// Drops the subscriptions OnShow made.
  void OnHide(int tag, const std::any& data) override;
  /// Nothing: the texts keep the values of the moment the screen opened.
  void OnRefreshData(int tag, const std::any& data) override;
  /// Drops the subscriptions, then destroys the root.
  void OnDestroy() override;

 protected:
  /// `path` is the template; `what` names the screen in log lines ("the success screen").
  OneButtonScreen(int uiId, int hideType, const char* path, const char* what);

  /// Finds the widgets under the root just made and sets their texts.
  virtual void FindWidgets(engine::Object& root) = 0;
  /// What the button does; the screen closes itself in it.
  virtual void OnBtnRestartClick() = 0;

  /// The button "tick_img"; whatever its name says, it leads on.
  engine::Handle<engine::ui::Button> btn_restart;
  const char* const _path;

 private:
  void Bind();

  const char* const _what;
  /// The buttons' and notices' registrations, kept while the screen is shown.
  std::vector<engine::Subscription> _subscriptions;
};

}  // namespace game::result_screens
