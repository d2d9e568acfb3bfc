/*
 * Keeps one process-wide JSON object of captions, which OnInit and Read replace and GetString
 * looks up. The table is emptied before each load, so a failed one leaves no captions from the
 * previous table.
 */
#include "game/core/I18nManager.h"

#include <nlohmann/json.hpp>

#include "engine/resources/resources.h"
#include "game/core/GameContext.h"
#include "game/core/Logger.h"

namespace game {
namespace {
nlohmann::json& root() {
  static nlohmann::json table = nlohmann::json::object();
  return table;
}
}  // namespace

void I18nManager::OnInit(std::string_view filepath) {
  root() = nlohmann::json::object();
  auto text =
      GameContext::resources ? GameContext::resources->load<engine::TextAsset>(filepath) : nullptr;
  if (!text) {
    Logger::LogError("the string table '{}' is missing; captions stay empty", filepath);
    return;
  }
  Read(filepath, text->text);
}

void I18nManager::Read(std::string_view filepath, const std::string& text) {
  root() = nlohmann::json::object();
  nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    Logger::LogError("the string table '{}' is not a JSON object; captions stay empty", filepath);
    return;
  }
  root() = std::move(parsed);
}

std::string I18nManager::GetString(std::string_view key) {
  auto it = root().find(key);
  // A key holding a number or an object also reads as "", since get would throw on it.
  if (it == root().end() || !it->is_string()) return "";
  return it->get<std::string>();
}

std::string I18nManager::GetString(std::string_view key, const std::vector<std::string>& args) {
  std::string text = GetString(key);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string mark = "{" + std::to_string(i) + "}";
    // The search resumes after the inserted text, so an argument containing its own mark cannot
    // loop forever. Marks of later arguments are still replaced inside it: "{0}" with "{1}" and
    // "b" becomes "{1}", then "b".
    for (auto at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + args[i].size()))
      text.replace(at, mark.size(), args[i]);
  }
  return text;
}

void I18nManager::Reset() {
  root() = nlohmann::json::object();
}

}  // namespace game
