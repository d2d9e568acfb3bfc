#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <any>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/android/android.h"
#include "engine/android/stand_in.h"
#include "engine/log/log.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "tests/support/log_capture.h"

namespace {

namespace fs = std::filesystem;
using engine::android::Bridge;
using engine::android::Message;
using engine::android::MessageQueue;
using test_support::LogCapture;

// Sixty ticks make one second of scene time; the tick counts below are chosen against the advert
// lengths set in Use.
constexpr float kFrame = 1.0f / 60.0f;
constexpr const char* kClass = "com.example.Ads";

// Remembers the messages its object receives, the thread they came on, and their text.
class Recorder : public engine::Behaviour {
 public:
  struct Received {
    std::string method;
    std::string text;
    std::thread::id thread;
  };
  std::vector<Received> received;

 protected:
  // Returning false tells the sender that the object has no such method, which the bridge logs as
  // a dropped answer. An argument that is not a std::string is still recorded, with empty text.
  bool receiveMessage(std::string_view method, const std::any& argument) override {
    if (method != "OnInterstitialEvent" && method != "OnRewardedVideoEvent") return false;
    const auto* text = std::any_cast<std::string>(&argument);
    received.push_back({std::string(method), text ? *text : "", std::this_thread::get_id()});
    return true;
  }
};

// An object without the key gives an empty name, but text that is not JSON throws and fails the
// test.
std::string EventName(const Recorder::Received& message) {
  return nlohmann::json::parse(message.text).value("eventName", "");
}

class AndroidBridge : public ::testing::Test {
 protected:
  AndroidBridge() {
    // The scene owns the recorder; the fixture keeps only a pointer, valid while that object
    // lives.
    recorder = &scene.createObject("Ads").addComponent<Recorder>();
    bridge.attach(scene);
  }
  void Tick(int frames = 1) {
    for (int i = 0; i < frames; ++i) scene.tick(kFrame);
  }

