/*
 * Tests the UI engine from layout through taps to the draw list, along with reading UI from
 * templates, loading sprites and measuring text. The base fixture builds a scene with one canvas
 * and one event system. Its helpers place elements under a parent, and taps enter the event system
 * as screen pixels, so one recorded click exercises layout, hit order and listeners together. Two
 * units run through the numbers: reference pixels on the canvas, 1080 by 1920 by default, and
 * screen pixels, which are reference pixels times the canvas's scale factor. In both, y grows
 * upwards from the bottom left corner. Tests that read pictures write them to a temporary
 * directory first and remove it at the end.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/log/log.h"
#include "engine/resources/template.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/sprite.h"
#include "engine/ui/text_measure.h"
#include "engine/ui/ui_components.h"

namespace engine::ui {
namespace {

// Collects the log's warnings and errors while it lives.
class Warnings {
 public:
  // The sink captures `this`, so the object has to stay where it was built while it listens. Keep
  // only one alive at a time: a second one would take over the sink, and its end would leave the
  // first without lines.
  Warnings() {
    log::setSink([this](log::Severity severity, std::string_view line) {
      // Info lines are dropped, so an empty `lines` means that nothing went wrong, not that
      // nothing was logged. The line is copied, since a string_view does not own its characters.
      if (severity != log::Severity::Info) lines.emplace_back(line);
    });
  }
  // Runs before `lines` is destroyed, so the sink never writes into a dead vector.
  ~Warnings() { log::setSink({}); }
  bool mention(std::string_view part) const {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  std::vector<std::string> lines;
};

::testing::AssertionResult near(const Rect& actual, const Rect& expected, float tolerance = 0.01f) {
  // Both corners go into one vec4, so a single comparison covers all four edges. The comparison is
  // strict, and a NaN edge compares false and so fails.
  const glm::vec4 a(actual.min, actual.max);
  const glm::vec4 e(expected.min, expected.max);
  if (glm::all(glm::lessThan(glm::abs(a - e), glm::vec4(tolerance))))
    return ::testing::AssertionSuccess();
  // Returning an AssertionResult instead of a bool lets EXPECT_TRUE print both rects when they
  // differ.
  return ::testing::AssertionFailure()
         << "rect (" << a.x << ", " << a.y << ")-(" << a.z << ", " << a.w << "), expected (" << e.x
         << ", " << e.y << ")-(" << e.z << ", " << e.w << ")";
}

// The overload for points and sizes has a tighter tolerance than the one for rects, and as a plain
// bool it reports no values on failure.
bool near(glm::vec2 actual, glm::vec2 expected) {
  return glm::all(glm::lessThan(glm::abs(actual - expected), glm::vec2(1e-4f)));
}

// A scene with a canvas, an event system, and helpers to build and tap UI.
class UiTest : public ::testing::Test {
 protected:
  // The members are already built when this body runs, so the canvas object exists. Neither
  // component gets options here, which leaves the canvas at its default screen of 1080 by 1920,
  // where one reference pixel is one screen pixel.
  UiTest() {
    canvasObject.addComponent<Canvas>();
    scene.createObject("EventSystem").addComponent<EventSystem>();
  }

  Canvas& canvas() { return *canvasObject.getComponent<Canvas>(); }
  // Looks the event system up on each call instead of keeping a pointer. Dereferences the result,
  // so a test that deactivates or destroys the event system must call EventSystem::find itself and
  // check for null.
  EventSystem& events() { return *EventSystem::find(scene); }

  // The object is created last among its parent's children, so elements made later are drawn later
  // and lie on top of earlier siblings. The order of these calls in a test is therefore part of
  // its setup.
  Object& element(const std::string& name, Object& parent, const RectTransformOptions& options) {
    Object& made = scene.createObject(name, &parent);
    made.addComponent<RectTransform>(options);
    return made;
  }
  // A 'size' rect whose centre sits `at` reference pixels from its parent's centre, with an image.
  Object& box(const std::string& name, Object& parent, glm::vec2 at, glm::vec2 size) {
    // Leaves anchors and pivot at their defaults, which are the centre; that is why `at` is
    // measured between the two centres.
    Object& made = element(name, parent, {.anchoredPosition = at, .sizeDelta = size});
    made.addComponent<Image>();
    return made;
  }
  // Every button made here already has one listener, the one that records its name. Tests that
  // count listeners have to include it.
  Button& button(const std::string& name, Object& parent, glm::vec2 at, glm::vec2 size) {
    Button& made = box(name, parent, at, size).addComponent<Button>();
    // The name is captured by value because the parameter is gone by the time a click comes.
    made.onClick().addListener([this, name] { clicks.push_back(name); });
    return made;
  }
  // Takes screen pixels, not reference pixels, and presses and releases at the same point with no
  // move in between, so it cannot start a drag.
  void tap(glm::vec2 screen) {
    events().pointerDown(screen);
    events().pointerUp(screen);
  }
  // The result is in screen pixels, ready for tap(). An offset added to it is in screen pixels
  // too, and equals reference pixels only while the scale factor is 1.
  glm::vec2 centreOf(const Object& object) {
    return object.getComponent<RectTransform>()->screenRect().center();
  }

  // Must stay declared before `canvasObject`, whose initialiser creates an object in it.
  Scene scene;
  Object& canvasObject = scene.createObject("Canvas");
  // The names of clicked buttons in the order of the clicks. A test that loops over cases clears
  // it at the start of each one.
  std::vector<std::string> clicks;
};

// --- layout ---

struct Window {
  glm::vec2 pixels;
  // For 1280 × 720 the ratios are 1280 / 1080 = 1.185 and 720 / 1920 = 0.375, so the height
  // decides. For 720 × 1600 they are 0.667 and 0.833, so the width does.
  float scale;
  // The window's size in reference pixels, which is `pixels` / `scale`. The side that decided the
  // scale keeps its reference length and the other one grows: 720 × 1600 at 2/3 gives 1080 × 2400.
  glm::vec2 canvas;
};
// Fit: the smaller of the two ratios to 1080 × 1920.
const Window kWindows[] = {
    {{540, 960}, 0.5f, {1080, 1920}},
    {{1080, 1920}, 1.0f, {1080, 1920}},
    {{1280, 720}, 0.375f, {1280 / 0.375f, 1920}},
    {{720, 1600}, 2.0f / 3.0f, {1080, 2400}},
};

// The expected rect is a function of the canvas size because anchors are fractions of the parent:
// the same options give another rect in each window.
struct Placement {
  const char* name;
  RectTransformOptions options;
  std::function<Rect(glm::vec2 canvas)> expected;
};

// Runs each placement in each window and checks the rect twice, in reference pixels and in screen
// pixels. The two differ only by the scale factor.
TEST_F(UiTest, RectsFollowAnchorsPivotAndSizeAtEveryWindowSize) {
  const Placement placements[] = {
      {"centred",
       {.sizeDelta = {200, 100}},
       [](glm::vec2 c) {
         return Rect{c / 2.0f - glm::vec2(100, 50), c / 2.0f + glm::vec2(100, 50)};
       }},
      {"top right corner",
       {.anchorMin = {1, 1},
        .anchorMax = {1, 1},
        .pivot = {1, 1},
        .anchoredPosition = {-20, -30},
        .sizeDelta = {150, 80}},
       [](glm::vec2 c) {
         // The pivot is the rect's own top right corner and sits at (c.x - 20, c.y - 30). Taking
         // off the size of 150 × 80 gives the minimum, (c.x - 170, c.y - 110).
         return Rect{{c.x - 170, c.y - 110}, {c.x - 20, c.y - 30}};
       }},
      {"bottom bar",
       {.anchorMin = {0, 0},
        .anchorMax = {1, 0},
        .pivot = {0.5f, 0},
        .anchoredPosition = {0, 10},
        .sizeDelta = {-40, 120}},
       [](glm::vec2 c) {
         // Along x the anchors span the parent, so sizeDelta is added to the parent's width: c.x -
         // 40, centred, leaves 20 on each side. Along y both anchors are 0, so sizeDelta is the
         // height itself: 10 to 130.
         return Rect{{20, 10}, {c.x - 20, 130}};
       }},
      {"stretched with margins",
       {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .sizeDelta = {-100, -200}},
       [](glm::vec2 c) {
         // A negative sizeDelta on a stretched axis is split by the pivot. At 0.5, -100 leaves a
         // margin of 50 left and right, and -200 leaves 100 above and below.
         return Rect{{50, 100}, {c.x - 50, c.y - 100}};
       }},
      {"left middle",
       {.anchorMin = {0, 0.5f},
        .anchorMax = {0, 0.5f},
        .pivot = {0, 0.5f},
        .anchoredPosition = {30, 40},
        .sizeDelta = {100, 60}},
       [](glm::vec2 c) {
         // The pivot is at the left edge, half way up, at y = c.y / 2 + 40. A height of 60 reaches
         // 30 to either side of it, from + 10 to + 70.
         return Rect{{30, c.y / 2 + 10}, {130, c.y / 2 + 70}};
       }},
  };
  for (const Window& window : kWindows) {
    setScreenSize(scene, window.pixels.x, window.pixels.y);
    EXPECT_NEAR(canvas().scaleFactor(), window.scale, 1e-5f);
    for (const Placement& p : placements) {
      SCOPED_TRACE(testing::Message()
                   << p.name << " in " << window.pixels.x << "×" << window.pixels.y);
      // A new element is added for each window and the old ones stay. This does not disturb the
      // result, since a rect depends on its parent and not on its siblings.
      const auto& rect = *element(p.name, canvasObject, p.options).getComponent<RectTransform>();
      const Rect expected = p.expected(window.canvas);
      EXPECT_TRUE(near(rect.canvasRect(), expected));
      EXPECT_TRUE(
          near(rect.screenRect(), {expected.min * window.scale, expected.max * window.scale}));
    }
  }
}

TEST(CanvasScale, MatchWidthOrHeightBlendsTheTwoRatiosInLogSpace) {
  // This canvas belongs to no object or scene, so scale and size are worked out from the options
  // alone.
  Canvas canvas({.scaleMode = ScaleMode::MatchWidthOrHeight, .screenSize = {1280, 720}});
  const struct {
    float match;
    // At a match of 0.5 the blend in log space is the geometric mean: √(1.1852 × 0.375) = √0.4444
    // = 2/3. A plain average would give 0.78.
    float factor;
  } cases[] = {{0.0f, 1280.0f / 1080.0f}, {1.0f, 720.0f / 1920.0f}, {0.5f, 2.0f / 3.0f}};
  for (const auto& c : cases) {
    canvas.setMatch(c.match);
    EXPECT_NEAR(canvas.scaleFactor(), c.factor, 1e-5f) << "match " << c.match;
    // The canvas's size is in reference pixels, so multiplying by the factor has to give the
    // window's width back for any match.
    EXPECT_NEAR(canvas.size().x * c.factor, 1280.0f, 1e-2f);
  }
}

// Offsets are the distances of the rect's corners from its anchors. sizeDelta is offsetMax -
// offsetMin, here (-30 - 10, -40 - 20) = (-40, -60), and anchoredPosition is offsetMin + pivot ×
// sizeDelta. For the pivot (0.25, 0.75) that is (10 - 10, 20 - 45) = (0, -25).
TEST_F(UiTest, OffsetsAndAnchoredPositionAreTwoViewsOfOneRect) {
  const struct {
    glm::vec2 pivot;
    glm::vec2 anchoredPosition;
  } cases[] = {{{0.5f, 0.5f}, {-10, -10}}, {{0.25f, 0.75f}, {0, -25}}, {{0, 1}, {10, -40}}};
  for (const auto& c : cases) {
    auto& rect = *element("stretched", canvasObject,
                          {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .pivot = c.pivot})
                      .getComponent<RectTransform>();
    rect.setOffsetMin({10, 20});
    rect.setOffsetMax({-30, -40});
    EXPECT_TRUE(near(rect.sizeDelta(), {-40, -60}));
    EXPECT_TRUE(near(rect.anchoredPosition(), c.anchoredPosition));
    EXPECT_TRUE(near(rect.offsetMin(), {10, 20}));
    EXPECT_TRUE(near(rect.offsetMax(), {-30, -40}));
    // The canvas rect is the same for all three pivots: a pivot changes how the rect is described,
    // not where its corners are.
    EXPECT_TRUE(near(rect.canvasRect(), {{10, 20}, {1050, 1880}}));
  }
}

// Setting one offset has to change both sizeDelta and anchoredPosition, in proportion to the
// pivot. The off-centre pivot would show an error that a pivot of 0.5 on both axes could hide.
TEST_F(UiTest, MovingOneCornerKeepsTheOther) {
  auto& rect =
      *element("panel", canvasObject,
               {.pivot = {0.2f, 0.9f}, .anchoredPosition = {15, -5}, .sizeDelta = {300, 200}})
           .getComponent<RectTransform>();
  const Rect before = rect.canvasRect();
  rect.setOffsetMin(rect.offsetMin() - glm::vec2(50, 70));
  EXPECT_TRUE(near(rect.canvasRect(), {before.min - glm::vec2(50, 70), before.max}));
  rect.setOffsetMax(rect.offsetMax() + glm::vec2(5, 5));
  EXPECT_TRUE(near(rect.canvasRect(), {before.min - glm::vec2(50, 70), before.max + glm::vec2(5)}));
}

// Starts from a child with an offset, a z and a scale, so that each of the two calls has something
// to reset.
TEST_F(UiTest, TheTwoPlacementsPutARectAtItsAnchorsOrOverItsWholeParent) {
  Object& parent = element("parent", canvasObject, {.sizeDelta = {400, 300}});
  Object& child = element("child", parent,
                          {.anchorMin = {1, 0},
                           .anchorMax = {1, 0},
                           .pivot = {0, 0},
                           .anchoredPosition = {33, 44},
                           .sizeDelta = {50, 60},
                           .anchoredZ = 7});
  child.setLocalScale(glm::vec3(2.0f));
  auto& rect = *child.getComponent<RectTransform>();
  const Rect parentRect = parent.getComponent<RectTransform>()->canvasRect();

  rect.placeAtAnchors();
  EXPECT_EQ(rect.anchoredPosition3D(), glm::vec3(0.0f));
  // Only the position is cleared. The size of 50 × 60 and the scale of 2 stay, so the rect
  // measures 100 × 120 from the parent's bottom right corner, where anchors and pivot put it.
  EXPECT_TRUE(near(rect.canvasRect(), {{parentRect.max.x, parentRect.min.y},
                                       {parentRect.max.x + 100, parentRect.min.y + 120}}));

  rect.stretchToParent();
  // Stretching also resets the scale; at a scale of 2 the child would cover twice the parent's
  // width and height.
  EXPECT_EQ(child.localScale(), glm::vec3(1.0f));
  EXPECT_EQ(rect.offsetMin(), glm::vec2(0.0f));
  EXPECT_EQ(rect.offsetMax(), glm::vec2(0.0f));
  EXPECT_TRUE(near(rect.canvasRect(), parentRect));
}

TEST_F(UiTest, ScaleGrowsARectAndWhatIsInsideItAboutThePivot) {
  Object& parent = element("parent", canvasObject, {.sizeDelta = {200, 200}});
  Object& corner =
      element("corner", parent,
              {.anchorMin = {1, 1}, .anchorMax = {1, 1}, .pivot = {1, 1}, .sizeDelta = {50, 50}});
  parent.setLocalScale({2, 2, 1});
  // The parent's 200 × 200 spans 440 to 640 by 860 to 1060 around the canvas centre (540, 960).
  // Doubled about its central pivot it reaches 100 further on every side.
  EXPECT_TRUE(near(parent.getComponent<RectTransform>()->canvasRect(), {{340, 760}, {740, 1160}}));
  // The child's 50 × 50 is drawn as 100 × 100 and still touches the parent's top right corner,
  // because its anchors and pivot are all there.
  EXPECT_TRUE(near(corner.getComponent<RectTransform>()->canvasRect(), {{640, 1060}, {740, 1160}}));
  EXPECT_EQ(corner.getComponent<RectTransform>()->pixelScale(), glm::vec2(2.0f));
}

// Each step changes something above the child and then reads the child's rect again without
// touching the child itself. A cached value that missed a change in size, screen, scale or parent
// would show here.
TEST_F(UiTest, CachedRectsFollowChangesAboveThem) {
  Object& parent = element("parent", canvasObject, {.sizeDelta = {200, 200}});
  Object& child =
      element("child", parent, {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .sizeDelta = {0, 0}});
  Object& other =
      element("other", canvasObject,
              {.anchorMin = {0, 0}, .anchorMax = {0, 0}, .pivot = {0, 0}, .sizeDelta = {10, 10}});
  const auto& rect = *child.getComponent<RectTransform>();
  // This read fills the cache before the first change; without it the later checks could pass on a
  // first calculation.
  EXPECT_TRUE(near(rect.canvasRect(), {{440, 860}, {640, 1060}}));

  parent.getComponent<RectTransform>()->setSizeDelta({300, 100});
  EXPECT_TRUE(near(rect.canvasRect(), {{390, 910}, {690, 1010}}));

  canvas().setScreenSize(540, 960);
  // The reference rect stays the same and only the scale drops to 0.5: (390, 910)-(690, 1010)
  // becomes (195, 455)-(345, 505).
  EXPECT_TRUE(near(rect.screenRect(), {{195, 455}, {345, 505}}));

  parent.setLocalScale({0.5f, 0.5f, 1});
  EXPECT_TRUE(near(rect.canvasRect(), {{465, 935}, {615, 985}}));

  // With false the child keeps its local values and not its place on the canvas. Still stretched
  // with a sizeDelta of 0, it takes the whole 10 × 10 rect of its new parent.
  child.setParent(&other, false);
  EXPECT_TRUE(near(rect.canvasRect(), {{0, 0}, {10, 10}}));
}

// --- taps ---

TEST_F(UiTest, TheWindowSizeReachesEveryCanvasOfTheSceneAndNoOther) {
  // The canvas is put under the inactive object and is not itself switched off, so it is inactive
  // only through its parent.
  Object& hidden = scene.createObject("hidden");
  hidden.setActive(false);
  Canvas& asleep = scene.createObject("inner", &hidden).addComponent<Canvas>();
  Object prototype("prototype");  // outside every scene, as a template's prototype is
  Canvas& outside = prototype.addComponent<Canvas>();
  Scene elsewhere;
  Canvas& other = elsewhere.createObject("other").addComponent<Canvas>();
  Object& doomed = scene.createObject("doomed");
  doomed.addComponent<Canvas>();
  // Destroyed before the size is set: the call must not reach a canvas that no longer exists.
  scene.destroyImmediate(doomed);

  setScreenSize(scene, 540, 960);
  Canvas& late = *scene.instantiate(canvasObject).getComponent<Canvas>();
  // The second call shows that a canvas made by copying is reached as well, not only those added
  // to an object directly.
  setScreenSize(scene, 540, 960);
  for (const Canvas* c : {&canvas(), &asleep, &late})
    EXPECT_EQ(c->screenSize(), glm::vec2(540, 960)) << c->object().name();
  // 1080 × 1920 is the default size, so these two have not been touched.
  EXPECT_EQ(outside.screenSize(), glm::vec2(1080, 1920));
  EXPECT_EQ(other.screenSize(), glm::vec2(1080, 1920));
}

// The answer follows the tree's present state at every call: deactivating, reactivating or
// destroying an object changes which system is found, and with no active one the result is null.
TEST_F(UiTest, TheEventSystemFoundIsTheFirstOnAnActiveObjectInTheTree) {
  EventSystem* first = EventSystem::find(scene);
  ASSERT_NE(first, nullptr);
  Scene empty;
  EXPECT_EQ(EventSystem::find(empty), nullptr);

  first->object().setActive(false);
  EXPECT_EQ(EventSystem::find(scene), nullptr);
  Object& holder = scene.createObject("holder");
  EventSystem& spare = scene.createObject("spare", &holder).addComponent<EventSystem>();
  EXPECT_EQ(EventSystem::find(scene), &spare);
  first->object().setActive(true);
  EXPECT_EQ(EventSystem::find(scene), first);  // earlier in the tree
  scene.destroyImmediate(first->object());
  EXPECT_EQ(EventSystem::find(scene), &spare);
  // The system's own object stays active here. Being under an inactive parent is enough to rule it
  // out.
  holder.setActive(false);
  EXPECT_EQ(EventSystem::find(scene), nullptr);
}

// The tap lands where both elements lie. Whatever takes raycasts on top gets it, even if it does
// nothing with it, and the button below hears of it only when the cover is inactive or takes no
// taps.
TEST_F(UiTest, TheTopmostElementUnderTheFingerTakesTheTap) {
  const struct {
    const char* name;
    std::function<void(Object& cover)> make;
    std::vector<std::string> clicked;
  } cases[] = {
      {"a later overlapping button", [](Object& c) { c.addComponent<Button>(); }, {"cover"}},
      {"a blocking panel", [](Object&) {}, {}},
      {"a text that takes taps",
       [](Object& c) {
         // With the image out of the way, only the text is left to take the tap.
         c.getComponent<Image>()->setRaycastTarget(false);
         c.addComponent<Text>().setText("x");
       },
       {}},
      {"an inactive panel", [](Object& c) { c.setActive(false); }, {"under"}},
      {"an image that takes no taps",
       [](Object& c) { c.getComponent<Image>()->setRaycastTarget(false); },
       {"under"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clicks.clear();
    Object& group = element("group", canvasObject, {});
    button("under", group, {0, 0}, {400, 400});
    Object& cover = box("cover", group, {100, 100}, {400, 400});
    c.make(cover);
    // Covers get their Button from make(), not from the fixture's helper, so the listener that
    // records the click is added here.
    if (auto* b = cover.getComponent<Button>())
      b->onClick().addListener([this] { clicks.push_back("cover"); });
    // `under` reaches from -200 to 200 around the centre and `cover` from -100 to 300. The point
    // 50 below and left of the cover's centre is (50, 50), inside both.
    tap(centreOf(cover) - glm::vec2(50));
    EXPECT_EQ(clicks, c.clicked);
    // Removes both elements, so that the next case does not tap through to those of this one.
    scene.destroyImmediate(group);
  }
}

TEST_F(UiTest, AChildIsAboveItsParentAndALaterCanvasAboveAnEarlierOne) {
  Object& outer = button("outer", canvasObject, {0, 0}, {600, 600}).object();
  button("inner", outer, {0, 0}, {100, 100});
  tap(centreOf(outer));
  // 200 to the right and up of the centre is outside the inner button, which reaches 50, but
  // inside the outer one, which reaches 300.
  tap(centreOf(outer) + glm::vec2(200));
  EXPECT_EQ(clicks, (std::vector<std::string>{"inner", "outer"}));

  Object& popup = scene.createObject("Popup");
  popup.addComponent<Canvas>();
  // The popup's button fills its whole canvas, so the tap would hit the first canvas's button if
  // the order of canvases were ignored.
  button("ok", popup, {0, 0}, {1080, 1920});
  tap(centreOf(outer));
  EXPECT_EQ(clicks.back(), "ok");
}

// Walks through release elsewhere, leaving and returning, pressing on a child, and two fingers at
// once. The expected clicks add up across the parts because the list is not cleared between them.
TEST_F(UiTest, AClickNeedsTheFingerToGoDownAndUpOnTheSameButton) {
  Button& left = button("left", canvasObject, {-200, 0}, {200, 200});
  button("right", canvasObject, {200, 0}, {200, 200});
  Object& label = element("label", left.object(), {.sizeDelta = {50, 50}});
  label.addComponent<Text>().setText("Go");
  int releases = 0;
  left.onRelease().addListener([&] { ++releases; });
  const glm::vec2 l = centreOf(left.object());
  const glm::vec2 r = l + glm::vec2(400, 0);

  events().pointerDown(l);
  EXPECT_TRUE(left.pressed());
  events().pointerUp(r);
  EXPECT_FALSE(left.pressed());
  // Letting go elsewhere ends the press and is reported as a release, but it is not a click.
  EXPECT_EQ(releases, 1);
  EXPECT_TRUE(clicks.empty());

  events().pointerDown(r);
  // The finger may leave the button in between; only the places where it goes down and up decide
  // about the click.
  events().pointerMove(l);
  events().pointerMove(r + glm::vec2(10));
  events().pointerUp(r);
  EXPECT_EQ(clicks, std::vector<std::string>{"right"});

  events().pointerDown(l);  // on the label
  // 70 to the side is outside the label, which reaches 25, but still on the button, which reaches
  // 100. Down on the label and up on the bare button therefore count as the same button.
  events().pointerUp(l + glm::vec2(70, 0));
  EXPECT_EQ(clicks.back(), "left");

  // The last argument tells fingers apart. Each finger keeps its own pressed button, so the two
  // presses overlap and both still end in a click.
  events().pointerDown(l, 1);
  events().pointerDown(r, 2);
  events().pointerUp(l, 1);
  EXPECT_EQ(clicks.back(), "left");
  EXPECT_EQ(clicks.size(), 3u);
  events().pointerUp(r, 2);
  EXPECT_EQ(clicks.back(), "right");
}

// The front button still takes the tap, so the one behind it is not clicked. Being
// non-interactable stops the action, not the hit.
TEST_F(UiTest, ANonInteractableButtonSwallowsTapsWithoutActing) {
  button("behind", canvasObject, {0, 0}, {400, 400});
  Button& front = button("front", canvasObject, {0, 0}, {200, 200});
  front.setInteractable(false);
  tap(centreOf(front.object()));
  EXPECT_TRUE(clicks.empty());
  EXPECT_FALSE(front.pressed());
}

// A screen that wires a handler to a button by member function.
class Screen : public Cloneable<Screen, Behaviour> {
 public:
  void onShoot() { ++shots; }
  int shots = 0;
};

// The two screens use the same member function, so removal has to match the object as well as the
// function. A second removal returns false and changes nothing.
TEST_F(UiTest, ListenersAreRemovedExactlyAsTheyWereAdded) {
  Button& shoot = button("shoot", canvasObject, {0, 0}, {200, 200});
  auto& first = scene.createObject("first").addComponent<Screen>();
  auto& second = scene.createObject("second").addComponent<Screen>();
  int lambdaCalls = 0;
  const ListenerId id = shoot.onClick().addListener([&] { ++lambdaCalls; });
  shoot.onClick().addListener(first, &Screen::onShoot);
  shoot.onClick().addListener(second, &Screen::onShoot);

  EXPECT_TRUE(shoot.onClick().removeListener(first, &Screen::onShoot));
  EXPECT_FALSE(shoot.onClick().removeListener(first, &Screen::onShoot));
  EXPECT_TRUE(shoot.onClick().removeListener(id));
  EXPECT_FALSE(shoot.onClick().removeListener(id));
  shoot.click();
  EXPECT_EQ(lambdaCalls, 0);
  EXPECT_EQ(first.shots, 0);
  EXPECT_EQ(second.shots, 1);

  // Destroying the component's object drops its listener, so the click below does not call into a
  // dead screen.
  scene.destroyImmediate(second.object());
  EXPECT_EQ(shoot.onClick().listenerCount(), 1u);  // the fixture's own
  shoot.click();
  // The fixture's listener ran for both calls of click().
  EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(UiTest, AHandlerRemovedDuringAClickIsNotCalledAndACopiedButtonHasNoHandlers) {
  Button& shoot = button("shoot", canvasObject, {0, 0}, {200, 200});
  int later = 0;
  ListenerId laterId = 0;
  // `laterId` is captured by reference because its value is known only after the second listener
  // has been added. The listener added first runs first and removes the other while the click is
  // still being handed out.
  shoot.onClick().addListener([&] { shoot.onClick().removeListener(laterId); });
  laterId = shoot.onClick().addListener([&] { ++later; });
  shoot.click();
  EXPECT_EQ(later, 0);

  Object& copy = scene.instantiate(shoot.object(), &canvasObject);
  EXPECT_EQ(copy.getComponent<Button>()->onClick().listenerCount(), 0u);
  // The copy lies exactly over the original and later in the tree, so it takes the tap. Having no
  // handlers, it records nothing.
  tap(centreOf(copy));
  EXPECT_EQ(clicks.size(), 1u);  // the original's one click() above
}

TEST_F(UiTest, ASubscriptionKeepsItsHandlerUntilItIsDroppedEvenMidClickOrAfterTheButton) {
  Button& shoot = button("shoot", canvasObject, {0, 0}, {200, 200});
  auto& screen = scene.createObject("screen").addComponent<Screen>();
  engine::Subscription kept = shoot.onClick().subscribe(screen, &Screen::onShoot);
  shoot.click();
  // Dropping the subscription ends the listening at once, so the next click leaves `shots` at 1.
  kept.reset();
  shoot.click();
  EXPECT_EQ(screen.shots, 1);
  EXPECT_EQ(shoot.onClick().listenerCount(), 1u);  // the fixture's own

  // Dropped by an earlier handler of the same click: not called by it.
  engine::Subscription dropped;
  shoot.onClick().addListener([&] { dropped.reset(); });
  // Has to be subscribed after the listener that drops it, because listeners run in the order they
  // were added and this one must still be waiting when it is removed.
  dropped = shoot.onClick().subscribe(screen, &Screen::onShoot);
  shoot.click();
  EXPECT_EQ(screen.shots, 1);

  // Held past the end of its button on purpose: a subscription may be dropped after the event it
  // belongs to has been destroyed.
  engine::Subscription outlives = shoot.onClick().subscribe(screen, &Screen::onShoot);
  scene.destroyImmediate(shoot.object());
  outlives.reset();  // the button is gone: nothing to end, nothing touched
}

// A press on a button inside a list starts as a press and turns into a drag once the finger has
// moved far enough. From then on the list owns the finger and the button gets no click.
TEST_F(UiTest, ADragOnAListReleasesTheButtonUnderTheFingerAndClicksNothing) {
  Object& list = box("list", canvasObject, {0, 0}, {600, 400});
  Object& content = element(
      "content", list,
      {.anchorMin = {0, 1}, .anchorMax = {1, 1}, .pivot = {0.5f, 1}, .sizeDelta = {0, 1000}});
  auto& scroll = list.addComponent<ScrollRect>();
  scroll.setContent(&content);
  Object& row = element(
      "item", content,
      {.anchorMin = {0, 1}, .anchorMax = {1, 1}, .pivot = {0.5f, 1}, .sizeDelta = {0, 100}});
  row.addComponent<Image>();
  Button& item = row.addComponent<Button>();
  item.onClick().addListener([this] { clicks.push_back("item"); });
  const glm::vec2 at = centreOf(row);

  events().pointerDown(at);
  // A movement of 5 is still taken for an unsteady tap, so the button stays pressed.
  events().pointerMove(at + glm::vec2(0, 5));
  EXPECT_TRUE(item.pressed());
  events().pointerMove(at + glm::vec2(0, 150));
  EXPECT_FALSE(item.pressed());
  EXPECT_TRUE(scroll.dragging());
  events().pointerUp(at + glm::vec2(0, 150));
  EXPECT_TRUE(clicks.empty());
  // The content follows the full 150 from the point of the press, not only the part after the drag
  // began. The limit is 600, the content's 1000 less the viewport's 400.
  EXPECT_NEAR(content.getComponent<RectTransform>()->anchoredPosition().y, 150.0f, 1e-3f);
}

// --- toggles ---

TEST_F(UiTest, TogglesOfAGroupAreOnOneAtATime) {
  Object& tabs = element("tabs", canvasObject, {.sizeDelta = {900, 200}});
  auto& group = tabs.addComponent<ToggleGroup>();
  std::vector<Toggle*> toggles;
  std::vector<std::string> changes;
  for (int i = 0; i < 3; ++i) {
    const std::string name = "tab" + std::to_string(i);
    // The tabs are 300 wide and centred at -300, 0 and 300, so they touch without overlapping and
    // a tap at a centre hits exactly one.
    Object& tab = box(name, tabs, {-300.0f + 300.0f * static_cast<float>(i), 0}, {300, 200});
    Object& mark = element("mark", tab, {});
    auto& toggle = tab.addComponent<Toggle>();
    toggle.setCheckmark(&mark);
    toggle.setGroup(&group);
    toggle.onValueChanged().addListener(
        [&changes, name](bool on) { changes.push_back(name + (on ? " on" : " off")); });
    toggles.push_back(&toggle);
  }
  auto tapTab = [&](int i) { tap(centreOf(toggles[static_cast<std::size_t>(i)]->object())); };

  tapTab(0);
  tapTab(2);
  // The old toggle reports off before the new one reports on, so a listener does not hear of two
  // being on.
  EXPECT_EQ(changes, (std::vector<std::string>{"tab0 on", "tab0 off", "tab2 on"}));
  EXPECT_EQ(group.activeToggle(), toggles[2]);
  EXPECT_FALSE(toggles[0]->isOn());
  EXPECT_FALSE(toggles[0]->checkmark()->activeSelf());
  EXPECT_TRUE(toggles[2]->checkmark()->activeSelf());

  // Tapping the toggle that is on leaves it on, since the group does not allow switching off by
  // default. After setAllowSwitchOff(true) the same tap turns it off and the group has no active
  // toggle.
  tapTab(2);
  EXPECT_TRUE(toggles[2]->isOn());
  group.setAllowSwitchOff(true);
  tapTab(2);
  EXPECT_EQ(group.activeToggle(), nullptr);

  changes.clear();
  // Sets the state without a notification, which is why "tab1 on" is missing from the changes. The
  // group still turns this toggle off when another comes on, and that does notify.
  toggles[1]->setIsOnWithoutNotify(true);
  toggles[0]->setIsOn(true);
  EXPECT_FALSE(toggles[1]->isOn());
  EXPECT_EQ(changes, (std::vector<std::string>{"tab1 off", "tab0 on"}));
}

// --- scrolling ---

class ScrollTest : public UiTest {
 protected:
  // A 400 tall viewport at the canvas centre over 1000 tall content of ten 100 tall buttons.
  ScrollTest() {
    // Must come before `viewRect` is read below, as that rect is in screen pixels and would
    // otherwise belong to the default window.
    canvas().setScreenSize(540, 960);  // two reference pixels a screen pixel
    Object& view = box("view", canvasObject, {0, 0}, {600, 400});
    scroll = &view.addComponent<ScrollRect>();
    content = &element(
        "content", view,
        {.anchorMin = {0, 1}, .anchorMax = {1, 1}, .pivot = {0.5f, 1}, .sizeDelta = {0, 1000}});
    scroll->setContent(content);
    // Item i hangs 100 × i below the content's top edge. Four of the ten fill the viewport at a
    // time.
    for (int i = 0; i < 10; ++i) {
      Object& item = element("item" + std::to_string(i), *content,
                             {.anchorMin = {0, 1},
                              .anchorMax = {1, 1},
                              .pivot = {0.5f, 1},
                              .anchoredPosition = {0, -100.0f * static_cast<float>(i)},
                              .sizeDelta = {0, 100}});
      item.addComponent<Image>();
      const std::string name = item.name();
      item.addComponent<Button>().onClick().addListener([this, name] { clicks.push_back(name); });
    }
    // Kept as a copy. The viewport does not move when its content scrolls, so it stays right for
    // the whole test.
    viewRect = view.getComponent<RectTransform>()->screenRect();
  }
  // Takes screen pixels, positive for up. Starts at the viewport's centre and gets there in one
  // move, so the content moves by twice the number in reference pixels, as far as its ends allow.
  void dragBy(float screenPixels) {
    const glm::vec2 from = viewRect.center();
    events().pointerDown(from);
    events().pointerMove(from + glm::vec2(0, screenPixels));
    events().pointerUp(from + glm::vec2(0, screenPixels));
  }
  // 0 with the top of the content in view, growing as it moves up, to at most 600.
  float contentY() { return content->getComponent<RectTransform>()->anchoredPosition().y; }

  ScrollRect* scroll = nullptr;
  Object* content = nullptr;
  Rect viewRect;
};

TEST_F(ScrollTest, DraggingMovesTheContentWithTheFingerAndStopsAtItsEnds) {
  // The normalised position runs from 1 at the top to 0 at the bottom, against the direction of
  // contentY(): after 200 of 600 it is 1 - 1/3 = 2/3.
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.0f);
  dragBy(100);  // 200 reference pixels up
  EXPECT_NEAR(contentY(), 200.0f, 1e-3f);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 2.0f / 3.0f, 1e-5f);
  // Asks for 2000 reference pixels and gets 600: content stops at its end instead of leaving the
  // viewport.
  dragBy(1000);
  EXPECT_NEAR(contentY(), 600.0f, 1e-3f);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.0f, 1e-5f);
  dragBy(-2000);
  EXPECT_NEAR(contentY(), 0.0f, 1e-3f);

  scroll->setVerticalNormalizedPosition(0.5f);
  EXPECT_NEAR(contentY(), 300.0f, 1e-3f);
}

TEST_F(ScrollTest, WhatIsScrolledOutOfTheViewportIsClippedAndTakesNoTap) {
  const glm::vec2 firstItem = centreOf(*content->child(0));
  tap(firstItem);
  EXPECT_EQ(clicks, std::vector<std::string>{"item0"});

  dragBy(100);  // item0 and item1 go above the viewport
  // item0 has moved 100 screen pixels up and is above the viewport, so this tap finds nothing
  // although the button's rect is there.
  tap(firstItem + glm::vec2(0, 100));
  // Two items have gone past, so the first item's old place now holds item2.
  tap(firstItem);
  EXPECT_EQ(clicks, (std::vector<std::string>{"item0", "item2"}));

  DrawList list;
  buildDrawList(scene, list);
  // item1 and item6 only touch the viewport's edges and give no quad, just like the items further
  // out.
  ASSERT_EQ(list.quads().size(), 5u);  // the viewport's own and items 2 to 5
  for (std::size_t i = 1; i < list.quads().size(); ++i) EXPECT_EQ(list.quads()[i].clip, viewRect);
  // item5 is the lowest in view. Its 100 reference pixels are 50 on the screen, at the bottom of
  // the viewport.
  EXPECT_TRUE(
      near(list.quads()[4].rect, {viewRect.min, {viewRect.max.x, viewRect.min.y + 50}}));  // item5
}

// Moves and ticks alternate so that the list can measure a speed over time. 40 screen pixels a
// frame for 5 frames are 200, or 400 reference pixels, which leaves 200 to coast before the end at
// 600.
TEST_F(ScrollTest, ReleasedContentCoastsSlowsDownAndStopsAtTheEnd) {
  const glm::vec2 from = viewRect.center();
  events().pointerDown(from);
  for (int i = 1; i <= 5; ++i) {
    events().pointerMove(from + glm::vec2(0, 40.0f * static_cast<float>(i)));
    scene.tick(1.0f / 60.0f);
  }
  events().pointerUp(from + glm::vec2(0, 200));
  const float released = contentY();
  EXPECT_NEAR(released, 400.0f, 1e-3f);
  ASSERT_GT(scroll->velocity(), 0.0f);

  float lastSpeed = scroll->velocity();
  scene.tick(1.0f / 60.0f);
  EXPECT_GT(contentY(), released);
  EXPECT_LT(scroll->velocity(), lastSpeed);
  // The limit of 600 ticks, ten seconds, keeps the test from hanging if the content never came to
  // rest.
  for (int i = 0; i < 600 && scroll->velocity() != 0.0f; ++i) scene.tick(1.0f / 60.0f);
  EXPECT_EQ(scroll->velocity(), 0.0f);
  EXPECT_NEAR(contentY(), 600.0f, 1e-3f);

  // Without inertia a released drag leaves no speed behind.
  scroll->setInertia(false);
  dragBy(-100);
  scene.tick(1.0f / 60.0f);
  EXPECT_EQ(scroll->velocity(), 0.0f);
}

// --- drawing ---

TEST_F(UiTest, FilledImagesCutTheirQuad) {
  Object& bar = box("bar", canvasObject, {0, 0}, {200, 100});
  const Rect full = bar.getComponent<RectTransform>()->screenRect();
  const glm::vec2 m = full.min;
  auto& image = *bar.getComponent<Image>();
  image.setType(ImageType::Filled);
  const struct {
    FillMethod method;
    FillOrigin origin;
    float amount;
    Rect rect;
    Rect uv;
    float radialAmount;
    float radialStart;
  } cases[] = {
      {FillMethod::Horizontal,
       FillOrigin::Left,
       0.25f,
       {m, m + glm::vec2(50, 100)},
       {{0, 0}, {0.25f, 1}},
       1,
       270},
      {FillMethod::Horizontal,
       FillOrigin::Right,
       0.25f,
       {m + glm::vec2(150, 0), full.max},
       {{0.75f, 0}, {1, 1}},
       1,
       270},
      {FillMethod::Vertical,
       FillOrigin::Bottom,
       0.5f,
       {m, m + glm::vec2(200, 50)},
       {{0, 0}, {1, 0.5f}},
       1,
       270},
      {FillMethod::Vertical,
       FillOrigin::Top,
       0.5f,
       {m + glm::vec2(0, 50), full.max},
       {{0, 0.5f}, {1, 1}},
       1,
       270},
      {FillMethod::Radial360, FillOrigin::Top, 0.3f, full, {{0, 0}, {1, 1}}, 0.3f, 90},
      {FillMethod::Horizontal, FillOrigin::Left, 1.0f, full, {{0, 0}, {1, 1}}, 1, 270},
  };
  DrawList list;
  for (const auto& c : cases) {
    image.setFillMethod(c.method);
    image.setFillOrigin(c.origin);
    image.setFillAmount(c.amount);
    buildDrawList(scene, list);
    ASSERT_EQ(list.quads().size(), 1u);
    const Quad& q = list.quads()[0];
    EXPECT_TRUE(near(q.rect, c.rect)) << static_cast<int>(c.method) << " " << c.amount;
    EXPECT_TRUE(near(q.uv, c.uv, 1e-5f));
    EXPECT_FLOAT_EQ(q.radialAmount, c.radialAmount);
    EXPECT_FLOAT_EQ(q.radialStart, c.radialStart);
  }
  // An amount of 0 yields no quad at all, not one of zero size.
  image.setFillAmount(0.0f);
  buildDrawList(scene, list);
  EXPECT_TRUE(list.quads().empty());
  // An amount above 1 is clamped when it is set.
  image.setFillAmount(7.0f);
  EXPECT_EQ(image.fillAmount(), 1.0f);
}

// A sprite twice as wide as high fits a 200 × 200 rect at 200 × 100. The spare height is shared,
// so it spans 910 to 1010 around the centre at 960.
TEST_F(UiTest, AnImageKeepingItsAspectIsCentredInItsRect) {
  Object& icon = box("icon", canvasObject, {0, 0}, {200, 200});
  auto sprite = std::make_shared<Sprite>();
  sprite->width = 2;
  sprite->height = 1;
  auto& image = *icon.getComponent<Image>();
  image.setSprite(sprite);
  image.setPreserveAspect(true);
  DrawList list;
  buildDrawList(scene, list);
  ASSERT_EQ(list.quads().size(), 1u);
  EXPECT_TRUE(near(list.quads()[0].rect, {{440, 910}, {640, 1010}}));
  // The quad points to the image's sprite and holds no copy of its own.
  EXPECT_EQ(list.quads()[0].sprite, sprite.get());
}

// Items come out parent first and siblings in order, quads and text mixed in one sequence. The
// transparent image and the inactive box add nothing, which leaves background, ok and label.
TEST_F(UiTest, TheDrawListFollowsTheHierarchyAndReusesItsStorage) {
  canvas().setScreenSize(540, 960);
  box("background", canvasObject, {0, 0}, {1080, 1920});
  Object& ok = box("ok", canvasObject, {0, -400}, {300, 120});
  auto& label =
      element("label", ok, {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .sizeDelta = {0, 0}})
          .addComponent<Text>();
  label.setText("OK");
  label.setFontSize(60);
  label.setColor({0, 0, 0, 1});
  box("hidden", canvasObject, {0, 0}, {10, 10}).getComponent<Image>()->setColor({1, 1, 1, 0});
  box("off", canvasObject, {0, 0}, {10, 10}).setActive(false);

  DrawList list;
  buildDrawList(scene, list);
  using Kind = DrawList::Item::Kind;
  ASSERT_EQ(list.items().size(), 3u);
  EXPECT_EQ(list.items()[0].kind, Kind::Quad);
  EXPECT_EQ(list.items()[1].kind, Kind::Quad);
  EXPECT_EQ(list.items()[2].kind, Kind::Text);
  const TextRun& run = list.texts()[0];
  EXPECT_EQ(list.text(run), "OK");
  EXPECT_EQ(list.font(run), kDefaultFont);
  // The font size is in reference pixels, so 60 at a scale of 0.5 is drawn at 30 screen pixels.
  EXPECT_FLOAT_EQ(run.pixelSize, 30.0f);
  EXPECT_TRUE(near(run.rect, list.quads()[1].rect));
  EXPECT_EQ(run.clip, (Rect{{0, 0}, {540, 960}}));

  // Both addresses are taken before the second build and compared afterwards. Equal addresses mean
  // that rebuilding an unchanged scene reused the quad and character buffers.
  const auto* quads = list.quads().data();
  const auto* characters = list.text(run).data();
  buildDrawList(scene, list);
  EXPECT_EQ(list.quads().data(), quads);
  EXPECT_EQ(list.text(list.texts()[0]).data(), characters);
}

TEST(TextFit, AShrinkingTextTakesTheLargestSizeUpToItsOwnThatFitsItsBox) {
  // Swallows the warnings about the missing font, which is named on purpose: the estimated sizes
  // below do not depend on the fonts installed.
  Warnings quiet;
  struct Case {
    const char* text;
    bool shrink;
    float outline;
    glm::vec2 box;
    float drawnAt;
  };
  // Without the font a character is 0.6 of the size wide and a line 1.17 of it tall.
  const Case cases[] = {
      {"123", true, 0, {200, 100}, 50},     // fits: never larger than its own size
      {"123456", true, 0, {90, 100}, 25},   // 180 wide in 90
      {"1\n2", true, 0, {100, 58.5f}, 25},  // 117 tall in 58.5
      {"123456", false, 0, {90, 100}, 50},  // no flag: spills
      {"12", true, 10, {40, 100}, 25},      // the outline needs its room on both sides
      {"123", true, 0, {0, 0}, 0},          // a box of no size
  };
  // At size 50, "12" is 2 × 0.6 × 50 = 60 wide and its outline of 10 adds 20, so 80 has to fit in
  // 40 and the size halves to 25. The outline shrinks along with the text: 30 + 2 × 5 = 40.
  for (const Case& c : cases) {
    Text text({.text = c.text, .fontSize = 50, .font = "/nonexistent/FontForFitting.ttf"});
    text.setShrinkToFit(c.shrink);
    text.setOutlineWidth(c.outline);
    EXPECT_NEAR(text.fontSizeIn(c.box), c.drawnAt, 1e-3f) << c.text << " in " << c.box.x;
  }
}

TEST_F(UiTest, AnOutlinedTextIsDrawnOverEightCopiesInItsOutlineColour) {
  Warnings quiet;
  canvas().setScreenSize(540, 960);
  auto& label = element("label", canvasObject, {.sizeDelta = {90, 100}})
                    .addComponent<Text>(TextOptions{.text = "123456",
                                                    .fontSize = 50,
                                                    .color = {1, 0.8f, 0, 0.5f},
                                                    .font = "/nonexistent/FontForFitting.ttf",
                                                    .shrinkToFit = true,
                                                    .outlineColor = {0, 0, 0, 1},
                                                    .outlineWidth = 4});
  DrawList list;
  buildDrawList(scene, list);
  // Eight outline copies come first and the text itself last, at index 8, so that it is painted
  // over them.
  ASSERT_EQ(list.texts().size(), 9u);
  const Rect centre = list.texts()[8].rect;
  // 180 + 8 wide in 90: drawn at 90 / 188 of 50, half of that on a 540-pixel screen.
  const float size = 50.0f * 90.0f / 188.0f;
  for (std::size_t i = 0; i < 8; ++i) {
    const TextRun& ring = list.texts()[i];
    // The outline's alpha is multiplied by the text's, 1 × 0.5, so a half transparent text has a
    // half transparent outline.
    EXPECT_EQ(ring.color, glm::vec4(0, 0, 0, 0.5f));
    // All eight copies are equally far from the text, diagonal ones included. The width of 4
    // shrinks with the font and with the canvas: 4 × 0.479 × 0.5 ≈ 0.96 screen pixels.
    EXPECT_NEAR(glm::length(ring.rect.min - centre.min), 4.0f * (size / 50.0f) * 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(ring.pixelSize, size * 0.5f);
  }
  EXPECT_EQ(list.texts()[8].color, label.color());
  EXPECT_FLOAT_EQ(list.texts()[8].pixelSize, size * 0.5f);
}

// --- tapPath ---

TEST_F(UiTest, TapPathTapsTheNamedElementOrSaysWhyItCouldNot) {
  Object& mainUi = element("MainUI", canvasObject,
                           {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .sizeDelta = {0, 0}});
  button("buttonShoot", mainUi, {-300, 0}, {200, 200});
  button("buttonCovered", mainUi, {0, 0}, {200, 200});
  box("cover", mainUi, {0, 0}, {300, 300});
  button("buttonOff", mainUi, {300, 0}, {200, 200}).object().setActive(false);
  button("buttonLocked", mainUi, {300, -300}, {200, 200}).setInteractable(false);
  element("plain", mainUi, {.anchoredPosition = {300, 300}});
  const struct {
    const char* path;
    bool reached;
    const char* why;
  } cases[] = {
      {"Canvas/MainUI/buttonShoot", true, ""},
      {"Canvas/MainUI/buttonCovered", false, "'Canvas/MainUI/cover' is on top"},
      {"Canvas/MainUI/buttonGone", false, "'Canvas/MainUI' exists"},
      {"Menu/buttonShoot", false, "no top-level object named 'Menu'"},
      {"Canvas/MainUI/buttonOff", false, "inactive"},
      {"Canvas/MainUI/buttonLocked", false, "not interactable"},
      {"Canvas/MainUI/plain", false, "nothing there takes taps"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    clicks.clear();
    // Made anew in each round, so the lines belong to this path alone.
    Warnings warnings;
    EXPECT_EQ(tapPath(scene, c.path), c.reached);
    if (c.reached) {
      EXPECT_EQ(clicks, std::vector<std::string>{"buttonShoot"});
      EXPECT_TRUE(warnings.lines.empty());
    } else {
      EXPECT_TRUE(clicks.empty());
      EXPECT_TRUE(warnings.mention(c.why)) << (warnings.lines.empty() ? "" : warnings.lines[0]);
    }
  }
}

TEST_F(ScrollTest, TapPathSaysWhenTheElementIsScrolledAway) {
  // Moves item0 above the viewport and leaves item3 inside it. The element still exists and is
  // active, so only the clipping can be the reason.
  dragBy(100);
  Warnings warnings;
  EXPECT_FALSE(tapPath(scene, "Canvas/view/content/item0"));
  EXPECT_TRUE(warnings.mention("clipped away"));
  EXPECT_TRUE(tapPath(scene, "Canvas/view/content/item3"));
  EXPECT_EQ(clicks, std::vector<std::string>{"item3"});
}

// --- templates ---

class TemplateTest : public UiTest {
 protected:
  // The component kinds have to be registered before read() can turn their JSON names into
  // components. Once for the whole suite is enough.
  static void SetUpTestSuite() { registerUiComponents(); }
  std::unique_ptr<Object> read(const nlohmann::json& data) {
    return readObject(data, ReadContext{resources, file});
  }
  Resources resources{std::filesystem::temp_directory_path().string()};
  // The name given as the source of the JSON, so that warnings can point to it. The JSON is passed
  // in memory and no such file has to exist.
  std::string file = "Prefabs/UI/Test.object.json";
};

TEST_F(TemplateTest, EveryUiKindReadsFromTemplateJson) {
  const auto tree = read(nlohmann::json::parse(R"({
    "name": "Shop", "components": [
      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
      {"type": "ToggleGroup", "allowSwitchOff": true}],
    "children": [
      {"name": "Bar", "components": [
        {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
         "anchoredPosition": [10, -20, 5], "sizeDelta": [300, 40]},
        {"type": "Image", "color": "#ff000080", "raycastTarget": false,
         "fillMethod": "Radial360", "fillOrigin": 2, "fillAmount": 0.4, "fillClockwise": false}]},
      {"name": "Title", "components": [
        {"type": "RectTransform"},
        {"type": "Text", "text": "Shop", "fontSize": 72, "alignment": "upperLeft", "bold": true,
         "shrinkToFit": true, "outlineColor": "#000000", "outlineWidth": 6}]},
      {"name": "Tab", "components": [
        {"type": "RectTransform"}, {"type": "Image"},
        {"type": "Toggle", "isOn": true, "group": "..", "checkmark": "Mark"}],
       "children": [{"name": "Mark", "components": [{"type": "RectTransform"}]}]},
      {"name": "List", "components": [
        {"type": "RectTransform"}, {"type": "Image"}, {"type": "Mask", "showMaskGraphic": false},
        {"type": "ScrollRect", "content": "Content", "inertia": false, "decelerationRate": 0.5}],
       "children": [{"name": "Content", "components": [{"type": "RectTransform"}]}]},
      {"name": "Buy", "components": [
        {"type": "RectTransform"}, {"type": "Image"}, {"type": "Button", "interactable": false}]}
    ]})"));
  ASSERT_TRUE(tree);
  // The clone goes under the fixture's canvas because canvasRect() below needs a canvas above it.
  // The tree that was read stays outside the scene.
  Object& shop = scene.adopt(tree->clone(), &canvasObject);

  const auto& bar = *shop.findChild("Bar");
  EXPECT_EQ(bar.getComponent<RectTransform>()->anchoredPosition3D(), glm::vec3(10, -20, 5));
  // The pivot, the top left corner, sits 10 right of and 20 below the canvas's top left corner, at
  // (10, 1900). The size of 300 × 40 extends right and down from there.
  EXPECT_TRUE(near(bar.getComponent<RectTransform>()->canvasRect(), {{10, 1860}, {310, 1900}}));
  const auto& image = *bar.getComponent<Image>();
  // The JSON names no image type; giving a fill method is enough to make the image a filled one.
  EXPECT_EQ(image.type(), ImageType::Filled);
  EXPECT_EQ(image.fillMethod(), FillMethod::Radial360);
  // The template gives the origin as the number 2 and the method by name.
  EXPECT_EQ(image.fillOrigin(), FillOrigin::Top);
  EXPECT_FLOAT_EQ(image.fillAmount(), 0.4f);
  EXPECT_FALSE(image.fillClockwise());
  EXPECT_FALSE(image.raycastTarget());
  // The last two digits of "#ff000080" are the alpha: 0x80 = 128 of 255.
  EXPECT_NEAR(image.color().a, 128.0f / 255.0f, 1e-6f);

  const auto& title = *shop.findPath("Title")->getComponent<Text>();
  EXPECT_EQ(title.text(), "Shop");
  EXPECT_EQ(title.fontSize(), 72.0f);
  EXPECT_EQ(title.alignment(), TextAlignment::UpperLeft);
  EXPECT_TRUE(title.bold());
  EXPECT_TRUE(title.shrinkToFit());
  EXPECT_EQ(title.outlineColor(), glm::vec4(0, 0, 0, 1));
  EXPECT_EQ(title.outlineWidth(), 6.0f);

  auto& tab = *shop.findChild("Tab")->getComponent<Toggle>();
  EXPECT_TRUE(tab.isOn());
  // References are paths from the component's own object: ".." is the parent and "Mark" a child.
  // They have to lead to the objects of this copy, not to those of the tree it was cloned from.
  EXPECT_EQ(tab.group(), shop.getComponent<ToggleGroup>());
  EXPECT_EQ(tab.checkmark(), shop.findPath("Tab/Mark"));
  EXPECT_TRUE(shop.getComponent<ToggleGroup>()->allowSwitchOff());

  const auto& list = *shop.findChild("List");
  EXPECT_FALSE(list.getComponent<Mask>()->showMaskGraphic());
  EXPECT_EQ(list.getComponent<ScrollRect>()->content(), list.findChild("Content"));
  EXPECT_FALSE(list.getComponent<ScrollRect>()->inertia());
  EXPECT_FALSE(shop.findChild("Buy")->getComponent<Button>()->interactable());
}

// Both copies start with A on. Turning B on in the first one may switch off only its own A; a
// reference still tied to the template or to the other copy would show up as a wrong state here.
TEST_F(TemplateTest, CopiesOfATemplateReferToTheirOwnObjects) {
  const auto tree = read(nlohmann::json::parse(R"({
    "name": "Tabs", "components": [{"type": "RectTransform"}, {"type": "ToggleGroup"}],
    "children": [
      {"name": "A", "components": [{"type": "RectTransform"}, {"type": "Toggle", "isOn": true, "group": ".."}]},
      {"name": "B", "components": [{"type": "RectTransform"}, {"type": "Toggle", "group": ".."}]}]})"));
  ASSERT_TRUE(tree);
  Object& one = scene.instantiate(*tree, &canvasObject);
  Object& two = scene.instantiate(*tree, &canvasObject);
  one.findChild("B")->getComponent<Toggle>()->setIsOn(true);
  EXPECT_FALSE(one.findChild("A")->getComponent<Toggle>()->isOn());
  EXPECT_TRUE(two.findChild("A")->getComponent<Toggle>()->isOn());
  EXPECT_EQ(two.findChild("B")->getComponent<Toggle>()->group(), two.getComponent<ToggleGroup>());
}

// One wrong member must not cost the object or its component: it is logged with the file's name
// and the reading goes on.
TEST_F(TemplateTest, BadValuesAreLoggedAndLeftAtTheirDefaults) {
  const struct {
    const char* component;
    const char* warning;
  } cases[] = {
      {R"({"type": "Image", "fillAmount": 3})", "'fillAmount' 3 outside 0..1"},
      {R"({"type": "Image", "fillMethod": "diagonal"})",
       "'fillMethod' \"diagonal\" that is none of"},
      {R"({"type": "Image", "fillMethod": "vertical", "fillOrigin": "left"})", "cannot start from"},
      {R"({"type": "Image", "sprite": "UI/missing"})", "'UI/missing', which cannot be loaded"},
      {R"({"type": "Image", "colour": [1, 0, 0]})", "unknown member 'colour'"},
      {R"({"type": "Text", "color": "red"})", "'color' that is not"},
      {R"({"type": "RectTransform", "anchorMin": [0, 2]})", "'anchorMin' [0, 2] outside 0..1"},
      {R"({"type": "RectTransform", "sizeDelta": "big"})", "'sizeDelta' that is not [x, y]"},
      {R"({"type": "Canvas", "scaleMode": "stretch"})", "'scaleMode' \"stretch\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.component);
    Warnings warnings;
    nlohmann::json data = {{"name", "Thing"}, {"components", nlohmann::json::array()}};
    // The component goes in as JSON parsed on its own, so the same short text serves as the input
    // and as the trace.
    data["components"].push_back(nlohmann::json::parse(c.component));
    const auto object = read(data);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->componentCount(), 1u);
    EXPECT_TRUE(warnings.mention(c.warning)) << (warnings.lines.empty() ? "" : warnings.lines[0]);
    EXPECT_TRUE(warnings.mention(file));
    if (const auto* image = object->getComponent<Image>()) {
      EXPECT_LE(image->fillAmount(), 1.0f);
      // A fill origin has to suit its method; "left" for a vertical fill is refused, and the image
      // is left with a pair that fits.
      EXPECT_TRUE(Image::suits(image->fillMethod(), image->fillOrigin()));
    }
  }
}

// --- resources and text ---

TEST(Sprites, APngLoadsIntoRgbaPixelsRowsFromTheTop) {
  const auto root = std::filesystem::temp_directory_path() / "veltrap_ui_sprites";
  std::filesystem::create_directories(root / "UI");
  SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, 2, 2, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_TRUE(picture);
  auto* px = static_cast<std::uint8_t*>(picture->pixels);
  // Four bytes a pixel, two pixels a row. The colours under partial and zero alpha are not black,
  // so the comparison below also shows that colour is not multiplied by alpha.
  const std::uint8_t top[] = {255, 0, 0, 255, 0, 255, 0, 128};
  const std::uint8_t bottom[] = {0, 0, 255, 255, 255, 255, 255, 0};
  std::copy(std::begin(top), std::end(top), px);
  // The second row starts at `pitch`, not at 8: SDL may pad rows. The loaded sprite has its rows
  // back to back, as `expected` does.
  std::copy(std::begin(bottom), std::end(bottom), px + picture->pitch);
  ASSERT_EQ(IMG_SavePNG(picture, (root / "UI/dot.png").c_str()), 0);
  SDL_FreeSurface(picture);

  Resources resources(root.string());
  registerSprites(resources);
  const auto sprite = resources.load<Sprite>("UI/dot");
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->width, 2);
  EXPECT_EQ(sprite->height, 2);
  std::vector<std::uint8_t> expected(std::begin(top), std::end(top));
  expected.insert(expected.end(), std::begin(bottom), std::end(bottom));
  EXPECT_EQ(sprite->pixels(), expected);
  // A second load returns the same sprite and not a second copy.
  EXPECT_EQ(resources.load<Sprite>("UI/dot"), sprite);
  std::filesystem::remove_all(root);
}

TEST(Sprites, AFileThatIsNoPngGivesNoneAndABrokenOneItsSizeButNoPixelsWithAnError) {
  const auto root = std::filesystem::temp_directory_path() / "veltrap_ui_broken_sprites";
  std::filesystem::create_directories(root / "UI");
  // A PNG's signature and header of 3 x 2 pixels, then no picture data.
  const std::string header("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x03\0\0\0\x02\x08\x06\0\0\0", 29);
  // "short" ends inside the header, so its size cannot be read, while "cut" has the whole header
  // and nothing after it. Only the second one can give a sprite.
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {{"text", "not a picture"}, {"short", header.substr(0, 20)}, {"cut", header}};
  for (const auto& f : files)
    std::ofstream(root / "UI" / (std::string(f.name) + ".png"), std::ios::binary) << f.bytes;

  Resources resources(root.string());
  registerSprites(resources);
  Warnings warnings;
  EXPECT_FALSE(resources.load<Sprite>("UI/text"));
  EXPECT_FALSE(resources.load<Sprite>("UI/short"));
  const auto cut = resources.load<Sprite>("UI/cut");
  ASSERT_TRUE(cut) << "its header is whole";
  EXPECT_EQ(cut->width, 3);
  EXPECT_EQ(cut->height, 2);
  // Forgets the warnings of the loads above, so the count at the end covers only the two calls of
  // pixels().
  warnings.lines.clear();
  // The picture data is decoded at the first request and not at load, so the failure comes to
  // light here. The second call returns empty again without logging again.
  EXPECT_TRUE(cut->pixels().empty());
  EXPECT_TRUE(warnings.mention("UI/cut")) << "the error names the picture";
  EXPECT_TRUE(cut->pixels().empty());
  EXPECT_EQ(warnings.lines.size(), 1u) << "and is said once";
  std::filesystem::remove_all(root);
}

TEST(Sprites, APictureBeyondTheLargestSpriteOrNotAPngIsRefusedFromItsHeaderAndLogged) {
  const auto root = std::filesystem::temp_directory_path() / "veltrap_ui_sprite_sizes";
  std::filesystem::create_directories(root);
  // ASSERT_ macros return from the function they are in, which has to return void. Inside this
  // lambda a failure ends only the lambda, and the test goes on.
  auto save = [&](const char* name, int width, int height) {
    SDL_Surface* picture =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_TRUE(picture);
    ASSERT_EQ(IMG_SavePNG(picture, (root / name).c_str()), 0);
    SDL_FreeSurface(picture);
  };
  // Tests the limit from both sides: 2048 is the largest side that loads, and 2049 is refused for
  // the width as well as for the height. The other side is 1 to keep the files small.
  save("wide_2048.png", 2048, 1);
  save("wide_2049.png", 2049, 1);
  save("high_2049.png", 1, 2049);
  // A header that claims 20000 x 20000, as a 1.5 MB picture of that size starts.
  std::ofstream(root / "huge.png", std::ios::binary)
      << std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x4e\x20\0\0\x4e\x20\x08\x06\0\0\0", 29)
      << std::string(4096, '\0');
  // A real bitmap under a .png name: the content decides, not the extension.
  SDL_Surface* bitmap = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_TRUE(bitmap);
  ASSERT_EQ(SDL_SaveBMP(bitmap, (root / "bitmap.png").c_str()), 0);
  SDL_FreeSurface(bitmap);

  Resources resources(root.string());
  registerSprites(resources);
  struct Case {
    const char* path;
    /// The reason the load gives; "" for a picture that loads.
    const char* refused;
  };
  for (const Case& c :
       {Case{"wide_2048", ""},
        Case{"wide_2049", "the picture is 2049 by 1 pixels, beyond the 2048 by 2048"},
        Case{"high_2049", "the picture is 1 by 2049 pixels"},
        Case{"huge", "the picture is 20000 by 20000 pixels"},
        Case{"bitmap", "not a PNG picture"}}) {
    // Refusals are expected here and would only fill the test's output. The reason is read from
    // lastError() instead, right after the load it belongs to.
    engine::log::setEnabled(false);
    const auto sprite = resources.load<Sprite>(c.path);
    engine::log::setEnabled(true);
    if (*c.refused) {
      EXPECT_FALSE(sprite) << c.path;
      EXPECT_NE(resources.lastError().find(c.refused), std::string::npos) << resources.lastError();
      EXPECT_NE(resources.lastError().find(std::string(c.path) + ".png"), std::string::npos)
          << "the log names the file";
    } else {
      ASSERT_TRUE(sprite) << c.path;
      EXPECT_EQ(sprite->width, 2048);
    }
  }
  std::filesystem::remove_all(root);
}

TEST(TextSize, WithoutTheFontTheSizeIsEstimatedFromTheCharacters) {
  Warnings warnings;
  // No other test names this path, so the count of warnings at the end does not depend on which
  // tests ran before.
  const std::string missing = "/nonexistent/NoSuchFont.ttf";
  const glm::vec2 size = measureText("abcd\nab", missing, 50, false);
  // The longest line decides the width, 4 characters and not 6, and the number of lines decides
  // the height: 120 by 117.
  EXPECT_FLOAT_EQ(size.x, 0.6f * 50 * 4);
  EXPECT_FLOAT_EQ(size.y, 1.17f * 50 * 2);
  // "é" takes two bytes in UTF-8 but counts as one character: 5 characters, not 6 bytes.
  EXPECT_FLOAT_EQ(measureText("héllo", missing, 10, false).x, 0.6f * 10 * 5);
  EXPECT_EQ(measureText("", missing, 10, false), glm::vec2(0.0f));
  // The font was asked for in each of the measurements above, in two sizes, and its absence is
  // still reported only once.
  EXPECT_EQ(
      std::count_if(warnings.lines.begin(), warnings.lines.end(),
                    [&](const std::string& l) { return l.find(missing) != std::string::npos; }),
      1);
}

TEST(TextSize, TheDefaultFontMeasuresWiderTextWiderAndMoreLinesTaller) {
  // Real glyph widths need the font file, so the test is skipped where it is absent.
  if (!std::filesystem::exists(kDefaultFont)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  Text text;
  text.setText("Shop");
  text.setFontSize(40);
  const glm::vec2 one = text.preferredSize();
  EXPECT_GT(one.x, 40.0f);
  EXPECT_GT(one.y, 40.0f);
  text.setText("Shop, shop");
  EXPECT_GT(text.preferredSize().x, one.x * 2);
  text.setText("Shop\nShop");
  // Two equal lines are exactly as wide as one and twice as high, so the line break itself adds no
  // width and no extra space.
  EXPECT_FLOAT_EQ(text.preferredSize().x, one.x);
  EXPECT_FLOAT_EQ(text.preferredSize().y, one.y * 2);
}

}  // namespace
}  // namespace engine::ui
