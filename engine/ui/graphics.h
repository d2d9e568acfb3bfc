#pragma once
/// What a UI object shows: images (a sprite or a plain colour, optionally partly filled) and
/// texts, and masks that clip what lies below them. Each fills its object's rect.

#include <glm/glm.hpp>

#include <memory>
#include <string>

#include "engine/scene/component.h"
#include "engine/ui/sprite.h"
#include "engine/ui/text_measure.h"

namespace engine::ui {

/// Base of what is drawn: a colour and whether it takes taps.
class Graphic : public Component {
 public:
  /// Red, green, blue, alpha, each 0..1; multiplies a sprite's pixels.
  glm::vec4 color() const { return _color; }
  void setColor(glm::vec4 color) { _color = color; }
  /// Whether taps on it stop here (it takes them even where it is transparent).
  bool raycastTarget() const { return _raycastTarget; }
  void setRaycastTarget(bool on) { _raycastTarget = on; }

 private:
  glm::vec4 _color{1.0f};
  bool _raycastTarget = true;
};

enum class ImageType {
  /// The whole sprite over the whole rect.
  Simple,
  /// Only `fillAmount` of it, cut as `fillMethod` says (bars, cooldown rings).
  Filled,
};

enum class FillMethod { Horizontal, Vertical, Radial360 };

/// Where a fill starts. The valid ones depend on the method: horizontal Left or Right, vertical
/// Bottom or Top, radial Bottom, Right, Top or Left (the edge the sweep starts from).
enum class FillOrigin { Bottom, Right, Top, Left };

/// Initial values of an Image; the defaults are a plain white rect that takes taps.
struct ImageOptions {
  std::shared_ptr<const Sprite> sprite;
  glm::vec4 color{1.0f};
  bool raycastTarget = true;
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  /// Must suit fillMethod; an unsuitable one is logged and replaced by the method's first.
  FillOrigin fillOrigin = FillOrigin::Left;
  /// 0..1.
  float fillAmount = 1.0f;
  bool fillClockwise = true;
  bool preserveAspect = false;
};

class Image : public Cloneable<Image, Graphic> {
 public:
  /// An image as `options` say.
  explicit Image(const ImageOptions& options = {});
  /// "Image", for log lines.
  std::string_view kindName() const override { return "Image"; }

  /// The sprite; null for a plain rectangle of the colour.
  const std::shared_ptr<const Sprite>& sprite() const { return _sprite; }
  void setSprite(std::shared_ptr<const Sprite> sprite) { _sprite = std::move(sprite); }

  ImageType type() const { return _type; }
  void setType(ImageType type) { _type = type; }
  FillMethod fillMethod() const { return _fillMethod; }
  /// Also moves the origin to the method's first one when it does not suit the new method.
  void setFillMethod(FillMethod method);
  FillOrigin fillOrigin() const { return _fillOrigin; }
  /// Refused, and logged, when the origin does not suit the fill method.
  void setFillOrigin(FillOrigin origin);
  /// 0..1 of the image shown when filled; clamped.
  float fillAmount() const { return _fillAmount; }
  void setFillAmount(float amount);
  /// Radial fills only: the sweep goes clockwise (else counterclockwise).
  bool fillClockwise() const { return _fillClockwise; }
  void setFillClockwise(bool clockwise) { _fillClockwise = clockwise; }
  /// Keeps the sprite's width to height ratio: it is drawn as large as fits, centred in the rect.
  bool preserveAspect() const { return _preserveAspect; }
  void setPreserveAspect(bool keep) { _preserveAspect = keep; }

  /// Whether `origin` is one `method` can start from.
  static bool suits(FillMethod method, FillOrigin origin);

 private:
  std::shared_ptr<const Sprite> _sprite;
  ImageType _type;
  FillMethod _fillMethod;
  FillOrigin _fillOrigin;
  float _fillAmount = 1.0f;
  bool _fillClockwise;
  bool _preserveAspect;
};

/// Where text sits in its rect.
enum class TextAlignment {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

/// Initial values of a Text.
struct TextOptions {
  /// UTF-8; '\n' breaks lines.
  std::string text;
  /// Reference pixels; 0 or more.
  float fontSize = 40.0f;
  glm::vec4 color{1.0f};
  TextAlignment alignment = TextAlignment::MiddleCenter;
  /// A font file; empty for kDefaultFont.
  std::string font = kDefaultFont;
  bool bold = false;
  bool raycastTarget = true;
  /// Set smaller than fontSize when that is what it takes to fit its rect (never larger).
  bool shrinkToFit = false;
  /// A ring of this colour drawn round every letter; alpha 0 draws none.
  glm::vec4 outlineColor{0.0f};
  /// Reference pixels the outline reaches beyond the letters, at the font size set.
  float outlineWidth = 0.0f;
};

class Text : public Cloneable<Text, Graphic> {
 public:
  /// A text as `options` say.
  explicit Text(const TextOptions& options = {});
  /// "Text", for log lines.
  std::string_view kindName() const override { return "Text"; }

  /// UTF-8; '\n' breaks lines.
  const std::string& text() const { return _text; }
  void setText(std::string text);
  /// Reference pixels.
  float fontSize() const { return _fontSize; }
  void setFontSize(float size);
  TextAlignment alignment() const { return _alignment; }
  void setAlignment(TextAlignment alignment) { _alignment = alignment; }
  /// The font file.
  const std::string& font() const { return _font; }
  /// An empty name stands for kDefaultFont.
  void setFont(std::string file);
  /// A synthesised bold style on top of the font's own.
  bool bold() const { return _bold; }
  void setBold(bool bold);
  /// Whether the text is set smaller when it does not fit its rect at fontSize.
  bool shrinkToFit() const { return _shrinkToFit; }
  void setShrinkToFit(bool shrink) { _shrinkToFit = shrink; }
  /// The outline round the letters: its colour (alpha 0: none) and reach in reference pixels.
  glm::vec4 outlineColor() const { return _outlineColor; }
  void setOutlineColor(glm::vec4 color) { _outlineColor = color; }
  float outlineWidth() const { return _outlineWidth; }
  /// Negative or NaN: 0.
  void setOutlineWidth(float width);

  /// The room the text takes at its font size, in reference pixels (see measureText); measured
  /// once and again only after the text, size or font changed.
  glm::vec2 preferredSize() const;
  /// The font size it is drawn at in a rect of `box` reference pixels: fontSize, or with
  /// shrinkToFit the largest size up to it at which the whole text fits the box.
  float fontSizeIn(glm::vec2 box) const;

 private:
  std::string _text;
  float _fontSize = 0.0f;
  TextAlignment _alignment;
  std::string _font;
  bool _bold;
  bool _shrinkToFit;
  glm::vec4 _outlineColor;
  float _outlineWidth = 0.0f;
  mutable glm::vec2 _measured{0.0f};
  mutable bool _measureDirty = true;
};

/// Clips everything below its object to its object's rect, for drawing and for taps. The
/// object's own image is drawn unless showMaskGraphic is off.
class Mask : public Cloneable<Mask> {
 public:
  /// "Mask", for log lines.
  std::string_view kindName() const override { return "Mask"; }
  /// Whether the image on the mask's own object is drawn (it clips either way).
  bool showMaskGraphic() const { return _showGraphic; }
  void setShowMaskGraphic(bool show) { _showGraphic = show; }

 private:
  bool _showGraphic = true;
};

}  // namespace engine::ui
