/*
 * Turns presses, releases and clicks into listener calls and keeps the toggles of a group
 * exclusive. A click that passes the interactable and active checks goes to the virtual clicked(),
 * where a toggle flips through set(). Toggle and group point at each other through handles that
 * are tested before use, so either may go first. The toggle finds its group from a path when first
 * needed and joins it; the group then switches its other members off through their own set().
 */
#include "engine/ui/selectable.h"

#include <algorithm>

#include "engine/log/log.h"
#include "engine/scene/object.h"

namespace engine::ui {

Selectable::Selectable(const Selectable& other)
    : Component(other), _interactable(other._interactable) {}

void Selectable::setInteractable(bool on) {
  _interactable = on;
  // release() does not look at _interactable, so an open press still ends with its onRelease after
  // the flag is off.
  if (!on) release();
}

void Selectable::press() {
  if (!_interactable || _pressed) return;
  // Set before the listeners run, so a listener that calls press() again gets nowhere.
  _pressed = true;
  _onPress.invoke();
}

void Selectable::release() {
  if (!_pressed) return;
  _pressed = false;
  _onRelease.invoke();
}

void Selectable::click() {
  if (!_interactable || !hasObject() || !object().activeInHierarchy()) return;
  clicked();
}

Toggle::Toggle(const Toggle& other)
    : Cloneable(other),
      _isOn(other._isOn),
      _groupPath(other._groupPath),
      _checkmarkPath(other._checkmarkPath) {}

ToggleGroup* Toggle::group() {
  if (ToggleGroup* joined = _joined.get()) return joined;
  if (!hasObject() || _groupPath.empty()) return nullptr;
  Object* holder = _groupPath.resolve(object(), "Toggle");
  if (!holder) return nullptr;
  auto* found = holder->getComponent<ToggleGroup>();
  if (!found) {
    log::warn("the toggle on '{}' names '{}' as its group, which has no ToggleGroup",
              object().name(), _groupPath.path());
    // Forgetting the path keeps the warning to one, since later calls stop at the empty path. A
    // path that resolves to no object is kept and tried again on the next call.
    _groupPath = ObjectPath{};
    return nullptr;
  }
  _joined = found;
  found->join(*this);
  return found;
}

void Toggle::setGroup(ToggleGroup* group) {
  // Joining the same group again skips this leave, and join() then finds the toggle already
  // listed.
  if (ToggleGroup* old = _joined.get(); old && old != group) old->leave(*this);
  _joined = nullptr;
  if (!group) {
    _groupPath = ObjectPath{};
    return;
  }
  // The old group has been left by now, so a refusal leaves the toggle in no group at all.
  if (!hasObject() || !group->hasObject() || !_groupPath.set(object(), &group->object())) {
    log::warn("a toggle can only join a group in its own tree");
    _groupPath = ObjectPath{};
    return;
  }
  _joined = group;
  group->join(*this);
}

void Toggle::setGroupPath(std::string path) {
  if (ToggleGroup* old = _joined.get()) old->leave(*this);
  _joined = nullptr;
  _groupPath = ObjectPath(std::move(path));
  if (hasObject() && object().scene()) group();
}

Object* Toggle::checkmark() const {
  return hasObject() ? _checkmarkPath.resolve(object(), "Toggle") : nullptr;
}

void Toggle::setCheckmark(Object* checkmark) {
  if (!hasObject() || !_checkmarkPath.set(object(), checkmark)) {
    log::warn("a toggle's check mark must be in its own tree");
    return;
  }
  showCheckmark();
}

void Toggle::setCheckmarkPath(std::string path) {
  _checkmarkPath = ObjectPath(std::move(path));
  if (hasObject() && object().scene()) showCheckmark();
}

void Toggle::onEnterScene() {
  group();
  showCheckmark();
}

void Toggle::onDetach() {
  if (ToggleGroup* joined = _joined.get()) joined->leave(*this);
}

void Toggle::clicked() {
  if (_isOn) {
    ToggleGroup* g = group();
    if (g && !g->allowSwitchOff()) return;
  }
  setIsOn(!_isOn);
}

void Toggle::set(bool on, bool notify) {
  // Stops repeated calls from notifying twice.
  if (on == _isOn) return;
  // Join before switching on, so the group sees the change as one toggle turning on.
  ToggleGroup* g = group();
  _isOn = on;
  showCheckmark();
  // The listeners of the other toggles run first and may destroy this one; the handle is then
  // empty and its own listeners are skipped.
  Handle<Toggle> self(this);
  if (on && g) g->switchOffOthers(*this, notify);
  if (notify && self) _onValueChanged.invoke(on);
}

void Toggle::showCheckmark() const {
  if (Object* mark = checkmark()) mark->setActive(_isOn);
}

ToggleGroup::ToggleGroup(const ToggleGroup& other)
    : Cloneable(other), _allowSwitchOff(other._allowSwitchOff) {}

Toggle* ToggleGroup::activeToggle() const {
  for (const auto& m : _members)
    if (Toggle* t = m.get(); t && t->isOn()) return t;
  return nullptr;
}

void ToggleGroup::join(Toggle& toggle) {
  std::erase_if(_members, [](const Handle<Toggle>& m) { return !m; });
  if (std::find(_members.begin(), _members.end(), Handle<Toggle>(toggle)) != _members.end()) return;
  // The member that is already on wins: with A on in the group, B joining while on is switched
  // off. The flag is written directly, so no onValueChanged is called.
  if (Toggle* on = activeToggle(); on && toggle.isOn()) {
    log::warn("'{}' and '{}' are both on in the group on '{}'; '{}' is switched off",
              on->object().name(), toggle.object().name(),
              hasObject() ? object().name() : std::string("?"), toggle.object().name());
    toggle._isOn = false;
    toggle.showCheckmark();
  }
  _members.emplace_back(toggle);
}

void ToggleGroup::leave(const Toggle& toggle) {
  std::erase_if(_members, [&](const Handle<Toggle>& m) { return !m || m.get() == &toggle; });
}

void ToggleGroup::switchOffOthers(const Toggle& on, bool notify) {
  // Works on a copy because listeners called by set() may make toggles join or leave, which would
  // change _members during the loop.
  const std::vector<Handle<Toggle>> members = _members;
  for (const auto& m : members)
    if (Toggle* t = m.get(); t && t != &on) t->set(false, notify);
}

}  // namespace engine::ui
