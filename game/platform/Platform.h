#pragma once
/// Hooks the platform services into the rest of the game.

namespace game {

/// Registers the component kind "SDKManager".
void RegisterPlatformComponents();

}  // namespace game
