/*
 * Holds the state of images and texts and keeps it valid for the code that draws them. Setters
 * bring numbers into range, and an image's fill origin is kept to one its method can start from.
 * Text caches its measured size: changes to the string, size, font or boldness mark it stale, and
 * preferredSize measures again when next asked. fontSizeIn builds on that measurement to shrink a
 * text into a box.
 */
#include "engine/ui/graphics.h"

#include <algorithm>
#include <cmath>

#include "engine/log/log.h"
#include "engine/scene/object.h"

namespace engine::ui {

namespace {
const char* originName(FillOrigin origin) {
  switch (origin) {
    case FillOrigin::Bottom:
      return "bottom";
    case FillOrigin::Right:
      return "right";
    case FillOrigin::Top:
      return "top";
    case FillOrigin::Left:
      return "left";
  }
  return "?";
}

// What an unsuitable origin is replaced by; each result must pass Image::suits for the same
// method.
FillOrigin firstOrigin(FillMethod method) {
  switch (method) {
    case FillMethod::Horizontal:
      return FillOrigin::Left;
    case FillMethod::Vertical:
      return FillOrigin::Bottom;
    case FillMethod::Radial360:
      return FillOrigin::Bottom;
  }
  return FillOrigin::Left;
}
}  // namespace

Image::Image(const ImageOptions& options)
    : _sprite(options.sprite),
      _type(options.type),
      _fillMethod(options.fillMethod),
      _fillOrigin(Image::suits(options.fillMethod, options.fillOrigin)
                      ? options.fillOrigin
                      : firstOrigin(options.fillMethod)),
      _fillClockwise(options.fillClockwise),
      _preserveAspect(options.preserveAspect) {
  // These go through the setters so that the fill amount gets its clamping here too.
  setColor(options.color);
  setRaycastTarget(options.raycastTarget);
  setFillAmount(options.fillAmount);
  // Setting only fillMethod to Vertical leaves the default origin Left, which becomes Bottom and
  // is logged. Radial360 accepts Left and keeps it.
  if (_fillOrigin != options.fillOrigin)
    log::warn("an image cannot fill from the {} with its fill method; it fills from the {}",
              originName(options.fillOrigin), originName(_fillOrigin));
}

bool Image::suits(FillMethod method, FillOrigin origin) {
  switch (method) {
    case FillMethod::Horizontal:
      return origin == FillOrigin::Left || origin == FillOrigin::Right;
    case FillMethod::Vertical:
      return origin == FillOrigin::Bottom || origin == FillOrigin::Top;
    case FillMethod::Radial360:
      return true;
  }
  return false;
}

// To change both, set the method first: going from Horizontal to Vertical, an origin of Top is
// refused until the method has changed.
void Image::setFillMethod(FillMethod method) {
  _fillMethod = method;
  if (!suits(method, _fillOrigin)) _fillOrigin = firstOrigin(method);
}

void Image::setFillOrigin(FillOrigin origin) {
  if (!suits(_fillMethod, origin)) {
    log::warn("the image on '{}' cannot fill from the {} with its fill method; the origin stays {}",
              hasObject() ? object().name() : std::string("?"), originName(origin),
              originName(_fillOrigin));
    return;
  }
  _fillOrigin = origin;
}

void Image::setFillAmount(float amount) {
  // NaN needs its own test because clamp would pass it through.
  _fillAmount = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
}

Text::Text(const TextOptions& options)
    : _text(options.text),
      _alignment(options.alignment),
      _bold(options.bold),
      _shrinkToFit(options.shrinkToFit),
      _outlineColor(options.outlineColor) {
  setColor(options.color);
  setRaycastTarget(options.raycastTarget);
  setFontSize(options.fontSize);
  setFont(options.font);
  setOutlineWidth(options.outlineWidth);
}

void Text::setText(std::string text) {
  // Setting the same string again keeps the measurement, so a caller may do it every frame without
  // a new one.
  if (text == _text) return;
  _text = std::move(text);
  _measureDirty = true;
}

void Text::setFontSize(float size) {
  _fontSize = std::isnan(size) ? 0.0f : std::max(size, 0.0f);
  _measureDirty = true;
}

void Text::setFont(std::string file) {
  _font = file.empty() ? std::string(kDefaultFont) : std::move(file);
  _measureDirty = true;
}

void Text::setBold(bool bold) {
  _bold = bold;
  _measureDirty = true;
}

// The measurement stays valid, as it leaves the outline out; fontSizeIn adds the outline itself.
void Text::setOutlineWidth(float width) {
  _outlineWidth = std::isnan(width) ? 0.0f : std::max(width, 0.0f);
}

float Text::fontSizeIn(glm::vec2 box) const {
  if (!_shrinkToFit) return _fontSize;
  const glm::vec2 needed = preferredSize();
  float share = 1.0f;
  // Text sets close to in proportion to its size, so one measurement gives the factor; the
  // outline needs its room on both sides too.
  const glm::vec2 ring(2.0f * _outlineWidth);
  // The tighter axis decides. At size 40 a text of 380x50 with an outline of 10 needs 400x70; a
  // 200x100 box gives 200 / 400 = 0.5, so it is set at 20. An axis that measures 0 is passed over.
  for (int axis = 0; axis < 2; ++axis)
    if (needed[axis] + ring[axis] > box[axis] && needed[axis] > 0.0f)
      share = std::min(share, std::max(box[axis], 0.0f) / (needed[axis] + ring[axis]));
  return _fontSize * share;
}

glm::vec2 Text::preferredSize() const {
  // The cache is mutable, so this const call may write to it.
  if (_measureDirty) {
    _measured = measureText(_text, _font, _fontSize, _bold);
    _measureDirty = false;
  }
  return _measured;
}

}  // namespace engine::ui