  // The scene is declared before the bridge attached to it, so the bridge is destroyed first.
  engine::Scene scene;
  Bridge bridge{engine::android::makeSilentBackend()};
  Recorder* recorder = nullptr;
  LogCapture log;
};

TEST_F(AndroidBridge, DeliversAnAnswerInTheNextFrameToTheNamedObjectsMethod) {
  ASSERT_TRUE(bridge.messages()->post({"Ads", "OnInterstitialEvent", R"({"eventName":"a"})"}));
  // Posting only queues the message, even on the main thread; the tick delivers it.
  EXPECT_TRUE(recorder->received.empty());
  Tick();
  ASSERT_EQ(recorder->received.size(), 1u);
  EXPECT_EQ(recorder->received[0].method, "OnInterstitialEvent");
  EXPECT_EQ(recorder->received[0].text, R"({"eventName":"a"})");
  EXPECT_EQ(bridge.messages()->size(), 0u);
}

TEST_F(AndroidBridge, HandsAnswersFromOtherThreadsOverOnTheMainThreadInOrder) {
  // The thread holds its own reference to the queue and never touches the scene or the recorder.
  std::thread java([queue = bridge.messages()] {
    for (int i = 0; i < 3; ++i)
      queue->post({"Ads", "OnRewardedVideoEvent", "{\"eventName\":\"" + std::to_string(i) + "\"}"});
  });
  // Joining first means all three messages are waiting, so one tick must deliver them all, in the
  // order posted.
  java.join();
  Tick();
  ASSERT_EQ(recorder->received.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(EventName(recorder->received[i]), std::to_string(i));
    EXPECT_EQ(recorder->received[i].thread, std::this_thread::get_id());
  }
}

TEST_F(AndroidBridge, RefusesTooLongTextsAndTooManyWaitingMessages) {
  // One character over the limit. A refused message takes no place in the queue, so the loop below
  // can still fill it to kMaxWaiting.
  EXPECT_FALSE(bridge.messages()->post(
      {"Ads", "OnInterstitialEvent", std::string(MessageQueue::kMaxText + 1, 'x')}));
  for (std::size_t i = 0; i < MessageQueue::kMaxWaiting; ++i)
    ASSERT_TRUE(bridge.messages()->post({"Ads", "OnInterstitialEvent", "{}"}));
  EXPECT_FALSE(bridge.messages()->post({"Ads", "OnInterstitialEvent", "{}"}));
  // One line for the text that was too long and one for the message that found the queue full.
  EXPECT_EQ(log.lines.size(), 2u);
  Tick();
  EXPECT_EQ(recorder->received.size(), MessageQueue::kMaxWaiting);
}

TEST_F(AndroidBridge, DropsAnswersForMissingObjectsOrMethodsAndDeliversTheRest) {
  bridge.messages()->post({"Nobody", "OnInterstitialEvent", "{}"});
  bridge.messages()->post({"Ads", "NoSuchMethod", "{}"});
  bridge.messages()->post({"Ads", "OnInterstitialEvent", "{}"});
  Tick();
  EXPECT_EQ(recorder->received.size(), 1u);
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_NE(log.lines[0].find("Nobody"), std::string::npos);
  EXPECT_NE(log.lines[1].find("NoSuchMethod"), std::string::npos);
}

TEST_F(AndroidBridge, KeepsDeliveringAfterTheBridgeIsGoneWhileTheQueueLives) {
  // Despite its name, `queue` holds a second bridge on the same scene, made on the heap so that it
  // can be destroyed before the scene.
  auto queue = std::make_shared<Bridge>(engine::android::makeSilentBackend());
  queue->attach(scene);
  std::shared_ptr<MessageQueue> messages = queue->messages();
  // From here `messages` keeps the queue alive, and the scene goes on delivering from it without
  // the bridge.
  queue.reset();
  messages->post({"Ads", "OnInterstitialEvent", "{}"});
  Tick();
  EXPECT_EQ(recorder->received.size(), 1u);
}

TEST(AndroidBackends, TheSilentOneTakesEveryCall) {
  Bridge bridge(engine::android::makeSilentBackend());
  const std::string args[] = {"one", "two"};
  EXPECT_TRUE(bridge.callStatic(kClass, "Anything", args));
  EXPECT_TRUE(bridge.callStatic("", "", {}));
}

// The bridge must catch what a backend throws and turn it into a false result, logging both the
// exception's text and the method that was called.
TEST(AndroidBackends, AnExceptionOnTheOtherSideIsAFailedCallThatIsLogged) {
  class Throwing : public engine::android::Backend {
   public:
    bool callStatic(std::string_view, std::string_view, std::span<const std::string>) override {
      throw std::runtime_error("java.lang.NoSuchMethodError");
    }
    std::string_view name() const override { return "throwing"; }
  };
  LogCapture log;
  Bridge bridge(std::make_unique<Throwing>());
  EXPECT_FALSE(bridge.callStatic(kClass, "ShowInterstitial", {}));
  EXPECT_TRUE(log.saw("java.lang.NoSuchMethodError"));
  EXPECT_TRUE(log.saw("ShowInterstitial"));
}

TEST(AndroidTexts, ReadsOnlySmallShallowJsonObjects) {
  // Nine nested arrays. Alone they are refused in any case, since the outermost value is not an
  // object; wrapped in one below, they make ten levels.
  const std::string deep = std::string(9, '[') + std::string(9, ']');
  const std::string deepInObject = R"({"a":)" + deep + "}";
  // The filler alone reaches kMaxText, so the braces, key and quotes around it push the text over
  // the limit.
  const std::string tooLong = R"({"a":")" + std::string(MessageQueue::kMaxText, 'x') + "\"}";
  const std::string bad[] = {
      "", " ", "[]", "42", "\"text\"", "{\"eventName\":", "not json", deep, deepInObject, tooLong};
  for (const std::string& text : bad) {
    LogCapture log;
    EXPECT_FALSE(engine::android::readObject(text, "test")) << text.substr(0, 40);
    EXPECT_EQ(log.lines.size(), 1u) << text.substr(0, 40);
  }
  // Brackets inside strings are not nesting.
  const std::string bracketsInText = R"({"msg":"[[[[[[[[[[[[{{{{{{{{{{"})";
  // Seven arrays, plus the object wrapped around them below, make eight levels, which is still
  // accepted.
  const std::string eightDeep = std::string(7, '[') + std::string(7, ']');
  for (const std::string& text : {std::string(R"({"eventName":"a","msg":"b"})"), bracketsInText,
                                  R"({"a":)" + eightDeep + "}"}) {
    EXPECT_TRUE(engine::android::readObject(text, "test")) << text;
  }
}

class DesktopStandIn : public AndroidBridge {
 protected:
  // The base constructor has already attached the bridge with the silent backend; Use then
  // replaces that backend. The folder is emptied first, so events left by an earlier run are not
  // counted.
  DesktopStandIn() {
    dataDir =
        fs::temp_directory_path() /
        ("veltrap_android_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dataDir);
    fs::create_directories(dataDir);
    Use(engine::android::Adverts::Overlay);
  }
  // May be called again within a test to change the setup. At sixty ticks a second a video lasts
  // 30 ticks, and an interstitial or a placard 60. `answerTo` must name the recorder's object, or
  // the answers would be dropped.
  void Use(engine::android::Adverts adverts, std::size_t eventsFileBytes = 512 * 1024) {
    engine::android::StandInDesc desc;
    desc.eventsFileBytes = eventsFileBytes;
    desc.className = kClass;
    desc.answerTo = "Ads";
    desc.dataDir = dataDir.string();
    desc.videoSeconds = 0.5f;
    desc.interstitialSeconds = 1.0f;
    desc.adverts = adverts;
    desc.placardSeconds = 1.0f;
    bridge.setBackend(engine::android::makeDesktopStandIn(scene, bridge.messages(), desc));
  }
  ~DesktopStandIn() override { fs::remove_all(dataDir); }

  bool Call(std::string_view method, std::vector<std::string> args = {}) {
    return bridge.callStatic(kClass, method, args);
  }
  std::vector<std::string> Events() const {
    std::vector<std::string> names;
    for (const auto& r : recorder->received) names.push_back(EventName(r));
    return names;
  }
  // Null while no advert is on screen, so tests also use it to check that one has closed.
  engine::Object* Overlay() const { return scene.find("AdvertStandIn"); }

  fs::path dataDir;
};

TEST_F(DesktopStandIn, WritesEachEventAsOneJsonLine) {
  ASSERT_TRUE(Call("SendEvent", {"af_open", R"({"EventName_af_open":"af_open"})"}));
  ASSERT_TRUE(Call("SendEvent", {"Claim_10", R"({"EventName_Claim_10":"Claim_10"})"}));
  std::ifstream in(dataDir / engine::android::kEventsFile);
  std::vector<nlohmann::json> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(lines.size(), 2u);
  // The parameters stay a string holding JSON text; they are not parsed into a nested object.
  EXPECT_EQ(lines[0], (nlohmann::json{{"event", "af_open"},
                                      {"params", R"({"EventName_af_open":"af_open"})"}}));
  EXPECT_EQ(lines[1]["event"], "Claim_10");
}

TEST_F(DesktopStandIn, AFullEventsFileIsMovedAsideSoTheTwoStayNearTheirCap) {
  Use(engine::android::Adverts::Overlay, 100);
  for (int i = 0; i < 12; ++i)
    ASSERT_TRUE(Call("SendEvent", {"Claim_" + std::to_string(i), R"({"n":"x"})"}));
  const auto newer = fs::file_size(dataDir / engine::android::kEventsFile);
  const auto older = fs::file_size(dataDir / engine::android::kOlderEventsFile);
  // Each line is 38 bytes: a file is moved aside once it holds 100 or more.
  EXPECT_LT(newer, 100u + 38u);
  // Two files below 138 bytes hold less than 276 together, and twelve events take more than that,
  // so the earliest are gone by now.
  EXPECT_LT(older, 100u + 38u);
  std::ifstream in(dataDir / engine::android::kEventsFile);
  std::string last;
  for (std::string line; std::getline(in, line);) last = line;
  EXPECT_EQ(nlohmann::json::parse(last)["event"], "Claim_11") << "the newest events are kept";
}

TEST_F(DesktopStandIn, ARewardedVideoWatchedToTheEndAnswersCompletedThenClosed) {
  ASSERT_TRUE(Call("ShowRewardedVideo"));
  ASSERT_NE(Overlay(), nullptr);
  // 20 ticks are a third of a second, short of the half-second video; the 30 that follow carry it
  // past its end.
  Tick(20);
  EXPECT_TRUE(recorder->received.empty());
  Tick(30);
  EXPECT_EQ(Events(),
            (std::vector<std::string>{"onRewardedVideoCompleted", "onRewardedVideoAdClosed"}));
  EXPECT_EQ(recorder->received[0].method, "OnRewardedVideoEvent");
  EXPECT_EQ(Overlay(), nullptr);
}

TEST_F(DesktopStandIn, ARewardedVideoClosedEarlyAnswersOnlyClosed) {
  ASSERT_TRUE(Call("ShowRewardedVideo"));
  Tick(5);
  Overlay()->findChild("Close")->getComponent<engine::ui::Button>()->click();
  // Far more than the 30 ticks a whole video takes, so a completion that still came after closing
  // would show up here.
  Tick(60);
  EXPECT_EQ(Events(), std::vector<std::string>{"onRewardedVideoAdClosed"});
  EXPECT_EQ(Overlay(), nullptr);
}

TEST_F(DesktopStandIn, AnInterstitialClosesByItselfOrByTheButton) {
  ASSERT_TRUE(Call("ShowInterstitial"));
  // Past the 60 ticks an interstitial lasts, so the first one has closed and the second call can
  // open its own.
  Tick(70);
  ASSERT_TRUE(Call("ShowInterstitial"));
  Overlay()->findChild("Close")->getComponent<engine::ui::Button>()->click();
  // The click posts its answer to the queue, and this tick brings it to the recorder.
  Tick();
  EXPECT_EQ(Events(), (std::vector<std::string>{"onAdClosed", "onAdClosed"}));
  EXPECT_EQ(recorder->received[0].method, "OnInterstitialEvent");
}

TEST_F(DesktopStandIn, WithoutAdvertsAnInterstitialIsSkippedAndAVideoGrantedUnderAPlacard) {
  Use(engine::android::Adverts::Skipped);
  ASSERT_TRUE(Call("ShowInterstitial"));
  Tick();
  EXPECT_EQ(Overlay(), nullptr);
  EXPECT_EQ(Events(), std::vector<std::string>{"onAdClosed"});

  // Cleared so that the lists below hold only the video's answers.
  recorder->received.clear();
  ASSERT_TRUE(Call("ShowRewardedVideo"));
  Tick();
  EXPECT_EQ(Events(), std::vector<std::string>{"onRewardedVideoCompleted"}) << "granted at once";
  engine::Object* placard = scene.find("RewardPlacard");
  ASSERT_NE(placard, nullptr);
  EXPECT_EQ(Overlay(), nullptr);
  EXPECT_NE(placard->findPath("Plate/Caption")
                ->getComponent<engine::ui::Text>()
                ->text()
                .find("No adverts"),
            std::string::npos);
  EXPECT_FALSE(placard->findChild("Plate")->getComponent<engine::ui::Image>()->raycastTarget())
      << "the game beneath goes on taking taps";
  // The reward came at once, but the closing answer waits until the placard's 60 ticks are over.
  Tick(70);
  EXPECT_EQ(Events(),
            (std::vector<std::string>{"onRewardedVideoCompleted", "onRewardedVideoAdClosed"}));
  EXPECT_EQ(scene.find("RewardPlacard"), nullptr);
  ASSERT_TRUE(Call("SendEvent", {"Click_Get_Coin", "{}"}));
  EXPECT_TRUE(fs::exists(dataDir / engine::android::kEventsFile)) << "events are written as ever";
}

TEST_F(DesktopStandIn, ShowsOneAdvertAtATime) {
  ASSERT_TRUE(Call("ShowInterstitial"));
  // The call succeeds although an advert is already up, but it starts nothing: after 70 ticks,
  // enough for either kind, only the interstitial has answered.
  EXPECT_TRUE(Call("ShowRewardedVideo"));
  Tick(70);
  EXPECT_EQ(Events(), std::vector<std::string>{"onAdClosed"});
}

TEST_F(DesktopStandIn, CoversTheWindowTheGamesCanvasIsSizedTo) {
  engine::Object& game = scene.createObject("Canvas");
  auto& canvas = game.addComponent<engine::ui::Canvas>();
  game.addComponent<engine::ui::RectTransform>();
  canvas.setScreenSize(540.0f, 960.0f);
  ASSERT_TRUE(Call("ShowInterstitial"));
  Tick();
  // Looks the overlay up on each call and reads the rectangle as it stands after the latest tick.
  const auto rect = [this](const char* name) {
    return Overlay()->findChild(name)->getComponent<engine::ui::RectTransform>()->screenRect();
  };
  EXPECT_EQ(rect("Shade"), (engine::ui::Rect{glm::vec2(0.0f), glm::vec2(540.0f, 960.0f)}));
  EXPECT_LE(rect("Close").max.x, 540.0f);
  EXPECT_LE(rect("Close").max.y, 960.0f);
  // Turning the canvas on its side while the advert is open must resize the shade by the next
  // frame.
  canvas.setScreenSize(960.0f, 540.0f);
  Tick();
  EXPECT_EQ(rect("Shade"), (engine::ui::Rect{glm::vec2(0.0f), glm::vec2(960.0f, 540.0f)}));
}

TEST_F(DesktopStandIn, FailsCallsTheAndroidSideWouldNotHave) {
  EXPECT_TRUE(Call("OnInit", {"0123456789abcdef0123456789abcdef"}));
  EXPECT_TRUE(Call("LoadInterstitial"));
  EXPECT_TRUE(Call("LoadRewardedVideoAd"));
  // Five calls fail, each logging one error: three have the wrong number of arguments, one names
  // an unknown method and one another class.
  EXPECT_FALSE(Call("OnInit"));
  EXPECT_FALSE(Call("SendEvent", {"only the name"}));
  EXPECT_FALSE(Call("ShowInterstitial", {"extra"}));
  EXPECT_FALSE(Call("Rumble"));
  EXPECT_FALSE(bridge.callStatic("com.example.Other", "LoadInterstitial", {}));
  EXPECT_EQ(log.errors.size(), 5u);
  // The interstitial refused for its extra argument must not have opened anything.
  EXPECT_EQ(Overlay(), nullptr);
}

}  // namespace
