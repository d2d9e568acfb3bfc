#include "engine/ui/sprite.h"

#include <SDL.h>
#include <SDL_image.h>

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
// them was most of the game's own start-up time.
std::shared_ptr<Asset> readHeader(std::string bytes, std::string& error) {
  // The signature, then the first chunk, IHDR: its length (13), its name, width and height.
  static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
  if (bytes.size() < 24 || bytes.compare(0, 8, kSignature, 8) != 0 ||
      bytes.compare(12, 4, "IHDR") != 0 || bigEndian(bytes, 8) != 13) {
    error = "it is not a PNG picture";
    return nullptr;
  }
  const std::uint32_t width = bigEndian(bytes, 16);
  const std::uint32_t height = bigEndian(bytes, 20);
  // A PNG's sides are 1 to 2^31 - 1 pixels.
  if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu) {
    error = "its header gives a size of " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels";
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
    if (!decode(_png, width, height, _pixels, error))
      log::error("sprite '{}' does not decode: {}", path, error);
    // Decoded or not, once is enough.
    _png = std::string();
  }
  return _pixels;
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
