#include "engine/ui/sprite.h"

#include <SDL.h>
#include <SDL_image.h>
#include <fmt/format.h>

#include <cstdint>
#include <cstring>

#include "engine/log/log.h"

namespace engine::ui {

namespace {

bool decode(const std::string& bytes, int width, int height, std::vector<std::uint8_t>& pixels,
            std::string& error) {
  SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  SDL_Surface* loaded = source ? IMG_Load_RW(source, 1) : nullptr;
  if (!loaded) {
    error = IMG_GetError();
    return false;
  }
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) {
    error = SDL_GetError();
    return false;
  }
  const bool sized = rgba->w == width && rgba->h == height;
  if (sized) {
    const std::size_t row = static_cast<std::size_t>(rgba->w) * 4;
    pixels.resize(row * static_cast<std::size_t>(rgba->h));
    SDL_LockSurface(rgba);
    const auto* from = static_cast<const std::uint8_t*>(rgba->pixels);
    for (int y = 0; y < rgba->h; ++y)
      std::memcpy(pixels.data() + row * static_cast<std::size_t>(y),
                  from + static_cast<std::ptrdiff_t>(y) * rgba->pitch, row);
    SDL_UnlockSurface(rgba);
  } else {
    error = "its pixels are " + std::to_string(rgba->w) + " x " + std::to_string(rgba->h) +
            ", not the " + std::to_string(width) + " x " + std::to_string(height) +
            " its header says";
  }
  SDL_FreeSurface(rgba);
  return sized;
}

std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

// Only the file's header is read when it loads: most pictures are not shown in the first frames
// (the result screens' are looked at by the content check long before one opens), and inflating
// them was most of the game's own start-up time. The size is checked there, before anything is
// decoded: a huge picture would take its width × height × 4 bytes (1.6 GB for 20000 × 20000).
std::shared_ptr<Asset> readHeader(std::string bytes, std::string& error) {
  // The 8-byte signature, then the IHDR chunk, which must come first: its length (13), its name,
  // then width and height as 4-byte big-endian numbers.
  static constexpr unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() < 24 || std::memcmp(bytes.data(), signature, sizeof signature) != 0 ||
      bytes.compare(12, 4, "IHDR") != 0 || bigEndian(bytes, 8) != 13) {
    error = "not a PNG picture";
    return nullptr;
  }
  const std::uint32_t width = bigEndian(bytes, 16);
  const std::uint32_t height = bigEndian(bytes, 20);
  if (width == 0 || height == 0) {
    error = fmt::format("the picture's header gives it {} by {} pixels", width, height);
    return nullptr;
  }
  if (width > kMaxSpriteSide || height > kMaxSpriteSide) {
    error = fmt::format("the picture is {} by {} pixels, beyond the {} by {} a sprite may be",
                        width, height, kMaxSpriteSide, kMaxSpriteSide);
    return nullptr;
  }
  auto sprite = std::make_shared<Sprite>();
  sprite->width = static_cast<int>(width);
  sprite->height = static_cast<int>(height);
  sprite->setPng(std::move(bytes));
  return sprite;
}

}  // namespace

const std::vector<std::uint8_t>& Sprite::pixels() const {
  if (!_png.empty()) {
    std::string error;
    decodeAhead(error);
    if (!error.empty()) log::error("sprite '{}' does not decode: {}", path, error);
  }
  return _pixels;
}

void Sprite::decodeAhead(std::string& error) const {
  error.clear();
  if (_png.empty()) return;
  if (!decode(_png, width, height, _pixels, error) && error.empty()) error = "no pixels";
  // Decoded or not, once is enough.
  _png = std::string();
}

void Sprite::setPixels(std::vector<std::uint8_t> rgba) {
  _pixels = std::move(rgba);
  _png.clear();
}

void Sprite::setPng(std::string png) {
  _png = std::move(png);
  _pixels.clear();
}

void registerSprites(Resources& resources) {
  resources.registerKind<Sprite>(
      {".png"},
      [](Resources&, const std::string& bytes, const std::string&, std::string& error) {
        return readHeader(bytes, error);
      },
      true);
}

}  // namespace engine::ui
