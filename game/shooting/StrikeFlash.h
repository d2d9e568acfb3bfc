#pragma once
/// What the player sees of a plain shot that an obstacle stopped, in the moment before the fail
/// card covers the stage: the obstacle flashes hot red in pulses that fade out, and a mark
/// ("Prefabs/Bullet/StrikeMark": a bright core, a glow that swells and fades, a burst of
/// sparks) stands where the shot met it. Both last SECONDS of game time, whatever the frame
/// rate, and end early when the obstacle goes (the level is skipped or restarted). The obstacle
/// gets its own colours back exactly; nothing of the flash takes part in the game (the mark has
/// no collider, the obstacle's colliders are not touched).

#include <glm/glm.hpp>

#include "engine/time/sequence.h"
#include "game/shooting/BlastingPointData.h"

namespace game::strike_flash {

/// Game seconds the flash and the mark last.
inline constexpr float SECONDS = 0.9f;
/// Pulses of the flash in that time.
inline constexpr int PULSES = 3;
/// The colour the obstacle flashes to (RGBA 0..1) and the share of it at the first pulse's peak.
inline constexpr glm::vec4 HOT{1.0f, 0.16f, 0.08f, 1.0f};
inline constexpr float HOT_SHARE = 0.85f;
/// The mark's template, and the diameter its glow swells from and to (world units).
inline constexpr const char* MARK_PATH = "Prefabs/Bullet/StrikeMark";
inline constexpr float GLOW_FROM = 0.6f;
inline constexpr float GLOW_TO = 2.8f;

/// The flash of `point`'s struck object and the mark at `point.position`; run it on the game's
/// sequence host. A point whose object is already gone shows nothing.
engine::Sequence Play(BlastingPointData point);

}  // namespace game::strike_flash
