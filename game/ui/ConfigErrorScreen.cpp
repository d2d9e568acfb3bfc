/*
 * Builds the start-up failure notice from plain scene objects. ShowConfigError makes a root with a
 * canvas and hangs a shade and three texts under it through Element, with Band giving the texts
 * their boxes. The reason passes through WrapLines first, so its line breaks are settled before
 * the text object is made.
 */
#include "game/ui/ConfigErrorScreen.h"

#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"

namespace game {
namespace {

using engine::ui::RectTransform;
using engine::ui::RectTransformOptions;

engine::Object& Element(engine::Scene& scene, const char* name, engine::Object& parent,
                        const RectTransformOptions& rect) {
  engine::Object& made = scene.createObject(name, &parent);
  made.addComponent<RectTransform>(rect);
  return made;
}

// Only offset and size are set; the anchors keep their defaults, so the y values of all bands
// count from the same point of the root.
RectTransformOptions Band(float y, float height) {
  RectTransformOptions band;
  band.anchoredPosition = glm::vec2(0.0f, y);
  band.sizeDelta = glm::vec2(960.0f, height);
  return band;
}

}  // namespace

// Fills each line greedily. `columns` must be at least 1, because every pass has to take something
// off the word for the loop to end.
std::string WrapLines(std::string_view text, std::size_t columns) {
  std::string wrapped;
  std::size_t lineLength = 0;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    std::string_view word = text.substr(0, space);
    text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
    // Two spaces in a row give an empty word, which skips this loop, so runs of spaces shrink to
    // one.
    while (!word.empty()) {
      // The extra 1 is the joining space. With 5 columns, "ab" and "cd" share a line (2 + 1 + 2 =
      // 5), but "ab" and "cde" need 6 and are split.
      const bool fits = lineLength + (lineLength ? 1 : 0) + word.size() <= columns;
      if (!fits && lineLength > 0) {
        wrapped += '\n';
        lineLength = 0;
        continue;
      }
      // Cuts an overlong word: "abcdefg" at 3 columns gives "abc", "def", "g". A cut piece fills
      // its line, so the rest always breaks first and no space lands inside the word.
      const std::string_view part = word.substr(0, columns);
      if (lineLength > 0) {
        wrapped += ' ';
        ++lineLength;
      }
      wrapped += part;
      lineLength += part.size();
      word.remove_prefix(part.size());
    }
  }
  return wrapped;
}

engine::Object& ShowConfigError(engine::Scene& scene, const std::string& reason) {
  engine::Object& root = scene.createObject(CONFIG_ERROR_SCREEN);
  root.addComponent<engine::ui::Canvas>();
  root.addComponent<RectTransform>();

  // Anchors at opposite corners with no size difference make the shade follow the root's size.
  RectTransformOptions whole;
  whole.anchorMin = glm::vec2(0.0f);
  whole.anchorMax = glm::vec2(1.0f);
  whole.sizeDelta = glm::vec2(0.0f);
  engine::ui::ImageOptions shade;
  shade.color = glm::vec4(0.09f, 0.10f, 0.20f, 1.0f);
  Element(scene, "Shade", root, whole).addComponent<engine::ui::Image>(shade);

  engine::ui::TextOptions title;
  title.text = "veltrap cannot start";
  title.fontSize = 76.0f;
  title.bold = true;
  // The texts let taps through, leaving them to the shade behind.
  title.raycastTarget = false;
  Element(scene, "Title", root, Band(300.0f, 120.0f)).addComponent<engine::ui::Text>(title);

  engine::ui::TextOptions why;
  why.text = WrapLines(reason, 38);
  why.fontSize = 44.0f;
  why.color = glm::vec4(1.0f, 0.83f, 0.45f, 1.0f);
  why.raycastTarget = false;
  Element(scene, "Reason", root, Band(0.0f, 420.0f)).addComponent<engine::ui::Text>(why);

  engine::ui::TextOptions hint;
  hint.text = "Its configuration files are damaged.\nInstalling the game again mends them.";
  hint.fontSize = 40.0f;
  hint.color = glm::vec4(0.8f, 0.82f, 0.92f, 1.0f);
  hint.raycastTarget = false;
  Element(scene, "Hint", root, Band(-320.0f, 140.0f)).addComponent<engine::ui::Text>(hint);
  return root;
}

}  // namespace game
