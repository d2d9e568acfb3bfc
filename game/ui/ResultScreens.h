#pragma once
/// What the fail and success screens share: their two-layer texts and the covers of the five
/// bonus-progress cells.

#include <array>
#include <string>
#include <string_view>

#include "engine/scene/handle.h"
#include "engine/scene/object.h"

namespace engine::ui {
class Text;
}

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
/// Fills the score card under `root`: "text_score" with the score, "text_score_best" with
/// caption "best", ":" and the best score, and "text_next" with caption "bonus", each in both
/// layers; a missing part is logged naming `where`.
ScoreCard SetScoreCard(const engine::Object* root, std::string_view where);

/// The covers of the cells "bonus1" … "bonus5" under the child "bonus" of `root`, in order; a
/// missing one is logged naming `where` and stays null.
Covers FindCovers(const engine::Object* root, std::string_view where);

/// The fail screens' covers at `level`: cover n (1 to 5) shows when n < level mod 5, the levels
/// cleared before the failed one in its run of five.
void ShowFailCovers(const Covers& covers, int level);
/// The success screen's covers at `level`, the level just cleared: with m = level mod 5, cover
/// index i (0 to 4) shows when i < m, and all five show when m = 0.
void ShowSuccessCovers(const Covers& covers, int level);

}  // namespace game::result_screens
