/*
 * Checks the delivery rules of NoticeDispatcher, which calls the listeners registered under an id,
 * in order and before Notify returns. Recorders write into one shared log, and comparing that log
 * with the expected entries shows who was called, in what order and with which tag. Many tests
 * change the bus from inside a callback: a removal counts at once, while an addition waits for the
 * next notice. The last tests cover typed notice data and the table of names and ids.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"
#include "game/stage/MoveObject.h"

using game::NoticeDataListener;
using game::NoticeDispatcher;

namespace {

// The log is shared between recorders so that order across listeners can be checked. The during
// hook runs after the entry is written and lets a test alter the bus in the middle of a dispatch.
struct Recorder {
  std::vector<std::string>* calls;
  std::string name;
  std::function<void()> during;
  void OnNotice(int tag, const std::any&) {
    calls->push_back(name + ":" + std::to_string(tag));
    if (during) during();
  }
  void OnOther(int, const std::any&) { calls->push_back(name + ":other"); }
};

class NoticeBus : public ::testing::Test {
 protected:
  void TearDown() override { NoticeDispatcher::ResetInstance(); }
  // Taken anew for each test, since gtest builds a fixture per test; it must not be used after
  // ResetInstance.
  NoticeDispatcher& bus = NoticeDispatcher::GetInstance();
  std::vector<std::string> calls;
};

TEST_F(NoticeBus, CallsListenersInRegistrationOrderWithTheTag) {
  Recorder a{&calls, "A", {}}, b{&calls, "B", {}}, c{&calls, "C", {}};
  for (Recorder* r : {&a, &b, &c}) bus.Register(7, NoticeDataListener(r, &Recorder::OnNotice));
  bus.Notify(7, 3);
  EXPECT_EQ(calls, (std::vector<std::string>{"A:3", "B:3", "C:3"}));
}

TEST_F(NoticeBus, RegisteringTheSameMethodTwiceKeepsOneAndOneUnregisterRemovesTheId) {
  Recorder a{&calls, "A", {}};
  bus.Register(7, NoticeDataListener(&a, &Recorder::OnNotice));
  // This is a separate listener value, but the same object and method make it the same
  // registration.
  bus.Register(7, NoticeDataListener(&a, &Recorder::OnNotice));
  EXPECT_EQ(bus.ListenerCount(7), 1u);
  bus.Unregister(7, NoticeDataListener(&a, &Recorder::OnNotice));
  EXPECT_EQ(bus.ListenerCount(7), 0u);
  bus.Notify(7);
  EXPECT_TRUE(calls.empty());
}

TEST_F(NoticeBus, ListenersOfTheSameObjectWithOtherMethodsAreDistinct) {
  Recorder a{&calls, "A", {}};
  bus.Register(7, NoticeDataListener(&a, &Recorder::OnNotice));
  bus.Register(7, NoticeDataListener(&a, &Recorder::OnOther));
  bus.Unregister(7, NoticeDataListener(&a, &Recorder::OnOther));
  bus.Notify(7, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"A:1"}));
}

TEST_F(NoticeBus, UnregisteringWhatIsNotThereChangesNothing) {
  Recorder a{&calls, "A", {}}, b{&calls, "B", {}};
  bus.Register(7, NoticeDataListener(&a, &Recorder::OnNotice));
  bus.Unregister(7, NoticeDataListener(&b, &Recorder::OnNotice));
  bus.Unregister(8, NoticeDataListener(&a, &Recorder::OnNotice));
  // An empty listener is ignored by both calls, so the count stays at 1.
  bus.Unregister(7, NoticeDataListener());
  bus.Register(7, NoticeDataListener());
  EXPECT_EQ(bus.ListenerCount(7), 1u);
}

TEST_F(NoticeBus, ANoticeWithoutListenersIsNotReplayedToALaterListener) {
  Recorder a{&calls, "A", {}};
  bus.Notify(7);
  bus.Register(7, NoticeDataListener(&a, &Recorder::OnNotice));
  EXPECT_TRUE(calls.empty());
}

TEST_F(NoticeBus, AListenerAddedDuringADispatchIsFirstCalledByTheNextNotice) {
  Recorder late{&calls, "late", {}};
  // The second notice registers late again, which adds nothing because it is already there.
  Recorder a{&calls, "A", [&] { bus.Register(7, NoticeDataListener(&late, &Recorder::OnNotice)); }};
  bus.Register(7, NoticeDataListener(&a, &Recorder::OnNotice));
  bus.Notify(7, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"A:1"}));
  bus.Notify(7, 2);
  EXPECT_EQ(calls, (std::vector<std::string>{"A:1", "A:2", "late:2"}));
}

TEST_F(NoticeBus, ANestedNoticeIsDispatchedCompletelyBeforeTheNextOuterListener) {
  Recorder inner{&calls, "inner", {}};
  // The inner Notify runs its listeners before it returns, so their entries fall between A and B
  // instead of being queued.
  Recorder a{&calls, "A", [&] { bus.Notify(8, 9); }};
  Recorder b{&calls, "B", {}};
  bus.Register(7, NoticeDataListener(&a, &Recorder::OnNotice));
  bus.Register(7, NoticeDataListener(&b, &Recorder::OnNotice));
  bus.Register(8, NoticeDataListener(&inner, &Recorder::OnNotice));
  bus.Notify(7, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"A:1", "inner:9", "B:1"}));
}

TEST_F(NoticeBus, ListenersThatRemoveThemselvesAreEachCalledOnce) {
  // Every bullet in flight removes its own listener from inside the notice that ends it.
  std::vector<Recorder> bullets(3, Recorder{&calls, "", {}});
  for (std::size_t i = 0; i < bullets.size(); ++i) {
    // The pointer stays valid because the vector is not resized after this point.
    Recorder* self = &bullets[i];
    self->name = "bullet" + std::to_string(i);
    self->during = [this, self] {
      bus.Unregister(6, NoticeDataListener(self, &Recorder::OnNotice));
    };
    bus.Register(6, NoticeDataListener(self, &Recorder::OnNotice));
  }
  // Removing bullet0 in the middle of the dispatch must not shift bullet1 into its place and so
  // skip it.
  bus.Notify(6);
  EXPECT_EQ(calls, (std::vector<std::string>{"bullet0:0", "bullet1:0", "bullet2:0"}));
  EXPECT_EQ(bus.ListenerCount(6), 0u);
}

TEST_F(NoticeBus, AListenerRemovedByAnEarlierOneIsNotCalledAfterItsRemoval) {
  Recorder b{&calls, "B", {}};
  // B is next in line when A removes it, so the dispatcher has to notice the removal within the
  // same pass.
  Recorder a{&calls, "A", [&] { bus.Unregister(7, NoticeDataListener(&b, &Recorder::OnNotice)); }};
  bus.Register(7, NoticeDataListener(&a, &Recorder::OnNotice));
  bus.Register(7, NoticeDataListener(&b, &Recorder::OnNotice));
  bus.Notify(7);
  EXPECT_EQ(calls, (std::vector<std::string>{"A:0"}));
}

TEST_F(NoticeBus, ASubscriptionHearsUntilItIsDroppedAndOutlivesTheBusHarmlessly) {
  Recorder a{&calls, "A", {}};
  {
    engine::Subscription held = bus.Subscribe(7, NoticeDataListener(&a, &Recorder::OnNotice));
    // The move hands over the duty to unregister: A is still heard once here, and is dropped when
    // the scope ends.
    engine::Subscription moved = std::move(held);
    bus.Notify(7, 1);
  }
  bus.Notify(7, 2);
  EXPECT_EQ(calls, (std::vector<std::string>{"A:1"}));
  EXPECT_EQ(bus.ListenerCount(7), 0u);

  engine::Subscription outlives = bus.Subscribe(7, NoticeDataListener(&a, &Recorder::OnNotice));
  NoticeDispatcher::ResetInstance();
  outlives.reset();  // the bus is gone: nothing to end
}

TEST_F(NoticeBus, ASubscriptionDroppedDuringADispatchIsNotCalledAfterAndOneMadeDuringItWaits) {
  Recorder b{&calls, "B", {}}, c{&calls, "C", {}};
  // Declared before the recorder whose lambda captures them. The third one keeps the new
  // subscription alive beyond the callback; if it were dropped at once, C's silence would say
  // nothing about waiting.
  engine::Subscription second, third;
  Recorder a{&calls, "A", [&] {
               second.reset();
               third = bus.Subscribe(7, NoticeDataListener(&c, &Recorder::OnNotice));
             }};
  engine::Subscription first = bus.Subscribe(7, NoticeDataListener(&a, &Recorder::OnNotice));
  second = bus.Subscribe(7, NoticeDataListener(&b, &Recorder::OnNotice));
  bus.Notify(7, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"A:1"}));
}

TEST_F(NoticeBus, ANoticesDataIsReadAsTheTypeItsIdNames) {
  using game::NoticeConfig;
  std::vector<glm::vec3> sources;
  int without = 0;
  // A local class cannot use the test's local variables, so it gets pointers to them.
  struct Hud {
    std::vector<glm::vec3>* sources;
    int* without;
    void OnFly(int, const std::any& data) {
      // The id given to DataOf settles the pointer's type; the pointer is null when the notice was
      // posted without data.
      if (const game::MoveGoldData* fly =
              NoticeDispatcher::DataOf<NoticeConfig::NOTICE_FLY_GOLD_IN_HUD>(data))
        sources->push_back(fly->src);
      else
        ++*without;
    }
  } hud{&sources, &without};
  bus.Register(NoticeConfig::NOTICE_FLY_GOLD_IN_HUD, NoticeDataListener(&hud, &Hud::OnFly));
  bus.Post<NoticeConfig::NOTICE_FLY_GOLD_IN_HUD>(0, game::MoveGoldData{{100, 200, 0}});
  bus.Post<NoticeConfig::NOTICE_FLY_GOLD_IN_HUD>();
  EXPECT_EQ(sources, (std::vector<glm::vec3>{{100, 200, 0}}));
  EXPECT_EQ(without, 1);
}

TEST(NoticeConfig, NamesAndIdsTranslateBothWays) {
  EXPECT_EQ(game::NoticeConfig::NameOf(24), "NOTICE_LOAD_CONFIG_ASYNC_COMPLETE");
  EXPECT_EQ(game::NoticeConfig::IdOf("NOTICE_SHOW_RIGHTBUTTONS"), 46);
  // A failed lookup returns a value instead of raising an error: 37 has no name, and an unknown
  // name gives 0, so callers must check the result.
  EXPECT_EQ(game::NoticeConfig::NameOf(37), "");
  EXPECT_EQ(game::NoticeConfig::IdOf("NOTICE_NOTHING"), 0);
}

}  // namespace
