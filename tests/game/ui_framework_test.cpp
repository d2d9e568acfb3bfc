/*
 * Drives the static UIManager through a small fake screen and factory, then compares what the
 * screens were told with an expected list. The fixture builds a canvas with five named layer
 * roots, gives UIManager a factory and keeps a raw pointer to it, so tests can count the screens
 * requested. TestScreen's callbacks append text to the shared vector calls, which makes their
 * order checkable as well as their content. Both calls and UIManager outlive a fixture, so SetUp
 * empties the one and TearDown resets the other. The last test stands apart and feeds WrapLines a
 * table of texts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/scene.h"
#include "engine/ui/rect_transform.h"
#include "game/core/GameContext.h"
#include "game/ui/ConfigErrorScreen.h"
#include "game/ui/UIManager.h"

using game::UIBase;
using game::UILayer;
using game::UIManager;

namespace {

std::vector<std::string> calls;

class TestScreen : public UIBase {
 public:
  TestScreen(int id, engine::Scene& scene) : UIBase(id), _scene(scene) {}
  void OnInit() override {
    UIBase::OnInit();
    UIRoot(&_scene.createObject("screen" + std::to_string(UIID())));
    UIRoot()->addComponent<engine::ui::RectTransform>();
    // Ends initialisation. Until this call, show, hide and refresh requests are held back and
    // replayed later, which the Lazy screen below depends on.
    OnInitEnd();
  }
  void OnShow(int tag, const std::any& data) override {
    UIBase::OnShow(tag, data);
    calls.push_back("show" + std::to_string(UIID()) + ":" + std::to_string(tag));
  }
  void OnHide(int tag, const std::any& data) override {
    UIBase::OnHide(tag, data);
    calls.push_back("hide" + std::to_string(UIID()) + ":" + std::to_string(tag));
  }
  void OnRefreshData(int tag, const std::any&) override {
    calls.push_back("refresh" + std::to_string(UIID()) + ":" + std::to_string(tag));
  }
  void OnFrameUpdate(float, float) override {
    calls.push_back("frame" + std::to_string(UIID()));
    // Runs after the frame entry is written, so whatever the hook opens comes later in calls.
    if (onFrame) onFrame();
  }
  std::function<void()> onFrame;

 private:
  engine::Scene& _scene;
};

class Factory : public game::IUIFactory {
 public:
  explicit Factory(engine::Scene& scene) : _scene(scene) {}
  std::unique_ptr<UIBase> getUI(int id) override {
    // Counts requests, including those answered with null for ids from 100 up.
    ++made;
    return id < 100 ? std::make_unique<TestScreen>(id, _scene) : nullptr;
  }
  void OnDestroy() override {}
  int made = 0;

 private:
  engine::Scene& _scene;
};

class ScreenFramework : public ::testing::Test {
 protected:
  void SetUp() override {
    calls.clear();
    canvas = &scene.createObject("Canvas");
    for (const char* name : {"MapRoot", "MapEffectRoot", "UIRoot", "UIEffectRoot", "TipRoot"})
      scene.createObject(name, canvas);
    auto made = std::make_unique<Factory>(scene);
    // Taken before the move, which empties made; the manager owns the factory and this pointer
    // only borrows it.
    factory = made.get();
    UIManager::OnInit(std::move(made), canvas);
  }
  // Runs while scene still exists, as the screens hold a reference to it.
  void TearDown() override { UIManager::Reset(); }
  // Needs an open screen: GetUI gives null for any other id.
  engine::Object* rootOf(int id) { return UIManager::GetUI(id)->UIRoot(); }

  engine::Scene scene;
  engine::Object* canvas = nullptr;
  Factory* factory = nullptr;
};

TEST_F(ScreenFramework, ScreensSitUnderTheRootOfTheirLayerAndBadLayersMeanUI) {
  UIManager::OnOpenUI(1, 0, {}, UILayer::Map);
  UIManager::OnOpenUI(2, 0, {}, static_cast<UILayer>(9));
  UIManager::OnOpenUI(3, 0, {}, static_cast<UILayer>(15), -4);
  UIManager::OnOpenUI(4, 0, {}, UILayer::Tip, 3);
  EXPECT_EQ(rootOf(1)->parent()->name(), "MapRoot");
  EXPECT_EQ(rootOf(2)->parent()->name(), "UIRoot");
  EXPECT_EQ(UIManager::GetUI(3)->Layer(), UILayer::UI);
  EXPECT_EQ(UIManager::GetUI(3)->ZOrder(), 0);
  EXPECT_EQ(rootOf(4)->parent()->name(), "TipRoot");
  EXPECT_EQ(UIManager::GetUI(4)->ZOrder(), 3);
}

TEST_F(ScreenFramework, OpeningAnOpenScreenShowsItAgainWithoutMakingAnother) {
  UIManager::OnOpenUI(5, 7);
  UIManager::OnOpenUI(5, 8);
  EXPECT_EQ(factory->made, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"show5:7", "show5:8"}));
}

TEST_F(ScreenFramework, ClosingDestroysTheScreenAndItsRootAndAnUnknownIdIsIgnored) {
  UIManager::OnCloseUI(6);
  UIManager::OnRefreshData(6, 1);
  UIManager::OnOpenUI(6);
  // A handle turns false once its object is destroyed, which a raw pointer could not show. The
  // screen must be gone at once, its root only after a tick.
  engine::Handle<engine::Object> root(rootOf(6));
  UIManager::OnCloseUI(6, 2);
  EXPECT_EQ(UIManager::GetUI(6), nullptr);
  scene.tick(0.016f);
  EXPECT_FALSE(root);
  UIManager::OnOpenUI(6);
  EXPECT_EQ(factory->made, 2) << "a closed screen is built anew";
  UIManager::OnOpenUI(100);
  EXPECT_EQ(UIManager::GetUI(100), nullptr);
}

TEST_F(ScreenFramework, ParametersStoredBeforeInitialisationReplayOnlyWithATag) {
  struct Lazy : TestScreen {
    using TestScreen::TestScreen;
    // Leaves out OnInitEnd, so the screen stays uninitialised until Finish.
    void OnInit() override { UIBase::OnInit(); }
    void Finish() { TestScreen::OnInit(); }
  };
  class LazyFactory : public game::IUIFactory {
   public:
    explicit LazyFactory(engine::Scene& s) : scene(s) {}
    std::unique_ptr<UIBase> getUI(int id) override { return std::make_unique<Lazy>(id, scene); }
    void OnDestroy() override {}
    engine::Scene& scene;
  };
  UIManager::OnInit(std::make_unique<LazyFactory>(scene), canvas);
  UIManager::OnOpenUI(7, 1);
  UIManager::OnRefreshData(7, 0);
  UIManager::GetUI(7)->SetParams(UIBase::PARAMS_TYPE_HIDE, 4);
  UIManager::OnRefreshData(7, 3);
  static_cast<Lazy*>(UIManager::GetUI(7))->Finish();
  // Refresh 3 comes before hide 4 although it was requested after it, and refresh 0 leaves no
  // entry.
  EXPECT_EQ(calls, (std::vector<std::string>{"show7:1", "refresh7:3", "hide7:4"}));
}

TEST_F(ScreenFramework, OnlyShownScreensGetFrameUpdatesAndThePassSurvivesOpeningMore) {
  UIManager::OnOpenUI(1);
  UIManager::OnOpenUI(2);
  UIManager::GetUI(2)->Active(false);
  static_cast<TestScreen*>(UIManager::GetUI(1))->onFrame = [] { UIManager::OnOpenUI(3); };
  calls.clear();
  UIManager::OnFrameUpdate(1.0f, 0.016f);
  // Screen 2 is inactive. Screen 3, opened in the middle of the pass, is shown but gets no frame
  // in that pass.
  EXPECT_EQ(calls, (std::vector<std::string>{"frame1", "show3:0"}));
}

TEST(ConfigErrorScreen, WrapsItsReasonAtSpacesAndCutsWordsLongerThanALine) {
  // With 4 columns "a bb" just fits, the space at the break is dropped and "ccc" starts the next
  // line.
  const struct {
    const char* text;
    std::size_t columns;
    const char* wrapped;
  } cases[] = {
      {"", 10, ""},
      {"short", 10, "short"},
      {"a bb ccc", 4, "a bb\nccc"},
      {"configuration 'Config/gun': not valid JSON", 20,
       "configuration\n'Config/gun': not\nvalid JSON"},
      {"abcdefgh", 3, "abc\ndef\ngh"},
  };
  for (const auto& c : cases) EXPECT_EQ(game::WrapLines(c.text, c.columns), c.wrapped) << c.text;
}

}  // namespace
