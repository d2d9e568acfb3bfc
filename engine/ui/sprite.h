#pragma once
/// Sprites: pictures for UI images, loaded from PNG files into CPU memory. Uploading them to the
/// graphics card is the renderer's business.

#include <cstdint>
#include <vector>

#include "engine/resources/resources.h"

namespace engine::ui {

/// A decoded picture.
class Sprite : public Asset {
 public:
  /// Pixels.
  int width = 0;
  int height = 0;
  /// 4 bytes a pixel (red, green, blue, alpha), rows from the top, no padding.
  std::vector<std::uint8_t> pixels;
};

/// The largest width and height of a sprite, pixels: what every OpenGL ES 3.0 device must take
/// as a texture, and 16 MiB decoded. A picture beyond it is refused from its header, before it
/// is decoded.
inline constexpr std::uint32_t kMaxSpriteSide = 2048;

/// Registers the sprite kind with `resources`: files ending .png, decoded with SDL2_image,
/// cached for the rest of the run. Data that is not a PNG, or a picture wider or higher than
/// kMaxSpriteSide, loads as none with the reason logged, as a missing picture does.
void registerSprites(Resources& resources);

}  // namespace engine::ui
