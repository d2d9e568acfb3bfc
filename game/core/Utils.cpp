#include "game/core/Utils.h"

namespace game {

engine::Object* Utils::GetChildSceneObject(const engine::Object* owner, std::string_view name) {
  return owner ? owner->findChild(name) : nullptr;
}

std::string Utils::Dictionary2String(const StringDictionary& dict) {
  std::string text = "{";
  for (std::size_t i = 0; i < dict.size(); ++i) {
    text += '"';
    text += dict[i].first;
    text += "\":\"";
    text += dict[i].second;
    text += '"';
    if (i + 1 < dict.size()) text += ',';
  }
  text += '}';
  return text;
}

}  // namespace game
