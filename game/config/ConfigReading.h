#pragma once
/// Member readers of the configuration files: an absent member reads as 0 or "", and a number
/// may also be written as a JSON string holding it.

#include <nlohmann/json.hpp>

#include <string>

namespace game::config_reading {

/// The integer member `key` of `node`; 0 when absent or not a whole number.
int Int(const nlohmann::json& node, const char* key);
/// The number member `key` of `node`; 0 when absent or not a number.
float Float(const nlohmann::json& node, const char* key);
/// The text member `key` of `node`; "" when absent (a number is written out as text).
std::string Text(const nlohmann::json& node, const char* key);
/// Whether `node` has member `key` at all.
bool Has(const nlohmann::json& node, const char* key);

}  // namespace game::config_reading
