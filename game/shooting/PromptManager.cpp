#include "game/shooting/PromptManager.h"

#include <fmt/format.h>

#include "engine/scene/object.h"
#include "game/core/Logger.h"
#include "game/core/Utils.h"

namespace game {
namespace {
struct State {
  engine::Handle<engine::Object> m_TipRoot;
  engine::Handle<engine::Object> tipProm;
  bool near = false;
  std::string lastTip;
};
State& state() {
  static State s;
  return s;
}
}  // namespace

void PromptManager::OnInit(engine::Object* tipRoot) {
  state().m_TipRoot = tipRoot;
  state().tipProm = Utils::GetChildSceneObject(tipRoot, "Prompt");
  if (!state().tipProm)
    Logger::LogError("the tip layer has no \"Prompt\" child; tips are not shown");
}

void PromptManager::addNearMissTip() {
  state().near = true;
}
bool PromptManager::nearAchieve() {
  return state().near;
}

void PromptManager::AddPrompt(std::string_view str) {
  State& s = state();
  s.lastTip = s.near ? fmt::format("Near Miss \n{}", str) : std::string(str);
  s.near = false;
}

const std::string& PromptManager::LastPrompt() {
  return state().lastTip;
}

void PromptManager::Reset() {
  state() = State{};
}

}  // namespace game
