#pragma once
/// Materials: which shader draws a surface, and that shader's properties by name. A material is
/// plain data; the renderer decides what each shader name means ("Standard" lit, "Unlit", image
/// effects such as "Lumo/Camera_Filter") and which properties it reads.

#include <glm/glm.hpp>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

/// A shader name with named colour and float properties and an optional texture.
class Material {
 public:
  /// The name of the main colour property.
  static constexpr std::string_view kMainColor = "_Color";

  /// A material of `shader` whose main colour is `color` (RGBA 0..1).
  explicit Material(std::string shader = "Standard", glm::vec4 color = glm::vec4(1.0f));

  /// The shader's name, e.g. "Standard".
  const std::string& shader() const { return _shader; }
  void setShader(std::string shader) { _shader = std::move(shader); }

  /// The main colour, RGBA 0..1.
  glm::vec4 color() const { return color(kMainColor); }
  void setColor(glm::vec4 color) { setColor(kMainColor, color); }

  /// The colour property `name` (RGBA 0..1), or `fallback` when it has none of that name.
  glm::vec4 color(std::string_view name, glm::vec4 fallback = glm::vec4(1.0f)) const;
  void setColor(std::string_view name, glm::vec4 color);

  /// The float property `name`, or `fallback` when it has none of that name.
  float getFloat(std::string_view name, float fallback = 0.0f) const;
  void setFloat(std::string_view name, float value);

  /// Resource path of the main texture (without extension); "" for none.
  const std::string& texture() const { return _texture; }
  void setTexture(std::string path) { _texture = std::move(path); }

  /// Every colour and float property, in the order first set, for renderers to upload.
  const std::vector<std::pair<std::string, glm::vec4>>& colors() const { return _colors; }
  const std::vector<std::pair<std::string, float>>& floats() const { return _floats; }

 private:
  std::string _shader;
  std::vector<std::pair<std::string, glm::vec4>> _colors;
  std::vector<std::pair<std::string, float>> _floats;
  std::string _texture;
};

}  // namespace engine
