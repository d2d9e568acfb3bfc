#pragma once
/// What the player sees when the game cannot start because its configuration cannot be read: a
/// plain full-screen notice with the file and the reason, instead of a stage that waits for ever.
/// It is built in code, not from a template, since the game's files are what is in doubt.

#include <string>
#include <string_view>

#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace game {

/// The top-level object the notice is built under.
inline constexpr const char* CONFIG_ERROR_SCREEN = "ConfigError";

/// Shows the notice over everything, naming `reason` (the first load failure), and gives its
/// root. It takes every tap, so nothing of the game beneath can be pressed.
engine::Object& ShowConfigError(engine::Scene& scene, const std::string& reason);

/// `text` broken at spaces (or inside a word longer than a line) into lines of at most
/// `columns` characters.
std::string WrapLines(std::string_view text, std::size_t columns);

}  // namespace game
