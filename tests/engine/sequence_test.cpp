/*
 * Drives coroutine sequences through a real Scene one tick at a time and checks in which frame
 * each wait ends. A test starts a Sequence on a host Behaviour, ticks the scene, then reads what
 * the coroutine wrote through pointers to the test's own variables. A coroutine keeps those
 * pointers across its waits, so the variables must outlive the sequence. Starting runs the body up
 * to its first wait at once, whether from the test itself or, through startInFrame, while a frame
 * is under way.
 */
#include "engine/time/sequence.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/log/log.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene.h"

namespace engine {
namespace {

using Trace = std::vector<std::string>;
constexpr float kFrame = 1.0f / 60.0f;

class Recorder : public Behaviour {
 public:
  explicit Recorder(Trace& trace) : _trace(trace) {}

 protected:
  void onUpdate(float) override { _trace.push_back("update"); }
  void onLateUpdate(float) override { _trace.push_back("late"); }

 private:
  Trace& _trace;
};

class SequenceTest : public ::testing::Test {
 protected:
  // Runs `sequence` from an input system in frame `frame`, so it starts inside a frame.
  void startInFrame(std::uint64_t frame, std::function<Sequence()> sequence) {
    // The system stays registered, so the frame test is what limits it to a single start.
    // `sequence` is copied into it, but whatever that callable captured by reference must still
    // exist when frame `frame` runs.
    scene.addSystem(Phase::Input, [this, frame, sequence](float) {
      if (scene.clock().frameCount == frame) host.startSequence(sequence());
    });
  }

