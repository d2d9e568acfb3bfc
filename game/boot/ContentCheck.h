#pragma once
/// Whether the game's content can be played through, asked once when the configuration has
/// loaded: content that parses but would leave a player nowhere (no level 1, a level without
/// steps, a step list with a gap, a screen without the button that leads on...) stops the start
/// with a line naming the file and the reason, as a file that cannot be read does.

#include <string>

namespace engine {
class Resources;
}

namespace game {

class GameDataManager;

/// The first fault of the loaded configuration and of the templates every game needs, as one
/// line ("configuration 'Config/level': level 3 has no steps"); "" when the game can be played
/// from level 1 to the all-done screen. Templates are loaded through `resources` (and so cached
/// for later).
std::string FindUnplayableContent(const GameDataManager& data, engine::Resources& resources);

}  // namespace game
