#pragma once
/// Reading plain values out of template JSON: a wrong or missing member gives the fallback.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include <string>

namespace engine::json {

/// The number at `key`, or `fallback`.
float number(const nlohmann::json& data, const char* key, float fallback);
/// The integer at `key`, or `fallback`.
int integer(const nlohmann::json& data, const char* key, int fallback);
/// The boolean at `key`, or `fallback`.
bool boolean(const nlohmann::json& data, const char* key, bool fallback);
/// The text at `key`, or `fallback`.
std::string text(const nlohmann::json& data, const char* key, const std::string& fallback);
/// [x, y] at `key`, or `fallback`.
glm::vec2 vec2(const nlohmann::json& data, const char* key, glm::vec2 fallback);
/// [x, y, z] at `key` (one number n reads as [n, n, n]), or `fallback`.
glm::vec3 vec3(const nlohmann::json& data, const char* key, glm::vec3 fallback);
/// [r, g, b] or [r, g, b, a] at `key` (0..1), or "#rrggbb"/"#rrggbbaa", or `fallback`.
glm::vec4 color(const nlohmann::json& data, const char* key, glm::vec4 fallback);

}  // namespace engine::json
