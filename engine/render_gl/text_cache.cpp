/*
 * Renders strings through SDL_ttf into GL textures and reuses them while the same text, font,
 * size, style, alignment and colour are asked for. A lookup builds a byte key from those values;
 * on a miss it opens the font if needed, rasterises the text and uploads it. Lookups stamp entries
 * with a frame counter that endFrame advances, and both ways of evicting compare against that
 * stamp.
 */
#include "engine/render_gl/text_cache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include "engine/log/log.h"

namespace engine::gl {

namespace {
constexpr std::uint64_t kKeepFrames = 300;
}

TextCache::~TextCache() {
  _textures.clear();
  // Fonts have to be closed while SDL_ttf is still running, so TTF_Quit comes last; a null here is
  // a font that failed to open.
  for (auto& [path, f] : _fonts)
    if (f) TTF_CloseFont(f);
  if (_ttfReady) TTF_Quit();
}

TTF_Font* TextCache::font(std::string_view path) {
  // Starting SDL_ttf is tried once: after a failure the flag makes later calls return null without
  // logging again.
  if (!_ttfReady && !_ttfFailed) {
    _ttfReady = TTF_Init() == 0;
    _ttfFailed = !_ttfReady;
    if (_ttfFailed)
      log::error("render: SDL_ttf does not start ({}); texts are not drawn", TTF_GetError());
  }
  if (!_ttfReady) return nullptr;
  for (const auto& [known, opened] : _fonts)
    if (known == path) return opened;
  const std::string file(path);
  // The size 32 is only a starting value, since make() sets the real one before each rendering.
  TTF_Font* opened = TTF_OpenFont(file.c_str(), 32);
  if (!opened)
    log::error("render: cannot open font '{}' ({}); its texts are not drawn", file, TTF_GetError());
  // A failed open is stored as null too, so the file is not tried again and the error is logged
  // once per path.
  _fonts.emplace_back(file, opened);
  return opened;
}

TextCache::Entry TextCache::make(std::string_view text, TTF_Font* f, int pixelSize, bool bold,
                                 glm::u8vec3 rgb, LineAlign align) {
  Entry entry;
  // The font object is shared by all its texts, so size, style and alignment are set anew each
  // time.
  TTF_SetFontSize(f, pixelSize);
  TTF_SetFontStyle(f, bold ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL);
  TTF_SetFontWrappedAlign(f, align == LineAlign::Left     ? TTF_WRAPPED_ALIGN_LEFT
                             : align == LineAlign::Center ? TTF_WRAPPED_ALIGN_CENTER
                                                          : TTF_WRAPPED_ALIGN_RIGHT);
  const std::string owned(text);
  const SDL_Color color{rgb.r, rgb.g, rgb.b, 255};
  // A wrap width of 0 breaks lines only at newlines in the text.
  SDL_Surface* set = TTF_RenderUTF8_Blended_Wrapped(f, owned.c_str(), color, 0);
  if (!set) {
    log::error("render: cannot set text '{}' ({})", owned, TTF_GetError());
    return entry;
  }
  // RGBA32 means the bytes lie in R, G, B, A order on any endianness, which is what GL_RGBA with
  // GL_UNSIGNED_BYTE reads.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(set, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(set);
  if (!rgba) return entry;
  entry.size = {rgba->w, rgba->h};
  entry.texture = gl::Texture(genTexture());
  glBindTexture(GL_TEXTURE_2D, entry.texture.get());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // pitch is a multiple of 4 for RGBA32, so rows need no repacking.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba->w, rgba->h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               rgba->pixels);
  // There are no mipmaps, and GL's default minifying filter would need them.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  SDL_FreeSurface(rgba);
  return entry;
}

TextCache::Texture TextCache::get(std::string_view text, std::string_view fontPath, int pixelSize,
                                  bool bold, glm::u8vec3 rgb, LineAlign align) {
  if (text.empty() || pixelSize <= 0) return {};
  // The key string is a member so that its storage is reused from lookup to lookup.
  _key.clear();
  _key.append(fontPath).push_back('\0');
  _key.append(text).push_back('\0');
  // The size is split into two bytes: 300 gives 44 and 1.
  const char tail[] = {static_cast<char>(pixelSize & 0xff),
                       static_cast<char>(pixelSize >> 8),
                       static_cast<char>(bold),
                       static_cast<char>(align),
                       static_cast<char>(rgb.r),
                       static_cast<char>(rgb.g),
                       static_cast<char>(rgb.b)};
  _key.append(tail, sizeof tail);
  auto it = _textures.find(_key);
  if (it == _textures.end()) {
    TTF_Font* f = font(fontPath);
    if (!f) return {};
    // An entry that could not be rendered is cached as well, with size 0, so it is not retried
    // while it keeps being asked for.
    it = _textures.emplace(_key, make(text, f, pixelSize, bold, rgb, align)).first;
  }
  it->second.lastUsed = _frame;
  return {it->second.texture.get(), it->second.size};
}

std::size_t TextCache::releaseUnused() {
  // endFrame has counted the last frame already.
  return std::erase_if(_textures,
                       [this](const auto& kv) { return kv.second.lastUsed + 1 < _frame; });
}

void TextCache::endFrame() {
  ++_frame;
  // Sweeping every 60th frame means an unused texture goes 301 to 360 frames after its last use:
  // one stamped 10 survives frame 300 and is dropped at 360.
  if (_frame % 60 != 0) return;
  std::erase_if(_textures,
                [this](const auto& kv) { return _frame - kv.second.lastUsed > kKeepFrames; });
}

}  // namespace engine::gl
