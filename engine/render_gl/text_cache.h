#pragma once
// Text set with SDL2_ttf into textures, kept while they are drawn (private to the GL renderer).

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/render_gl/gl_program.h"

typedef struct _TTF_Font TTF_Font;

namespace engine::gl {

/// Which way the lines of a text line up with each other.
enum class LineAlign { Left, Center, Right };

class TextCache {
 public:
  struct Texture {
    GLuint id = 0;
    /// Pixels.
    glm::ivec2 size{0};
  };

  TextCache() = default;
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;
  ~TextCache();

  /// The texture of `text` set in `font` at `pixelSize` in `rgb`; size 0 when it cannot be set
  /// (no font, empty text).
  Texture get(std::string_view text, std::string_view font, int pixelSize, bool bold,
              glm::u8vec3 rgb, LineAlign align);
  /// Drops textures not asked for in the last few hundred frames.
  void endFrame();
  /// Drops every texture not asked for in the last frame; returns how many.
  std::size_t releaseUnused();
  std::size_t size() const { return _textures.size(); }

 private:
  struct Entry {
    gl::Texture texture;
    glm::ivec2 size{0};
    std::uint64_t lastUsed = 0;
  };
  TTF_Font* font(std::string_view path);
  Entry make(std::string_view text, TTF_Font* font, int pixelSize, bool bold, glm::u8vec3 rgb,
             LineAlign align);

  std::unordered_map<std::string, Entry> _textures;
  // Few fonts: a list searched in order beats a map keyed by owned strings.
  std::vector<std::pair<std::string, TTF_Font*>> _fonts;
  std::string _key;
  std::uint64_t _frame = 0;
  bool _ttfReady = false;
  bool _ttfFailed = false;
};

}  // namespace engine::gl
