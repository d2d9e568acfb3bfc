#pragma once
/// The string table: caption keys to their texts, loaded once from a JSON text resource.

#include <string>
#include <string_view>
#include <vector>

namespace game {

class I18nManager {
 public:
  /// Loads and parses the table at `filepath`; a missing or broken table logs an error naming the
  /// file and leaves every caption "".
  static void OnInit(std::string_view filepath);
  /// Parses `text` as the table read from `filepath` (named in the log when it is broken).
  static void Read(std::string_view filepath, const std::string& text);
  /// The text of `key`, or "" when the table lacks it.
  static std::string GetString(std::string_view key);
  /// The text of `key` with "{0}", "{1}", … replaced by `args` in order.
  static std::string GetString(std::string_view key, const std::vector<std::string>& args);
  /// Forgets the table (between tests).
  static void Reset();
};

}  // namespace game
