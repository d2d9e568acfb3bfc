// The page's backend of the Android side, run under node: no window there, so the calls' events go
// nowhere, and the page's answers come in through the function window.veltrap.sendMessage calls.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <any>
#include <string>
#include <utility>
#include <vector>

#include "engine/android/android.h"
#include "engine/android/web_backend.h"
#include "engine/scene/component.h"
#include "engine/scene/scene.h"
#include "tests/support/log_capture.h"

// Declared by hand with C linkage, so the name stays unmangled and the tests call the same
// function as the page. It returns 1 when an answer is queued and 0 when it is refused.
extern "C" int veltrap_bridge_answer(const char* object, const char* method, const char* text);

namespace {

using test_support::LogCapture;

// Keeps what it is sent in order of arrival. The fixture puts it on an object named "SDKManager",
// the name the answers are addressed to.
class Recorder : public engine::Behaviour {
 public:
  std::vector<std::pair<std::string, std::string>> received;

 protected:
  bool receiveMessage(std::string_view method, const std::any& argument) override {
    // The pointer form of any_cast gives null on a mismatch instead of throwing, so an argument
    // that is no std::string is recorded as empty text.
    const auto* text = std::any_cast<std::string>(&argument);
    received.emplace_back(std::string(method), text ? *text : "");
    return true;
  }
};

// Takes every call, as the desktop's stand-in would.
class Answerer : public engine::android::Backend {
 public:
  // The vector is borrowed, not copied, so it has to live for as long as calls are made.
  explicit Answerer(std::vector<std::string>& calls) : _calls(calls) {}
  bool callStatic(std::string_view, std::string_view method,
                  std::span<const std::string>) override {
    _calls.emplace_back(method);
    return true;
  }
  std::string_view name() const override { return "answerer"; }

 private:
  std::vector<std::string>& _calls;
};

class WebBridge : public ::testing::Test {
 protected:
  WebBridge() {
    recorder = &scene.createObject("SDKManager").addComponent<Recorder>();
    bridge.attach(scene);
  }
  // Members are destroyed in reverse order, so the bridge goes before the scene it is attached to.
  engine::Scene scene;
  engine::android::Bridge bridge{engine::android::makeSilentBackend()};
  Recorder* recorder = nullptr;
  LogCapture log;
};

TEST_F(WebBridge, APagesAnswerReachesTheObjectOnTheNextFrame) {
  bridge.setBackend(engine::android::makeWebBackend(bridge.messages(), nullptr));
  EXPECT_EQ(veltrap_bridge_answer("SDKManager", "OnRewardedVideoEvent",
                                  R"({"eventName":"onRewardedVideoCompleted"})"),
            1);
  EXPECT_TRUE(recorder->received.empty()) << "not before the frame";
  // The answer waits in the bridge's queue until the scene ticks.
  scene.tick(1.0f / 60.0f);
  ASSERT_EQ(recorder->received.size(), 1u);
  EXPECT_EQ(recorder->received[0].first, "OnRewardedVideoEvent");
  EXPECT_EQ(nlohmann::json::parse(recorder->received[0].second)["eventName"],
            "onRewardedVideoCompleted");
}

TEST_F(WebBridge, APagesAnswersMeetTheCapsOfEveryOtherBackend) {
  bridge.setBackend(engine::android::makeWebBackend(bridge.messages(), nullptr));
  // One character over the limit. The refused text must not take up a place, or the loop below
  // would run out of room one answer early.
  const std::string tooLong(engine::android::MessageQueue::kMaxText + 1, 'x');
  EXPECT_EQ(veltrap_bridge_answer("SDKManager", "OnInterstitialEvent", tooLong.c_str()), 0);
  for (std::size_t i = 0; i < engine::android::MessageQueue::kMaxWaiting; ++i)
    ASSERT_EQ(veltrap_bridge_answer("SDKManager", "OnInterstitialEvent", "{}"), 1);
  EXPECT_EQ(veltrap_bridge_answer("SDKManager", "OnInterstitialEvent", "{}"), 0);
  // One line for the text that is too long, one for the answer past kMaxWaiting.
  EXPECT_EQ(log.lines.size(), 2u);
}

TEST_F(WebBridge, WithoutAHostPageTheAnswererTakesEveryCallToo) {
  EXPECT_FALSE(engine::android::hostPageAnswers()) << "node has no page to say so";
  std::vector<std::string> calls;
  bridge.setBackend(
      engine::android::makeWebBackend(bridge.messages(), std::make_unique<Answerer>(calls)));
  const std::vector<std::string> event = {"af_open", R"({"EventName_af_open":"af_open"})"};
  EXPECT_TRUE(bridge.callStatic("com.qzvt.veltrap.LumoSDKManager", "SendEvent", event));
  EXPECT_TRUE(bridge.callStatic("com.qzvt.veltrap.LumoSDKManager", "ShowRewardedVideo", {}));
  EXPECT_EQ(calls, (std::vector<std::string>{"SendEvent", "ShowRewardedVideo"}));
}

TEST_F(WebBridge, AnAnswerWithNoBridgeLeftIsRefusedWithAWarning) {
  bridge.setBackend(engine::android::makeWebBackend(bridge.messages(), nullptr));
  // Replacing the web backend is what leaves the page's answer without a queue to go to.
  bridge.setBackend(engine::android::makeSilentBackend());
  EXPECT_EQ(veltrap_bridge_answer("SDKManager", "OnInterstitialEvent", "{}"), 0);
  EXPECT_EQ(log.lines.size(), 1u);
}

}  // namespace
