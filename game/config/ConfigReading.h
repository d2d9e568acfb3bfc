#pragma once
/// Member readers of the configuration files: an absent member reads as 0 or "", and a number
/// may also be written as a JSON string holding it.

#include <nlohmann/json.hpp>

#include <string>

namespace game::config_reading {

/// Thrown by Int and Float for a number that the type read cannot hold (or that is not
/// finite): a data error of the element being read, like any other.
struct OutOfRange {
  /// Names the member and the number: "\"gunType\" is out of range: 1e+308".
  std::string reason;
};

/// The integer member `key` of `node`; 0 when absent or not a whole number. Throws OutOfRange
/// for a number outside the range of int (a fraction is cut off first).
int Int(const nlohmann::json& node, const char* key);
/// The number member `key` of `node`; 0 when absent or not a number. Throws OutOfRange for a
/// number beyond the range of float, an infinity or NaN.
float Float(const nlohmann::json& node, const char* key);
/// The text member `key` of `node`; "" when absent (a number is written out as text).
std::string Text(const nlohmann::json& node, const char* key);
/// Whether `node` has member `key` at all.
bool Has(const nlohmann::json& node, const char* key);

}  // namespace game::config_reading
