#pragma once
/// The two kinds that cross the game's folders: the kind of level a strategy plays (stage →
/// shooting, the boot flow, the autoplayer) and the kind of shot the HUD fires (ui → shooting,
/// as NOTICE_SHOOT's tag). Both keep their numbers in notices' tags and in the headless trace.

namespace game {

/// The kind of level the working strategy plays.
enum class LevelKind : int {
  Normal = 0,
  Bonus = 1,
};

/// The kind of a shot: NOTICE_SHOOT's tag.
enum class ShotKind : int {
  Plain = 0,
  Super = 1,
};

/// Whether a shot goes through obstacles: any tag above 0 does, as a super shot.
constexpr bool GoesThroughObstacles(ShotKind kind) {
  return static_cast<int>(kind) > 0;
}

/// The number a kind has in a notice's tag and in the trace.
template <class Kind>
constexpr int NumberOf(Kind kind) {
  return static_cast<int>(kind);
}

}  // namespace game
