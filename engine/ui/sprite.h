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

/// Registers the sprite kind with `resources`: files ending .png, decoded with SDL2_image,
/// cached for the rest of the run.
void registerSprites(Resources& resources);

}  // namespace engine::ui
