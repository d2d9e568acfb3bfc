#pragma once
/// Sprites: pictures for UI images, loaded from PNG files into CPU memory. Uploading them to the
/// graphics card is the renderer's business.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/resources/resources.h"

namespace engine::ui {

/// A picture: its size known at once, its pixels decoded when first asked for.
class Sprite : public Asset {
 public:
  /// Pixels.
  int width = 0;
  int height = 0;
  /// 4 bytes a pixel (red, green, blue, alpha), rows from the top, no padding. A sprite read from
  /// a PNG file decodes it on the first call; one that does not decode has none (logged).
  const std::vector<std::uint8_t>& pixels() const;
  /// Whether a PNG waits to be decoded by the first pixels() call.
  bool awaitsDecoding() const { return !_png.empty(); }
  /// Decodes a waiting PNG now instead of in pixels(), which then only logs `error` (the reason
  /// it does not decode, "" when it does). Runs on any thread while no other uses the sprite.
  void decodeAhead(std::string& error) const;
  /// Pixels made in code, `width` × `height` × 4 bytes as pixels() gives them.
  void setPixels(std::vector<std::uint8_t> rgba);
  /// The bytes of a PNG file whose header gave `width` and `height`, decoded by pixels().
  void setPng(std::string png);

 private:
  mutable std::vector<std::uint8_t> _pixels;
  mutable std::string _png;
};

/// The largest width and height of a sprite, pixels: what every OpenGL ES 3.0 device must take
/// as a texture, and 16 MiB decoded. A picture beyond it is refused from its header, before it
/// is decoded.
inline constexpr std::uint32_t kMaxSpriteSide = 2048;

/// Registers the sprite kind with `resources`: files ending .png, read as far as their size when
/// loaded, decoded with SDL2_image when first drawn, cached for the rest of the run. Data that is
/// not a PNG, or a picture wider or higher than kMaxSpriteSide, loads as none with the reason
/// logged, as a missing picture does.
void registerSprites(Resources& resources);

}  // namespace engine::ui
