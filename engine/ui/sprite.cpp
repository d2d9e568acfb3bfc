/*
 * Decodes PNG bytes through an SDL surface into a Sprite's packed RGBA pixels, and registers that
 * decoder with the resources for files ending in .png. A failed step fills the error text and
 * gives null.
 */
#include "engine/ui/sprite.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

namespace engine::ui {

namespace {

std::shared_ptr<Asset> decode(const std::string& bytes, std::string& error) {
  SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  // The 1 makes SDL_image close the source itself, on failure too.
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
  // Copied row by row because a surface's pitch may exceed the row's own bytes: a picture 3 pixels
  // wide needs 12 a row, whatever padding follows.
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
