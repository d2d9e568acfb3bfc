/*
 * Checks when the band about unsaved progress comes up and goes away, against a store whose health
 * flag and stop counter the tests set by hand. In each played frame the notice looks at the store
 * before the scene ticks, so a change made between two calls of play is seen in the next frame.
 * Whether the band is up is read from the scene by object name.
 */
#include "game/ui/SaveNotice.h"

#include <gtest/gtest.h>

#include "engine/scene/scene.h"
#include "engine/storage/store.h"
#include "engine/ui/graphics.h"

namespace {

// A store whose saving works or fails as the test says.
class SwitchedStore final : public engine::KeyValueStore {
 public:
  std::optional<Value> get(std::string_view) const override { return std::nullopt; }
  void set(std::string_view, Value) override {}
  void remove(std::string_view) override {}
  void removeAll() override {}
  std::vector<Entry> entries() const override { return {}; }
  bool healthy() const override { return saving; }
  int savingStops() const override { return stops; }
  bool saving = true;
  int stops = 0;
};

class SaveNoticeTest : public ::testing::Test {
 protected:
  // Frames of 1/60 s for `seconds`, the notice looking at the store in each.
  void play(float seconds) {
    // The tick moves scene time on; without it a band once shown would not run out its seconds.
    for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f) {
      notice.OnFrameUpdate(scene, store);
      scene.tick(1.0f / 60.0f);
    }
  }
  bool shown() const { return scene.find(game::SaveNotice::OBJECT_NAME) != nullptr; }

  engine::Scene scene;
  SwitchedStore store;
  game::SaveNotice notice;
};

TEST_F(SaveNoticeTest, SaysNothingWhileProgressIsSaved) {
  play(1.0f);
  EXPECT_FALSE(shown());
}

TEST_F(SaveNoticeTest, TellsOnceWhenSavingStopsBrieflyAndAgainOnlyAfterItWorkedMeanwhile) {
  store.saving = false;
  play(0.1f);
  ASSERT_TRUE(shown());
  const engine::Object* band = scene.find(game::SaveNotice::OBJECT_NAME)->child(0);
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(band->child(0)->getComponent<engine::ui::Text>()->text(),
            "Progress can't be saved right now");

  play(game::SaveNotice::SHOWN_SECONDS);
  EXPECT_FALSE(shown()) << "the band goes after a few seconds";
  play(5.0f);
  EXPECT_FALSE(shown()) << "and does not come back while saving still fails";

  store.saving = true;
  play(0.5f);
  EXPECT_FALSE(shown()) << "saving again is not announced";
  store.saving = false;
  play(0.1f);
  EXPECT_TRUE(shown()) << "a new failure is told again";
}

TEST_F(SaveNoticeTest, TellsWhenTheRecordHadToBeWrittenAnewThoughItSavesAgainAtOnce) {
  play(0.1f);
  // The store stays healthy here, so the raised counter is the sole sign that saving had stopped.
  // Watching healthy() alone would miss it.
  ++store.stops;
  play(0.1f);
  EXPECT_TRUE(shown());
  play(game::SaveNotice::SHOWN_SECONDS + 1.0f);
  EXPECT_FALSE(shown()) << "and it is told once";
}

}  // namespace
