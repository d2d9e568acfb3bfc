#pragma once
/// What a tap can work: buttons, toggles and groups of toggles of which only one is on.
///
/// The event system finds the nearest of these at or above the element under the finger and
/// gives it press (finger down), release (finger up, or a drag took over) and click (down and up
/// on the same one). The object needs a graphic (an Image or Text) that takes taps, on itself or
/// below it, to be found at all.

#include <string>

#include "engine/scene/component.h"
#include "engine/ui/listeners.h"
#include "engine/ui/object_path.h"

namespace engine::ui {

/// Base of the tappable kinds.
class Selectable : public Component {
 public:
  /// A selectable that is not interactable still takes taps, so they go no further, but does
  /// nothing with them.
  bool interactable() const { return _interactable; }
  /// Turning it off while pressed releases it.
  void setInteractable(bool on);
  /// A finger is down on it.
  bool pressed() const { return _pressed; }

  /// Called when a finger goes down on it.
  Listeners<>& onPress() { return _onPress; }
  /// Called when that finger lifts, or a drag takes it over.
  Listeners<>& onRelease() { return _onRelease; }

  /// What the event system calls, and what code may call to act as a tap would. Press and
  /// click do nothing while not interactable, click nothing while the object is inactive either;
  /// release only ends a press.
  void press();
  void release();
  void click();

 protected:
  Selectable() = default;
  /// A copy is not pressed and has no listeners.
  Selectable(const Selectable& other);
  /// What a click does.
  virtual void clicked() = 0;

 private:
  bool _interactable = true;
  bool _pressed = false;
  Listeners<> _onPress;
  Listeners<> _onRelease;
};

class Button : public Cloneable<Button, Selectable> {
 public:
  /// "Button", for log lines.
  std::string_view kindName() const override { return "Button"; }
  /// Called on every click (tap).
  Listeners<>& onClick() { return _onClick; }

 private:
  void clicked() override { _onClick.invoke(); }
  Listeners<> _onClick;
};

class ToggleGroup;

/// A switch: a tap turns it on or off. In a group, turning one on turns the others off.
class Toggle : public Cloneable<Toggle, Selectable> {
 public:
  /// An interactable toggle that is off, in no group.
  Toggle() = default;
  /// A copy refers to its group and check mark by the same paths, from where it is.
  Toggle(const Toggle& other);
  /// "Toggle", for log lines.
  std::string_view kindName() const override { return "Toggle"; }

  /// Whether it is on.
  bool isOn() const { return _isOn; }
  /// Calls onValueChanged when that changes it; turning it on turns the others of its group off.
  void setIsOn(bool on) { set(on, true); }
  /// The same without calling any onValueChanged (this toggle's or the group's others').
  void setIsOnWithoutNotify(bool on) { set(on, false); }
  /// Called with the new value whenever it changes.
  Listeners<bool>& onValueChanged() { return _onValueChanged; }

  /// The group, or null.
  ToggleGroup* group();
  /// Joins `group` (null: none), leaving the one before. Refused, and logged, when the group is
  /// not in this toggle's tree.
  void setGroup(ToggleGroup* group);
  /// The group as a path from this object to the group's ("..", "../Tabs"), as templates give it.
  void setGroupPath(std::string path);

  /// The object shown while on and hidden while off (a check mark), or null.
  Object* checkmark() const;
  /// Refused, and logged, when `checkmark` is not in this toggle's tree; null clears it.
  void setCheckmark(Object* checkmark);
  /// The check mark as a path from this object ("Checkmark"), as templates give it.
  void setCheckmarkPath(std::string path);

 protected:
  void onEnterScene() override;
  void onDetach() override;

 private:
  friend class ToggleGroup;
  void clicked() override;
  void set(bool on, bool notify);
  void showCheckmark() const;

  bool _isOn = false;
  Listeners<bool> _onValueChanged;
  ObjectPath _groupPath;
  ObjectPath _checkmarkPath;
  Handle<ToggleGroup> _joined;
};

/// Makes its toggles exclusive: at most one is on.
class ToggleGroup : public Cloneable<ToggleGroup> {
 public:
  /// A group that keeps one toggle on once one is.
  ToggleGroup() = default;
  /// A copy has no toggles yet; the copies of the toggles join it.
  ToggleGroup(const ToggleGroup& other);
  /// "ToggleGroup", for log lines.
  std::string_view kindName() const override { return "ToggleGroup"; }

  /// Whether a tap may turn the toggle that is on off, leaving none on.
  bool allowSwitchOff() const { return _allowSwitchOff; }
  void setAllowSwitchOff(bool allow) { _allowSwitchOff = allow; }
  /// The toggle that is on, or null.
  Toggle* activeToggle() const;

 private:
  friend class Toggle;
  void join(Toggle& toggle);
  void leave(const Toggle& toggle);
  void switchOffOthers(const Toggle& on, bool notify);

  bool _allowSwitchOff = false;
  std::vector<Handle<Toggle>> _members;
};

}  // namespace engine::ui
