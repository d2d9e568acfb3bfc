#pragma once
/// How much room a string takes. Measured with SDL2_ttf; when a font cannot be opened (no font
/// file, a headless build without fonts) an estimate from the character count stands in, so
/// layout still works.

#include <glm/glm.hpp>

#include <string>
#include <string_view>

namespace engine::ui {

/// The font a Text uses unless it names another (from fonts-dejavu-core).
inline constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

/// Width of the widest line and height of all lines ('\n' breaks lines) of `text` set in the
/// font file `font` at `pixelSize` pixels, in pixels; `bold` adds a synthesised bold style.
/// Without the font: 0.6 × pixelSize a character and 1.17 × pixelSize a line (logged once for
/// each font). An empty text measures zero.
glm::vec2 measureText(std::string_view text, const std::string& font, float pixelSize, bool bold);

}  // namespace engine::ui
