#include "game/config/ConfigReading.h"

#include <charconv>
#include <cmath>

namespace game::config_reading {

int Int(const nlohmann::json& node, const char* key) {
  if (!node.is_object()) return 0;
  auto it = node.find(key);
  if (it == node.end()) return 0;
  if (it->is_number_integer()) return it->get<int>();
  if (it->is_number_float()) return static_cast<int>(std::trunc(it->get<double>()));
  if (it->is_string()) {
    const std::string& s = it->get_ref<const std::string&>();
    int value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error == std::errc() && end == s.data() + s.size()) return value;
  }
  return 0;
}

float Float(const nlohmann::json& node, const char* key) {
  if (!node.is_object()) return 0.0f;
  auto it = node.find(key);
  if (it == node.end()) return 0.0f;
  if (it->is_number()) return it->get<float>();
  if (it->is_string()) {
    const std::string& s = it->get_ref<const std::string&>();
    float value = 0.0f;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error == std::errc() && end == s.data() + s.size()) return value;
  }
  return 0.0f;
}

std::string Text(const nlohmann::json& node, const char* key) {
  if (!node.is_object()) return "";
  auto it = node.find(key);
  if (it == node.end() || it->is_null()) return "";
  if (it->is_string()) return it->get<std::string>();
  return it->dump();
}

bool Has(const nlohmann::json& node, const char* key) {
  return node.is_object() && node.contains(key);
}

}  // namespace game::config_reading
