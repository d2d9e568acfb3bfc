#include "engine/ui/sprite.h"

#include <SDL.h>
#include <SDL_image.h>
#include <fmt/format.h>

#include <cstdint>
#include <cstring>

namespace engine::ui {

namespace {

// The picture's size as its PNG header gives it, checked before anything is decoded: a huge
// picture would take its width × height × 4 bytes (1.6 GB for 20000 × 20000) at once. False,
// with the reason, for data that is not a PNG or a picture beyond kMaxSpriteSide.
bool sizeAllowed(const std::string& bytes, std::string& error) {
  // The 8-byte signature, then the IHDR chunk, which must come first: its length (4 bytes),
  // its name, then width and height as 4-byte big-endian numbers.
  static constexpr unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() < 24 || std::memcmp(bytes.data(), signature, sizeof signature) != 0 ||
      bytes.compare(12, 4, "IHDR") != 0) {
    error = "not a PNG picture";
    return false;
  }
  auto number = [&bytes](std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
      value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
  };
  const std::uint32_t width = number(16);
  const std::uint32_t height = number(20);
  if (width > kMaxSpriteSide || height > kMaxSpriteSide) {
    error = fmt::format("the picture is {} by {} pixels, beyond the {} by {} a sprite may be",
                        width, height, kMaxSpriteSide, kMaxSpriteSide);
    return false;
  }
  return true;
}

std::shared_ptr<Asset> decode(const std::string& bytes, std::string& error) {
  if (!sizeAllowed(bytes, error)) return nullptr;
  SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  SDL_Surface* loaded = source ? IMG_Load_RW(source, 1) : nullptr;
  if (!loaded) {
    error = IMG_GetError();
    return nullptr;
  }
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) {
    error = SDL_GetError();
    return nullptr;
  }
  auto sprite = std::make_shared<Sprite>();
  sprite->width = rgba->w;
  sprite->height = rgba->h;
  const std::size_t row = static_cast<std::size_t>(rgba->w) * 4;
  sprite->pixels.resize(row * static_cast<std::size_t>(rgba->h));
  SDL_LockSurface(rgba);
  const auto* from = static_cast<const std::uint8_t*>(rgba->pixels);
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(sprite->pixels.data() + row * static_cast<std::size_t>(y),
                from + static_cast<std::ptrdiff_t>(y) * rgba->pitch, row);
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return sprite;
}

}  // namespace

void registerSprites(Resources& resources) {
  resources.registerKind<Sprite>(
      {".png"},
      [](Resources&, const std::string& bytes, const std::string&, std::string& error) {
        return decode(bytes, error);
      },
      true);
}

}  // namespace engine::ui
