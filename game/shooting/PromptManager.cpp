/*
 * Writes the level's tip into one text object and keeps its state for the whole program, outside
 * any scene object. OnInit supplies the text; before it, or after Reset, tips are recorded but not
 * shown. A near miss only raises a flag, which the next AddPrompt uses up, so it must be reported
 * before the tip it belongs to.
 */
#include "game/shooting/PromptManager.h"

#include <fmt/format.h>

#include "engine/scene/object.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "game/core/Logger.h"
#include "game/core/Utils.h"
#include "game/player/PlayerInfoManager.h"
#include "game/shooting/Prompt.h"

namespace game {
namespace {
struct State {
  engine::Handle<engine::Object> m_TipRoot;
  engine::Handle<engine::Object> tipProm;
  engine::Handle<engine::ui::Text> tipStr;
  bool near = false;
  std::string lastTip;
  TipPlace place = TipPlace::Stage;
};
State& state() {
  static State s;
  return s;
}

const glm::vec2 kLowTip(-3.5f, 295.0f);
const glm::vec2 kHighTip(-3.5f, 365.0f);

// A tip without a RectTransform takes the same numbers as its local position, at depth 0.
void place(engine::Object& tip, glm::vec2 at) {
  if (auto* rect = tip.getComponent<engine::ui::RectTransform>())
    rect->setAnchoredPosition(at);
  else
    tip.setLocalPosition(glm::vec3(at, 0.0f));
}

// Reads popY at each call, so a tip already standing does not move when popY changes.
glm::vec2 spotOf(TipPlace where) {
  if (where == TipPlace::BelowPanel) return {kLowTip.x, PromptManager::BELOW_PANEL_Y};
  return PlayerInfoManager::GetInstance().popY != 0 ? kLowTip : kHighTip;
}
}  // namespace

void PromptManager::OnInit(engine::Object* tipRoot) {
  State& s = state();
  s.m_TipRoot = tipRoot;
  s.tipProm = Utils::GetChildSceneObject(tipRoot, "Prompt");
  s.tipStr = s.tipProm ? s.tipProm->getComponent<engine::ui::Text>() : nullptr;
  if (!s.tipProm)
    Logger::LogError("the tip layer has no \"Prompt\" child; tips are not shown");
  else if (!s.tipStr)
    Logger::LogError("the tip object \"Prompt\" has no Text; tips are not shown");
}

void PromptManager::addNearMissTip() {
  state().near = true;
}
bool PromptManager::nearAchieve() {
  return state().near;
}

void PromptManager::AddPrompt(std::string_view str) {
  State& s = state();
  // After a near miss, "Great" becomes "Near Miss " with "Great" on the next line. The text is
  // recorded and the flag cleared before the visibility check, so a hidden tip still uses up the
  // near miss.
  s.lastTip = s.near ? fmt::format("Near Miss \n{}", str) : std::string(str);
  s.near = false;
  engine::Object* tip = s.tipProm.get();
  engine::ui::Text* text = s.tipStr.get();
  if (!tip || !text || s.place == TipPlace::Hidden) return;
  text->setText(s.lastTip);
  if (auto* prompt = tip->getComponent<Prompt>())
    prompt->show(*text);
  else
    Logger::LogWarning("the tip object \"Prompt\" has no Prompt behaviour; its tip stands still");
  place(*tip, spotOf(s.place));
}

void PromptManager::SetPlace(TipPlace where) {
  State& s = state();
  if (s.place == where) return;
  // Stored before the object check, so a place chosen ahead of OnInit holds for the tips that
  // follow it.
  s.place = where;
  engine::Object* tip = s.tipProm.get();
  engine::ui::Text* text = s.tipStr.get();
  if (!tip || !text) return;
  // The animation runs on with no text, so the next tip starts it afresh.
  if (where == TipPlace::Hidden)
    text->setText("");
  else
    place(*tip, spotOf(where));
}

TipPlace PromptManager::Place() {
  return state().place;
}

const std::string& PromptManager::LastPrompt() {
  return state().lastTip;
}

void PromptManager::Reset() {
  // Drops the handles along with the flag, the last tip and the place, so OnInit has to run again
  // before a tip can show.
  state() = State{};
}

}  // namespace game
