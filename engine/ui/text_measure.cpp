/*
 * Measures text line by line with SDL_ttf fonts kept open in one cache, and falls back to fixed
 * proportions of the pixel size when the font or the library is not available. The cache starts
 * the library on the first request for a font.
 */
#include "engine/ui/text_measure.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "engine/log/log.h"

namespace engine::ui {

namespace {

constexpr float kAdvanceEstimate = 0.6f;
constexpr float kLineEstimate = 1.17f;

/// Open fonts by (file, whole pixel size, bold), closed when the program ends.
class Fonts {
 public:
  // Fonts must be closed before TTF_Quit, which ends the library they belong to.
  ~Fonts() {
    for (auto& [key, font] : _open)
      if (font) TTF_CloseFont(font);
    if (_initialised) TTF_Quit();
  }

  /// The font, or null when it cannot be opened.
  TTF_Font* get(const std::string& file, int size, bool bold) {
    const auto key = std::make_tuple(file, size, bold);
    if (auto it = _open.find(key); it != _open.end()) return it->second;
    TTF_Font* font = nullptr;
    if (ready()) {
      font = TTF_OpenFont(file.c_str(), size);
      if (font && bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
      if (!font && _reported.insert(file).second)
        log::warn("the font '{}' cannot be opened ({}); text sizes are estimated", file,
                  TTF_GetError());
    }
    // A null is stored as well, so a font that failed is not opened again for the same key.
    _open.emplace(key, font);
    return font;
  }

 private:
  bool ready() {
    if (_initialised) return true;
    if (_failed) return false;
    _initialised = TTF_Init() == 0;
    if (!_initialised) {
      _failed = true;
      log::warn("SDL2_ttf does not start ({}); text sizes are estimated", TTF_GetError());
    }
    return _initialised;
  }

  bool _initialised = false;
  bool _failed = false;
  std::map<std::tuple<std::string, int, bool>, TTF_Font*> _open;
  std::set<std::string> _reported;
};

Fonts& fonts() {
  static Fonts all;
  return all;
}

// Counts the bytes that do not continue a UTF-8 sequence, so "é", two bytes long, counts as one.
std::size_t characters(std::string_view utf8) {
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xc0) != 0x80; }));
}

}  // namespace

glm::vec2 measureText(std::string_view text, const std::string& font, float pixelSize, bool bold) {
  // Written as a negated comparison so that a NaN size also measures zero.
  if (text.empty() || !(pixelSize > 0.0f)) return glm::vec2(0.0f);
  const int whole = std::max(1, static_cast<int>(std::lround(pixelSize)));
  TTF_Font* face = fonts().get(font, whole, bold);
  // Fonts open at whole sizes only, and the result is scaled back: 20.4 opens size 20 and
  // multiplies by 1.02.
  const float toSize = pixelSize / static_cast<float>(whole);

  float widest = 0.0f;
  int lines = 0;
  std::string line;
  // The <= gives a final line break an empty line after it: "a\n" has two lines.
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    line.assign(text.substr(start, end - start));
    ++lines;
    float width = static_cast<float>(characters(line)) * kAdvanceEstimate * pixelSize;
    int w = 0;
    int h = 0;
    if (face && !line.empty() && TTF_SizeUTF8(face, line.c_str(), &w, &h) == 0)
      width = static_cast<float>(w) * toSize;
    widest = std::max(widest, width);
    start = end + 1;
  }
  const float lineHeight =
      face ? static_cast<float>(TTF_FontLineSkip(face)) * toSize : kLineEstimate * pixelSize;
  return {widest, lineHeight * static_cast<float>(lines)};
}

}  // namespace engine::ui
