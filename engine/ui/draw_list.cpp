/*
 * Flattens the scene's canvases into one back-to-front list of quads and text runs. The walk hands
 * buildDrawList an object with its laid-out frame and clip; images go through addImage and texts
 * through addText, which drop what cannot show and append the rest with DrawList::add. The order
 * of those calls is the paint order, so nothing is sorted afterwards. Items hold indexes and text
 * runs hold offsets, so they stay right when the storage behind them grows.
 */
#include "engine/ui/draw_list.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/detail/walk.h"

namespace engine::ui {

namespace {

float radialStartOf(FillOrigin origin) {
  switch (origin) {
    case FillOrigin::Right:
      return 0.0f;
    case FillOrigin::Top:
      return 90.0f;
    case FillOrigin::Left:
      return 180.0f;
    case FillOrigin::Bottom:
      return 270.0f;
  }
  return 270.0f;
}

// The largest rect of the sprite's shape that fits in `rect`, centred.
Rect fitAspect(const Rect& rect, const Sprite& sprite) {
  // A sprite or rect without size leaves the rect as it is, which also keeps zero out of both
  // divisions below.
  if (sprite.width <= 0 || sprite.height <= 0 || rect.empty()) return rect;
  const float aspect = static_cast<float>(sprite.width) / static_cast<float>(sprite.height);
  glm::vec2 size = rect.size();
  // A 300x100 rect and a 200x100 sprite give 3 against 2, so the height stays and the width
  // becomes 200.
  if (size.x / size.y > aspect) {
    size.x = size.y * aspect;
  } else {
    size.y = size.x / aspect;
  }
  const glm::vec2 centre = rect.center();
  return Rect{centre - size * 0.5f, centre + size * 0.5f};
}

void addImage(DrawList& out, const Image& image, const Rect& area, const Rect& clip) {
  if (image.color().a <= 0.0f) return;
  Quad quad;
  quad.rect = area;
  quad.color = image.color();
  quad.sprite = image.sprite().get();
  quad.clip = clip;
  // Fitting comes before the fill, so the fill cuts the sprite as shown and not the margins beside
  // it.
  if (image.preserveAspect() && quad.sprite) quad.rect = fitAspect(area, *quad.sprite);
  if (image.type() == ImageType::Filled) {
    const float amount = image.fillAmount();
    if (amount <= 0.0f) return;
    Rect& r = quad.rect;
    const glm::vec2 size = r.size();
    switch (image.fillMethod()) {
      case FillMethod::Horizontal:
        if (image.fillOrigin() == FillOrigin::Right) {
          // Rect and uv lose the same share, so the sprite is cut, not squeezed: at 0.25 a 200
          // pixel wide rect keeps its right 50 pixels and uv.min.x becomes 0.75.
          r.min.x = r.max.x - size.x * amount;
          quad.uv.min.x = 1.0f - amount;
        } else {
          r.max.x = r.min.x + size.x * amount;
          quad.uv.max.x = amount;
        }
        break;
      case FillMethod::Vertical:
        if (image.fillOrigin() == FillOrigin::Top) {
          r.min.y = r.max.y - size.y * amount;
          quad.uv.min.y = 1.0f - amount;
        } else {
          r.max.y = r.min.y + size.y * amount;
          quad.uv.max.y = amount;
        }
        break;
      case FillMethod::Radial360:
        quad.radialAmount = amount;
        quad.radialStart = radialStartOf(image.fillOrigin());
        quad.radialClockwise = image.fillClockwise();
        break;
    }
  }
  // Tested after the cut, so a bar whose remaining part lies outside the clip adds no quad; a
  // radial fill is tested by its whole rect.
  if (quad.rect.intersect(clip).empty()) return;
  out.add(quad);
}

void addText(DrawList& out, const Text& text, const detail::Frame& frame, const Rect& clip) {
  // The font size must be above zero because the outline's reach divides by it.
  if (text.text().empty() || text.color().a <= 0.0f || text.fontSize() <= 0.0f) return;
  if (frame.screenRect.intersect(clip).empty()) return;
  const float size = text.fontSizeIn(frame.local.size());
  const float toScreen = frame.pixelsPerUnit * frame.scale.y;
  TextRun run;
  run.rect = frame.screenRect;
  run.clip = clip;
  run.pixelSize = size * toScreen;
  run.alignment = text.alignment();
  run.bold = text.bold();
  // The outline is the text again in its colour, moved round the eight points of a compass
  // beneath the letters; it shrinks with them.
  const float reach = text.outlineWidth() * (size / text.fontSize()) * toScreen;
  // A font size of 40 shrunk to 20, an outline width of 4 and 2 pixels per unit give a reach of 4
  // * 0.5 * 2 = 4 pixels.
  if (text.outlineColor().a > 0.0f && reach > 0.0f) {
    run.color = text.outlineColor();
    // Fading the text fades its outline too.
    run.color.a *= text.color().a;
    for (int i = 0; i < 8; ++i) {
      const float angle = glm::radians(45.0f * static_cast<float>(i));
      const glm::vec2 by = reach * glm::vec2(std::cos(angle), std::sin(angle));
      run.rect = Rect{frame.screenRect.min + by, frame.screenRect.max + by};
      out.add(run, text.text(), text.font());
    }
    run.rect = frame.screenRect;
  }
  run.color = text.color();
  out.add(run, text.text(), text.font());
}

}  // namespace

void DrawList::clear() {
  _items.clear();
  _quads.clear();
  _texts.clear();
  _characters.clear();
}

void DrawList::add(const Quad& quad) {
  _items.push_back({Item::Kind::Quad, static_cast<std::uint32_t>(_quads.size())});
  _quads.push_back(quad);
}

void DrawList::add(TextRun run, std::string_view text, std::string_view font) {
  // Both strings go into one shared buffer: in an empty list, "Hi" in "a.ttf" is stored as text 0,
  // length 2, and font 2, length 5.
  run._textStart = static_cast<std::uint32_t>(_characters.size());
  run._textLength = static_cast<std::uint32_t>(text.size());
  _characters.append(text);
  run._fontStart = static_cast<std::uint32_t>(_characters.size());
  run._fontLength = static_cast<std::uint32_t>(font.size());
  _characters.append(font);
  _items.push_back({Item::Kind::Text, static_cast<std::uint32_t>(_texts.size())});
  _texts.push_back(run);
}

void buildDrawList(const Scene& scene, DrawList& out) {
  out.clear();
  detail::walkUi(scene, [&](Object& object, const detail::Frame& frame, const Rect& clip) {
    // A hidden mask graphic drops only the images on the mask's own object; texts there are still
    // listed.
    const auto* mask = object.getComponent<Mask>();
    for (std::size_t i = 0; i < object.componentCount(); ++i) {
      const Component* c = object.component(i);
      if (const auto* image = dynamic_cast<const Image*>(c)) {
        if (!mask || mask->showMaskGraphic()) addImage(out, *image, frame.screenRect, clip);
      } else if (const auto* text = dynamic_cast<const Text*>(c)) {
        addText(out, *text, frame, clip);
      }
    }
  });
}

}  // namespace engine::ui