  // Members are destroyed in reverse, so the trace outlives the scene whose components and
  // coroutines write to it, and `host` can be made from a scene that already exists.
  Trace trace;
  Scene scene;
  Behaviour& host = scene.createObject("host").addComponent<Behaviour>();
};

Sequence countSteps(int* reached) {
  *reached = 1;
  co_await nextFrame();
  *reached = 2;
  co_await nextFrame();
  *reached = 3;
}

TEST_F(SequenceTest, RunsAtOnceUpToItsFirstWaitThenOneStepPerFrame) {
  int reached = 0;
  host.startSequence(countSteps(&reached));
  EXPECT_EQ(reached, 1);
  scene.tick(kFrame);
  EXPECT_EQ(reached, 2);
  scene.tick(kFrame);
  EXPECT_EQ(reached, 3);
  EXPECT_EQ(scene.sequences().count(), 0u);
}

Sequence noteResumeTime(float seconds, const Clock* clock, double* resumedAt) {
  co_await waitSeconds(seconds);
  *resumedAt = clock->time;
}

TEST(SequenceWaitSeconds, ResumesInTheFirstFrameThatReachesTheTimeAndNeverEarly) {
  struct Case {
    float seconds;
    float frame;
    int framesBefore;
  };
  // Some waits are whole numbers of frames, some fall between two. With 0.05 s in frames of 0.02
  // after 11 frames, the wait begins at 0.22 and is due at 0.27, so 0.26 is too early and the
  // frame at 0.28 must resume it.
  const Case cases[] = {{0.5f, kFrame, 0}, {0.5f, kFrame, 7},  {0.25f, kFrame, 3},
                        {1.0f, kFrame, 1}, {0.3f, 0.1f, 0},    {0.3f, 0.1f, 2},
                        {0.0f, kFrame, 4}, {0.05f, 0.02f, 11}, {2.0f, 1.0f / 30.0f, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.seconds << " s in frames of " << c.frame << " after " << c.framesBefore);
    Scene scene;
    Behaviour& host = scene.createObject("host").addComponent<Behaviour>();
    for (int i = 0; i < c.framesBefore; ++i) scene.tick(c.frame);
    const double startedAt = scene.clock().time;
    double resumedAt = -1.0;
    double timeBefore = startedAt;
    host.startSequence(noteResumeTime(c.seconds, &scene.clock(), &resumedAt));
    // The longest waits here need about 60 frames. The cap ends the loop if a sequence is never
    // resumed, and resumedAt, still -1, then fails the first check.
    for (int i = 0; i < 1000 && resumedAt < 0.0; ++i) {
      timeBefore = scene.clock().time;
      scene.tick(c.frame);
    }

    // Float frame lengths add up a few ulps off: "reached" is within a microsecond.
    const double due = startedAt + static_cast<double>(c.seconds);
    EXPECT_GE(resumedAt, due - 1e-6) << "early";
    // The tick before the resuming one must have fallen short of the due time. A wait of 0 is due
    // at startedAt itself, so there the earlier time may equal it.
    EXPECT_TRUE(timeBefore < due - 1e-6 || timeBefore <= startedAt) << "a frame late";
    EXPECT_GT(resumedAt, startedAt) << "resumed in the frame it began waiting";
  }
}

Sequence noteResumeFrame(std::function<detail::WaitAwaiter()> wait, const Clock* clock,
                         std::uint64_t* resumedIn) {
  co_await wait();
  *resumedIn = clock->frameCount;
}

TEST_F(SequenceTest, NoWaitButTheEndOfFrameIsOverInTheFrameItBegan) {
  struct Case {
    const char* name;
    std::function<detail::WaitAwaiter()> wait;
  };
  const Case cases[] = {
      {"nextFrame", [] { return nextFrame(); }},
      {"waitSeconds(0)", [] { return waitSeconds(0.0f); }},
      {"waitUntil(true)", [] { return waitUntil([] { return true; }); }},
      {"waitFor(nothing)", [] { return waitFor(std::shared_ptr<LoadRequest>()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint64_t resumedIn = 0;
    // The coming tick raises frameCount to this number. The first tick starts the sequence, the
    // second must resume it: for the first case that is frame 1, then frame 2.
    const std::uint64_t startFrame = scene.clock().frameCount + 1;
    startInFrame(startFrame, [&] { return noteResumeFrame(c.wait, &scene.clock(), &resumedIn); });
    scene.tick(kFrame);
    EXPECT_EQ(resumedIn, 0u);
    scene.tick(kFrame);
    EXPECT_EQ(resumedIn, startFrame + 1);
  }
}

Sequence noteEndsOfFrames(Trace* trace) {
  for (;;) {
    co_await endOfFrame();
    trace->push_back("end of frame");
  }
}

TEST_F(SequenceTest, EndOfFrameResumesAfterTheUpdatesAndRenderSystemsOfThatFrame) {
  scene.createObject("recorder").addComponent<Recorder>(trace);
  scene.addSystem(Phase::Render, [this](float) { trace.push_back("render"); });
  startInFrame(1, [this] { return noteEndsOfFrames(&trace); });
  scene.tick(kFrame);
  scene.tick(kFrame);
  EXPECT_EQ(trace, (Trace{"update", "late", "render", "end of frame", "update", "late", "render",
                          "end of frame"}));
}

Sequence waitForFlag(const bool* flag, int* asked, bool* resumed) {
  co_await waitUntil([=] {
    ++*asked;
    return *flag;
  });
  *resumed = true;
}

TEST_F(SequenceTest, WaitUntilAsksOncePerFrameAndResumesWhenTheConditionHolds) {
  bool flag = false;
  int asked = 0;
  bool resumed = false;
  host.startSequence(waitForFlag(&flag, &asked, &resumed));
  for (int i = 0; i < 3; ++i) scene.tick(kFrame);
  // Three ticks, three questions: asking once more when the wait begins would make it four.
  EXPECT_EQ(asked, 3);
  EXPECT_FALSE(resumed);
  flag = true;
  scene.tick(kFrame);
  EXPECT_TRUE(resumed);
  EXPECT_EQ(asked, 4);
}

Sequence readWhenLoaded(std::shared_ptr<LoadRequest> request, std::string* text) {
  // The by-value shared_ptr keeps the request alive in the coroutine while it waits. A failed load
  // ends the wait too, and `as` then gives nothing to read.
  co_await waitFor(request);
  auto loaded = request->as<TextAsset>();
  *text = loaded ? loaded->text : "nothing";
}

TEST_F(SequenceTest, WaitForALoadRequestResumesInTheFrameAfterThePump) {
  log::setEnabled(false);  // the missing file's error is expected
  Resources resources(VELTRAP_FIXTURES);
  std::string found, missing;
  host.startSequence(readWhenLoaded(resources.loadAsync<TextAsset>("Config/gun"), &found));
  host.startSequence(readWhenLoaded(resources.loadAsync<TextAsset>("Config/none"), &missing));
  scene.tick(kFrame);
  scene.tick(kFrame);
  EXPECT_TRUE(found.empty());
  resources.pump();
  scene.tick(kFrame);
  log::setEnabled(true);
  EXPECT_NE(found.find("\"rate\""), std::string::npos);
  EXPECT_EQ(missing, "nothing");
}

Sequence inner(Trace* trace) {
  trace->push_back("inner runs");
  co_await nextFrame();
  trace->push_back("inner resumes");
}
Sequence outer(Behaviour* host, Trace* trace) {
  co_await nextFrame();
  trace->push_back("outer starts inner");
  host->startSequence(inner(trace));
  trace->push_back("outer goes on");
}

TEST_F(SequenceTest, ASequenceStartedInsideAnotherRunsAtOnce) {
  host.startSequence(outer(&host, &trace));
  scene.tick(kFrame);
  // The nested start runs inner up to its wait and then returns to outer. Inner must not be
  // resumed again in this tick, so its second note is absent until the next.
  EXPECT_EQ(trace, (Trace{"outer starts inner", "inner runs", "outer goes on"}));
  scene.tick(kFrame);
  EXPECT_EQ(trace.back(), "inner resumes");
}

struct SetsFlagWhenDestroyed {
  bool* destroyed;
  ~SetsFlagWhenDestroyed() { *destroyed = true; }
};
// `local` lives in the coroutine's own storage across both waits. The second lasts far longer than
// the two ticks of the test, so the flag can be set by dropping the sequence and not by the body
// ending.
Sequence holdLocal(bool* localDestroyed, bool* resumed) {
  SetsFlagWhenDestroyed local{localDestroyed};
  co_await nextFrame();
  *resumed = true;
  co_await waitSeconds(60.0f);
}

TEST(SequenceHost, DestroyingTheHostDropsTheSequenceAndItsLocals) {
  struct Case {
    const char* name;
    std::function<void(Scene&, Behaviour&)> destroy;
  };
  const Case cases[] = {
      {"its object", [](Scene& s, Behaviour& b) { s.destroy(b.object()); }},
      {"the behaviour", [](Scene& s, Behaviour& b) { s.destroy(b); }},
      {"its parent", [](Scene& s, Behaviour& b) { s.destroy(*b.object().parent()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool localDestroyed = false;
    bool resumed = false;
    Scene scene;
    Object& parent = scene.createObject("parent");
    Behaviour& host = scene.createObject("host", &parent).addComponent<Behaviour>();
    host.startSequence(holdLocal(&localDestroyed, &resumed));
    c.destroy(scene, host);
    scene.tick(kFrame);  // the host is still there in its last frame
    EXPECT_TRUE(resumed);
    EXPECT_FALSE(localDestroyed);
    scene.tick(kFrame);
    EXPECT_TRUE(localDestroyed);
    EXPECT_EQ(scene.sequences().count(), 0u);
  }
}

// Parameters are copied into each coroutine, so clearing startsAnother affects that sequence
// alone, and D, started with false, starts nothing further.
Sequence noteEveryFrame(Trace* trace, std::string name, Behaviour* host, bool startsAnother) {
  for (;;) {
    co_await nextFrame();
    trace->push_back(name);
    if (startsAnother) {
      startsAnother = false;
      host->startSequence(noteEveryFrame(trace, "D", host, false));
    }
  }
}

TEST_F(SequenceTest, SequencesResumeInTheOrderTheyWereStarted) {
  host.startSequence(noteEveryFrame(&trace, "A", &host, true));
  host.startSequence(noteEveryFrame(&trace, "B", &host, false));
  scene.tick(kFrame);
  host.startSequence(noteEveryFrame(&trace, "C", &host, false));
  // During the first tick A starts D, and C is started after it, so the order is A, B, D, C.
  // Clearing leaves just the ticks in which all four run.
  trace.clear();
  scene.tick(kFrame);
  scene.tick(kFrame);
  EXPECT_EQ(trace, (Trace{"A", "B", "D", "C", "A", "B", "D", "C"}));
}

Sequence failAfterAFrame(int* reached) {
  co_await nextFrame();
  *reached = 1;
  throw std::runtime_error("the lamp is gone");
}

TEST_F(SequenceTest, ASequenceThatThrowsIsLoggedAndDropped) {
  std::vector<std::string> errors;
  log::setSink([&](log::Severity severity, std::string_view line) {
    if (severity == log::Severity::Error) errors.emplace_back(line);
  });
  int reached = 0;
  host.startSequence(failAfterAFrame(&reached));
  scene.tick(kFrame);
  // A second tick shows that the failed sequence is neither resumed nor logged again.
  scene.tick(kFrame);
  log::setSink({});
  EXPECT_EQ(reached, 1);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("the lamp is gone"), std::string::npos);
  EXPECT_EQ(scene.sequences().count(), 0u);
}

}  // namespace
}  // namespace engine
