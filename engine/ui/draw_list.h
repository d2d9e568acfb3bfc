#pragma once
/// What the UI looks like this frame, for a renderer: quads and text runs in paint order (back
/// to front), in screen pixels with the origin at the lower left. buildDrawList refills a list
/// the caller keeps, reusing its storage, so a frame like the last allocates nothing.
///
/// Only what shows is listed: graphics of active objects under active canvases, with some colour
/// (alpha above zero), some area, and some of it inside their clip rect.

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"

namespace engine {
class Scene;
}

namespace engine::ui {

/// A rectangle of a sprite or of a plain colour.
struct Quad {
  /// Screen pixels.
  Rect rect;
  /// The part of the sprite over the rect: 0..1 of its width and height from its lower left
  /// corner (a horizontal or vertical fill has cut both rect and uv already).
  Rect uv{glm::vec2(0.0f), glm::vec2(1.0f)};
  /// Multiplies the sprite's pixels (red, green, blue, alpha 0..1).
  glm::vec4 color{1.0f};
  /// Null for a plain colour. Owned by the image (and the resource cache); valid this frame.
  const Sprite* sprite = nullptr;
  /// A radial fill shows only the sector about the rect's centre that starts in the direction
  /// radialStart (degrees counterclockwise from +x, so 270 points down) and sweeps radialAmount
  /// of a turn (0..1), clockwise when radialClockwise. 1 shows the whole quad.
  float radialAmount = 1.0f;
  float radialStart = 270.0f;
  bool radialClockwise = true;
  /// Screen pixels; nothing outside it is drawn (a scissor rect).
  Rect clip;
};

/// A string set in one font, size and colour, placed in a rect by an alignment.
struct TextRun {
  /// Screen pixels.
  Rect rect;
  Rect clip;
  glm::vec4 color{1.0f};
  /// Font size in screen pixels.
  float pixelSize = 0.0f;
  TextAlignment alignment = TextAlignment::MiddleCenter;
  /// A synthesised bold style on top of the font's own.
  bool bold = false;

 private:
  friend class DrawList;
  std::uint32_t _textStart = 0;
  std::uint32_t _textLength = 0;
  std::uint32_t _fontStart = 0;
  std::uint32_t _fontLength = 0;
};

/// Storage for one frame's UI drawing, kept by the renderer from frame to frame.
class DrawList {
 public:
  /// One step of the paint order: the quad or text run at `index` of quads() or texts().
  struct Item {
    enum class Kind : std::uint8_t { Quad, Text };
    Kind kind;
    /// Into quads() for a quad, texts() for a text run.
    std::uint32_t index;
  };

  /// Back to front.
  const std::vector<Item>& items() const { return _items; }
  /// Every quad, and every text run, in paint order among its own kind.
  const std::vector<Quad>& quads() const { return _quads; }
  const std::vector<TextRun>& texts() const { return _texts; }
  /// A run's string (UTF-8) and font file; valid until the list is next cleared or built.
  std::string_view text(const TextRun& run) const {
    return std::string_view(_characters).substr(run._textStart, run._textLength);
  }
  std::string_view font(const TextRun& run) const {
    return std::string_view(_characters).substr(run._fontStart, run._fontLength);
  }

  /// Empties the list, keeping its storage.
  void clear();
  /// Appends a quad, or a text run with its string and font file, on top of what is there.
  void add(const Quad& quad);
  void add(TextRun run, std::string_view text, std::string_view font);

 private:
  std::vector<Item> _items;
  std::vector<Quad> _quads;
  std::vector<TextRun> _texts;
  std::string _characters;
};

/// Clears `out` and fills it with what the scene's canvases show, in hierarchy order.
void buildDrawList(const Scene& scene, DrawList& out);

}  // namespace engine::ui
