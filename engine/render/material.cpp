/*
 * Keeps a material's colours and floats in two lists searched front to back by exact name; reading
 * a missing name adds nothing.
 */
#include "engine/render/material.h"

#include <algorithm>

namespace engine {

namespace {

// T deduces as const from the getters and mutable from the setters, which write through the
// iterator.
template <class T>
auto findNamed(T& properties, std::string_view name) {
  return std::find_if(properties.begin(), properties.end(),
                      [name](const auto& p) { return p.first == name; });
}

}  // namespace

Material::Material(std::string shader, glm::vec4 color) : _shader(std::move(shader)) {
  // Makes the main colour the first entry of colors().
  setColor(color);
}

glm::vec4 Material::color(std::string_view name, glm::vec4 fallback) const {
  auto it = findNamed(_colors, name);
  return it == _colors.end() ? fallback : it->second;
}

void Material::setColor(std::string_view name, glm::vec4 color) {
  // Overwriting in place keeps names unique and in first-set order: setting a, b, a leaves a, b.
  if (auto it = findNamed(_colors, name); it != _colors.end())
    it->second = color;
  else
    _colors.emplace_back(std::string(name), color);
}

float Material::getFloat(std::string_view name, float fallback) const {
  auto it = findNamed(_floats, name);
  return it == _floats.end() ? fallback : it->second;
}

void Material::setFloat(std::string_view name, float value) {
  // Searches floats only, so a colour of the same name stays untouched.
  if (auto it = findNamed(_floats, name); it != _floats.end())
    it->second = value;
  else
    _floats.emplace_back(std::string(name), value);
}

}  // namespace engine
