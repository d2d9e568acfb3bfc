#pragma once
/// Template JSON for the UI kinds. After registerUiComponents() a template's "components" may
/// hold these (every member optional; paths are object names relative to the component's object,
/// ".." going up):
///
///   { "type": "Canvas", "referenceResolution": [1080, 1920],
///     "scaleMode": "fit" | "matchWidthOrHeight", "match": 0.5 }
///   { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
///     "anchoredPosition": [x, y] or [x, y, z], "sizeDelta": [w, h],
///     "offsetMin": [l, b], "offsetMax": [r, t] }          (offsets applied last)
///   { "type": "Image", "sprite": "UI/button", "color": [r, g, b, a] or "#rrggbbaa",
///     "raycastTarget": true, "imageType": "simple" | "filled",
///     "fillMethod": "horizontal" | "vertical" | "radial360",
///     "fillOrigin": 0 or "left" | "right" | "bottom" | "top", "fillAmount": 1,
///     "fillClockwise": true, "preserveAspect": false }
///   { "type": "Text", "text": "", "fontSize": 40, "color": ..., "font": "/path/to/font.ttf",
///     "bold": false, "raycastTarget": true,
///     "alignment": "upperLeft" ... "middleCenter" ... "lowerRight" }
///   { "type": "Button", "interactable": true }
///   { "type": "Toggle", "isOn": false, "group": "..", "checkmark": "Checkmark",
///     "interactable": true }
///   { "type": "ToggleGroup", "allowSwitchOff": false }
///   { "type": "ScrollRect", "content": "Viewport/Content", "viewport": "Viewport",
///     "inertia": true, "decelerationRate": 0.135 }
///   { "type": "Mask", "showMaskGraphic": true }
///   { "type": "EventSystem", "dragThreshold": 10 }
///
/// "type" names the component kind, so an image's type is given as "imageType"; an image that
/// names a fillMethod and no imageType is filled. A numeric
/// fillOrigin counts the method's origins in the order listed in graphics.h (horizontal: 0 left,
/// 1 right; vertical: 0 bottom, 1 top; radial: 0 bottom, 1 right, 2 top, 3 left).
/// Wrong members are logged with the file and object and left at their defaults.

namespace engine::ui {

/// Makes every kind above readable from templates.
void registerUiComponents();

}  // namespace engine::ui
