/*
 * Drives the advert bridge, the analytics events, the start-up reports and the remote switch
 * against a recorded Android side instead of a real one. The fixture points the shared GameContext
 * at its own scene, store, bridge and device, so the game's singletons work on objects that live
 * for one test. Calls going out are read from the spy's list. Answers coming in are posted to the
 * bridge's messages and reach SDKManager at the next tick, and their effect is read from the
 * notices gathered by the dispatcher's observer. Tests therefore start the bridge first, drop the
 * recorded OnInit call where they compare whole lists, and tick before they look.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/android/android.h"
#include "engine/android/stand_in.h"
#include "engine/device/device.h"
#include "engine/scene/scene.h"
#include "engine/storage/store.h"
#include "game/boot/GameManager.h"
#include "game/core/GameContext.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"
#include "game/debug/ScriptPlayer.h"
#include "game/debug/ScriptVerbs.h"
#include "game/platform/InfoCollect.h"
#include "game/platform/Platform.h"
#include "game/platform/RemoteSwitch.h"
#include "game/platform/SDKManager.h"
#include "game/player/PlayerInfoManager.h"
#include "game/shooting/Gun.h"
#include "tests/support/http_server.h"
#include "tests/support/log_capture.h"

namespace {

namespace fs = std::filesystem;
using game::InfoCollect;
using game::NoticeConfig;
using game::PlayerInfoManager;
using game::SDKManager;
using test_support::LogCapture;

// One frame at 60 per second. Waits are counted in these, so Tick(15) passes a quarter of a second
// of scene time without waiting for it.
constexpr float kFrame = 1.0f / 60.0f;

// Equality compares class, method and the arguments in order, so whole lists of calls can be
// checked in one expectation.
struct Call {
  std::string className;
  std::string method;
  std::vector<std::string> args;
  bool operator==(const Call&) const = default;
};

// gtest finds this operator when it prints a failed comparison. The quotes make empty arguments
// and stray blanks visible.
std::ostream& operator<<(std::ostream& out, const Call& call) {
  out << call.className << "." << call.method << "(";
  for (const auto& a : call.args) out << "'" << a << "' ";
  return out << ")";
}

// Stands for the Android side: remembers every call; can fail, or answer from inside a call.
class AndroidSpy : public engine::android::Backend {
 public:
  std::vector<Call> calls;
  // The call is recorded before the throw, so a failed call still appears in the list.
  bool failing = false;
  // Runs after the recording and before the return, while the game's own caller is still inside
  // the call.
  std::function<void(std::string_view method)> duringCall;

  bool callStatic(std::string_view className, std::string_view method,
                  std::span<const std::string> args) override {
    // Copied into strings of its own, because the views and the span need not outlive the call.
    calls.push_back({std::string(className), std::string(method), {args.begin(), args.end()}});
    if (duringCall) duringCall(method);
    if (failing) throw std::runtime_error("java.lang.NoSuchMethodError");
    return true;
  }
  std::string_view name() const override { return "spy"; }
};

// Builds the JSON text of an Android answer. The game acts on the eventName; msg is an extra
// field.
std::string Event(std::string_view name) {
  return nlohmann::json{{"eventName", name}, {"msg", "from the test"}}.dump();
}

class Platform : public ::testing::Test {
 protected:
  Platform() {
    // The process id and the test name keep tests that run side by side in separate folders.
    dataDir = fs::temp_directory_path() /
              ("veltrap_platform_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run with the same process id may have left, so that no old device id
    // or events file is found.
    fs::remove_all(dataDir);
    fs::create_directories(dataDir);
    device = std::make_unique<engine::Device>(dataDir.string());
    auto made = std::make_unique<AndroidSpy>();
    spy = made.get();
    bridge.setBackend(std::move(made));
    bridge.attach(scene);
    game::GameContext::scene = &scene;
    game::GameContext::store = &store;
    game::GameContext::sequenceHost = &host;
    game::GameContext::android = &bridge;
    game::GameContext::device = device.get();
    game::NoticeDispatcher::GetInstance().SetObserver(
        [this](int id, int) { notices.push_back(id); });
    game::RegisterPlatformComponents();
    game::RegisterGameComponents();
  }
  // The body runs before the members are destroyed, so the shared state is reset while the scene,
  // store and bridge it points to still exist.
  ~Platform() override {
    game::ResetSharedState();
    // These are static hooks that outlive the fixture; clearing them keeps a later test from
    // reaching events through them.
    game::GunMilestones::checkSuccess = nullptr;
    game::GunMilestones::checkFail = nullptr;
    fs::remove_all(dataDir);
  }

  // The bridge on its scene object, started.
  SDKManager& StartBridge(bool isTest = false, const char* name = SDKManager::OBJECT_NAME) {
    auto& sdk = scene.createObject(name).addComponent<SDKManager>();
    // Set before the first tick, because the component starts in that tick and would send OnInit
    // there. With the switch on, not even that call goes out.
    sdk.IS_TEST = isTest;
    Tick();
    return sdk;
  }
  void Tick(int frames = 1) {
    for (int i = 0; i < frames; ++i) scene.tick(kFrame);
  }
  // Posting only queues the message; the tick delivers it. A failed ASSERT leaves this helper but
  // not the test that called it.
  void Answer(const char* entry, std::string_view event) {
    ASSERT_TRUE(bridge.messages()->post({SDKManager::OBJECT_NAME, entry, Event(event)}));
    Tick();
  }
  // The events the Android side got, by name.
  std::vector<std::string> EventsSent() const {
    // The event name is the first argument of SendEvent. at() throws if an event came without
    // arguments, which fails the test instead of reading past the end.
    std::vector<std::string> names;
    for (const Call& call : spy->calls)
      if (call.method == "SendEvent") names.push_back(call.args.at(0));
    return names;
  }
  std::vector<std::string> MethodsCalled() const {
    std::vector<std::string> methods;
    for (const Call& call : spy->calls) methods.push_back(call.method);
    return methods;
  }
  // Runs frames until every sequence of the test has ended, as a real run would wait for them.
  void RunSequences() {
    // Scene time is simulated, but a fetch waits for a server in real time, so each round also
    // sleeps for a millisecond. The bound of 20000 rounds, at least 20 seconds, ends a hanging
    // test with the failed ASSERT below.
    for (int i = 0; i < 20000 && scene.sequences().count() > 0; ++i) {
      Tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(scene.sequences().count(), 0u);
  }

  fs::path dataDir;
  engine::Scene scene;
  engine::MemoryStore store;
  // Sequences need a behaviour to run on. It must be declared after scene, because its initializer
  // creates an object there.
  engine::Behaviour& host = scene.createObject("host").addComponent<engine::Behaviour>();
  std::unique_ptr<engine::Device> device;
  // Starts with a silent backend, which the constructor then replaces with the spy.
  engine::android::Bridge bridge{engine::android::makeSilentBackend()};
  AndroidSpy* spy = nullptr;
  std::vector<int> notices;
};

// --- the adverts bridge ---

TEST_F(Platform, TheBridgeStartsOnceAndHandsTheAndroidSideTheDeviceId) {
  SDKManager& first = StartBridge();
  ASSERT_EQ(spy->calls.size(), 1u);
  EXPECT_EQ(spy->calls[0], (Call{SDKManager::ANDROID_CLASS, "OnInit", {*device->uniqueId()}}));
  EXPECT_TRUE(first.object().persistent());

  // Another object name gives a real second component, which must neither call OnInit nor take the
  // first one's place as the instance.
  StartBridge(false, "SecondBridge");
  EXPECT_EQ(spy->calls.size(), 1u) << "a second bridge does not call OnInit again";
  EXPECT_EQ(&SDKManager::GetInstance(), &first);
}

TEST_F(Platform, WithTheTestSwitchNothingLeavesTheGame) {
  SDKManager& sdk = StartBridge(true);
  sdk.LoadInterstitial();
  sdk.ShowInterstitial();
  sdk.LoadRewardedVideoAd();
  EXPECT_FALSE(sdk.ShowRewardedVideo(SDKManager::TYPE_GAIN_GOLD));
  InfoCollect::GetInstance().clickSend("Click_Skill");
  EXPECT_TRUE(spy->calls.empty());
  // A refused show does not store the kind asked for, so adType keeps its starting 0.
  EXPECT_EQ(sdk.adType, 0);
}

TEST_F(Platform, EachOperationMakesItsOneStaticCall) {
  SDKManager& sdk = StartBridge();
  spy->calls.clear();
  sdk.LoadInterstitial();
  sdk.LoadRewardedVideoAd();
  sdk.ShowInterstitial();
  EXPECT_TRUE(sdk.ShowRewardedVideo(SDKManager::TYPE_DOUBLE_ACHIEVEMENT));
  const std::string cls = SDKManager::ANDROID_CLASS;
  // ShowInterstitial makes two calls, its analytics event first and then the show itself, while
  // ShowRewardedVideo sends no event.
  EXPECT_EQ(spy->calls,
            (std::vector<Call>{
                {cls, "LoadInterstitial", {}},
                {cls, "LoadRewardedVideoAd", {}},
                {cls,
                 "SendEvent",
                 {"Show_Interstitial", R"({"EventName_Show_Interstitial":"Show_Interstitial"})"}},
                {cls, "ShowInterstitial", {}},
                {cls, "ShowRewardedVideo", {}},
            }));
  EXPECT_EQ(sdk.adType, SDKManager::TYPE_DOUBLE_ACHIEVEMENT);
}

// No component has been added here, so this also shows that GetInstance() can be used before there
// is a bridge object. Each of the two calls leaves one log line.
TEST_F(Platform, BeforeTheBridgeStartsCallsGoNowhereWithAWarning) {
  LogCapture log;
  SDKManager::GetInstance().ShowInterstitial();
  EXPECT_FALSE(SDKManager::GetInstance().ShowRewardedVideo(SDKManager::TYPE_GAIN_GOLD));
  EXPECT_TRUE(spy->calls.empty());
  EXPECT_EQ(log.lines.size(), 2u);
}

TEST_F(Platform, ARewardedVideoCompletionIsPaidByTheKindAskedFor) {
  const struct {
    int kind;
    std::vector<int> onCompleted;
  } cases[] = {
      {SDKManager::TYPE_GAIN_GOLD, {NoticeConfig::NOTICE_SHOP_VIDEO_COMPLETE}},
      {SDKManager::TYPE_DOUBLE_ACHIEVEMENT, {NoticeConfig::NOTICE_ACHIEVE_VIDEO_COMPLETE}},
  };
  SDKManager& sdk = StartBridge();
  for (const auto& c : cases) {
    // Both kinds go through the same bridge, so the second round also proves that a new request
    // replaces the kind of the one before.
    notices.clear();
    sdk.ShowRewardedVideo(c.kind);
    Answer("OnRewardedVideoEvent", "onRewardedVideoCompleted");
    EXPECT_EQ(notices, c.onCompleted) << c.kind;
    Answer("OnRewardedVideoEvent", "onRewardedVideoAdClosed");
    EXPECT_EQ(notices.back(), NoticeConfig::NOTICE_VIDEO_TO_RELOAD) << c.kind;
    // Completion and closing give one notice each: the completion pays the kind, and the closing
    // asks for a reload whatever the kind was.
    EXPECT_EQ(notices.size(), 2u) << c.kind;
  }
}

// With adType still 0 a completion matches no kind and posts nothing, while a closing asks for the
// reload all the same.
TEST_F(Platform, AnswersWithoutARequestFollowTheSameRules) {
  StartBridge();
  Answer("OnRewardedVideoEvent", "onRewardedVideoCompleted");
  EXPECT_TRUE(notices.empty());
  Answer("OnRewardedVideoEvent", "onRewardedVideoAdClosed");
  EXPECT_EQ(notices, std::vector<int>{NoticeConfig::NOTICE_VIDEO_TO_RELOAD});
}

// The kind is stored after the Android call has returned. A completion arriving inside the second
// call therefore still finds TYPE_GAIN_GOLD and posts the shop notice; afterwards adType holds the
// new kind.
TEST_F(Platform, ACompletionReportedInsideTheCallIsCreditedToTheKindBefore) {
  SDKManager& sdk = StartBridge();
  sdk.ShowRewardedVideo(SDKManager::TYPE_GAIN_GOLD);
  // Calls the handler directly, since a posted message would wait for the next tick and arrive
  // after the kind was stored.
  spy->duringCall = [&sdk](std::string_view method) {
    if (method == "ShowRewardedVideo") sdk.OnRewardedVideoEvent(Event("onRewardedVideoCompleted"));
  };
  sdk.ShowRewardedVideo(SDKManager::TYPE_DOUBLE_ACHIEVEMENT);
  EXPECT_EQ(notices, std::vector<int>{NoticeConfig::NOTICE_SHOP_VIDEO_COMPLETE});
  EXPECT_EQ(sdk.adType, SDKManager::TYPE_DOUBLE_ACHIEVEMENT);
}

TEST_F(Platform, AFailedVideoCallIsLoggedAndCreditsNothing) {
  SDKManager& sdk = StartBridge();
  // Set after the start, so that OnInit succeeds and only the video call throws. The exception
  // must end inside ShowRewardedVideo as a log line and a false result.
  spy->failing = true;
  LogCapture log;
  EXPECT_FALSE(sdk.ShowRewardedVideo(SDKManager::TYPE_DOUBLE_ACHIEVEMENT));
  EXPECT_EQ(sdk.adType, 0);
  EXPECT_TRUE(log.saw("ShowRewardedVideo"));
}

TEST_F(Platform, AClosedInterstitialIsANoticeAndOtherNamesAreNothing) {
  StartBridge();
  Answer("OnInterstitialEvent", "onAdClosed");
  EXPECT_EQ(notices, std::vector<int>{NoticeConfig::NOTICE_SHOW_INTERSTITAL_CLOSE});
  notices.clear();
  // Names are matched exactly, including case, and each entry point knows only its own: the two
  // crossed answers below carry names that are valid at the other one.
  for (const char* entry : {"OnInterstitialEvent", "OnRewardedVideoEvent"})
    for (const char* name : {"onAdLoaded", "OnAdClosed", "onadclosed", "onRewardedVideoStarted"})
      Answer(entry, name);
  Answer("OnInterstitialEvent", "onRewardedVideoAdClosed");
  Answer("OnRewardedVideoEvent", "onAdClosed");
  EXPECT_TRUE(notices.empty());
}

TEST_F(Platform, MalformedEventTextsAreIgnoredAndOnlyBlankOnesSilently) {
  StartBridge();
  // Blank means empty or white space only. The sixth to last entries fail in different ways, and
  // the last is well-formed JSON with the right name, yet refused because of its msg of twenty
  // nested arrays.
  const struct {
    std::string text;
    bool warned;
  } cases[] = {
      {"", false},
      {" ", false},
      {"\t\n ", false},
      {"onAdClosed", true},
      {R"(["onAdClosed"])", true},
      {R"({"eventName":5})", true},
      {R"({"msg":"onAdClosed"})", true},
      {R"({"eventName":"onAdClosed")", true},
      {R"({"eventName":"onAdClosed","msg":)" + std::string(20, '[') + std::string(20, ']') + "}",
       true},
  };
  for (const auto& c : cases) {
    LogCapture log;
    // Posted raw, because Answer() would wrap the text in valid JSON.
    bridge.messages()->post({SDKManager::OBJECT_NAME, "OnInterstitialEvent", c.text});
    Tick();
    EXPECT_TRUE(notices.empty()) << c.text;
    EXPECT_EQ(log.lines.size(), c.warned ? 1u : 0u) << c.text;
  }
  // A message without any text at all, as the script verb "message" sends it.
  EXPECT_TRUE(scene.find(SDKManager::OBJECT_NAME)->sendMessage("OnInterstitialEvent"));
  EXPECT_TRUE(notices.empty());
}

TEST_F(Platform, TheScriptVerbDeliversTheAndroidSidesAnswerInTheNextFrame) {
  StartBridge();
  game::ScriptPlayer script(scene);
  game::RegisterPlatformScriptVerbs(script, bridge);
  std::string error;
  ASSERT_TRUE(
      script.Load("0 android OnInterstitialEvent {\"eventName\": \"onAdClosed\"}\n"
                  "0 android OnRewardedVideoEvent\n",
                  error))
      << error;
  // The verb posts to the bridge's messages as Android would, so nothing happens before the tick.
  // The second script line carries no text and counts as a blank event.
  script.Update();
  EXPECT_TRUE(notices.empty());
  Tick();
  EXPECT_EQ(notices, std::vector<int>{NoticeConfig::NOTICE_SHOW_INTERSTITAL_CLOSE});
}

TEST_F(Platform, TheSdkScriptVerbAsksTheBridgeAsAScreenWould) {
  StartBridge();
  spy->calls.clear();
  game::ScriptPlayer script(scene);
  game::RegisterPlatformScriptVerbs(script, bridge);
  std::string error;
  ASSERT_TRUE(
      script.Load("0 sdk ShowRewardedVideo 3\n0 sdk ShowInterstitial\n"
                  "0 sdk LoadInterstitial\n0 sdk LoadRewardedVideoAd\n",
                  error))
      << error;
  script.Update();
  // Four verbs give five calls, because ShowInterstitial sends its event as well. The 3 in the
  // script is the number of TYPE_DOUBLE_ACHIEVEMENT.
  EXPECT_EQ(MethodsCalled(),
            (std::vector<std::string>{"ShowRewardedVideo", "SendEvent", "ShowInterstitial",
                                      "LoadInterstitial", "LoadRewardedVideoAd"}));
  EXPECT_EQ(SDKManager::GetInstance().adType, SDKManager::TYPE_DOUBLE_ACHIEVEMENT);

  LogCapture log;
  // A kind that is not a number, an unknown operation and a missing one all load. They fail when
  // run, with one error each and no call, so the count stays at 5.
  ASSERT_TRUE(script.Load("0 sdk ShowRewardedVideo gold\n0 sdk Rumble\n0 sdk\n", error));
  script.Update();
  EXPECT_EQ(spy->calls.size(), 5u);
  EXPECT_EQ(log.errors.size(), 3u);
}

TEST_F(Platform, TheDesktopStandInPlaysTheShopsVideoToItsReward) {
  engine::android::StandInDesc desc;
  desc.className = SDKManager::ANDROID_CLASS;
  desc.answerTo = SDKManager::OBJECT_NAME;
  desc.dataDir = dataDir.string();
  bridge.setBackend(engine::android::makeDesktopStandIn(scene, bridge.messages(), desc));
  SDKManager& sdk = StartBridge();
  ASSERT_TRUE(sdk.ShowRewardedVideo(SDKManager::TYPE_GAIN_GOLD));
  // The division is cut down to whole frames, and the 5 extra ones cover that loss and the
  // delivery of the answers at a later tick.
  Tick(static_cast<int>(desc.videoSeconds / kFrame) + 5);
  EXPECT_EQ(notices, (std::vector<int>{NoticeConfig::NOTICE_SHOP_VIDEO_COMPLETE,
                                       NoticeConfig::NOTICE_VIDEO_TO_RELOAD}));
}

// --- analytics events ---

TEST_F(Platform, AnEventGoesOutWithItsNameAndItsOneParameter) {
  StartBridge();
  spy->calls.clear();
  // The second argument is JSON text with a single key, "EventName_" followed by the name, whose
  // value is the name again.
  InfoCollect::GetInstance().clickSend("Click_Skill");
  EXPECT_EQ(spy->calls,
            (std::vector<Call>{{SDKManager::ANDROID_CLASS,
                                "SendEvent",
                                {"Click_Skill", R"({"EventName_Click_Skill":"Click_Skill"})"}}}));
}

TEST_F(Platform, OnlyTheMilestoneStepsOfTheFirstThreeLevelsAreSent) {
  StartBridge();
  InfoCollect& info = InfoCollect::GetInstance();
  info.checkSuccess(3, 5);
  EXPECT_EQ(info.str, "Lv3_5Pass");
  info.checkFail(2, 3);
  EXPECT_EQ(info.str, "Lv2_3Fail");
  info.checkSuccess(1, 1);
  // Each pair lies just outside levels 1 to 3 or steps 1 to 5. They must not touch str either,
  // which is why it still holds the last text sent.
  for (const auto& [level, step] : {std::pair{4, 1}, {1, 6}, {0, 0}, {3, 0}, {-1, 1}}) {
    info.checkSuccess(level, step);
    info.checkFail(level, step);
  }
  EXPECT_EQ(info.str, "Lv1_1Pass");
  EXPECT_EQ(EventsSent(), (std::vector<std::string>{"Lv3_5Pass", "Lv2_3Fail", "Lv1_1Pass"}));
}

TEST_F(Platform, TheGunsMilestonesReachTheEvents) {
  StartBridge();
  game::GunMilestones::checkSuccess(2, 5);
  game::GunMilestones::checkFail(1, 1);
  EXPECT_EQ(EventsSent(), (std::vector<std::string>{"Lv2_5Pass", "Lv1_1Fail"}));
}

TEST_F(Platform, EveryStartSendsTheThreeStartEventsInOrder) {
  StartBridge();
  host.startSequence(game::GameManager::send());
  // The sequence waits before its first event, so one frame sends nothing, while the 15 frames
  // after it are enough for the three.
  Tick();
  EXPECT_TRUE(EventsSent().empty());
  Tick(15);
  EXPECT_EQ(EventsSent(), (std::vector<std::string>{"af_open", "af_Login", "af_RoleLogin"}));
}

TEST_F(Platform, AFirstStartSendsTheNewLoginEvent) {
  StartBridge();
  PlayerInfoManager::GetInstance().ReadDataFromCache();
  Tick(15);
  EXPECT_EQ(EventsSent(), std::vector<std::string>{"ge_New_Login"});

  // Dropping the instance but keeping the store acts as a restart of the game.
  PlayerInfoManager::ResetInstance();
  spy->calls.clear();
  PlayerInfoManager::GetInstance().ReadDataFromCache();
  Tick(15);
  EXPECT_TRUE(EventsSent().empty()) << "the date is stored now";
}

TEST_F(Platform, TheFirstPlayIsReportedOnceAndRemembered) {
  StartBridge();
  host.startSequence(game::GameManager::sendFirstGame());
  Tick(15);
  EXPECT_EQ(EventsSent(), std::vector<std::string>{"af_Create_role"});
  EXPECT_EQ(store.getInt(PlayerInfoManager::KEY_FIRST_TIME_GAME), 1);

  store.setString(PlayerInfoManager::KEY_DATETIME, "2026:12:23");  // not a first start
  // The first-play mark is taken from the store when a record is read, so a new instance has to
  // read it before the sequence runs again.
  PlayerInfoManager::ResetInstance();
  PlayerInfoManager::GetInstance().ReadDataFromCache();
  spy->calls.clear();
  host.startSequence(game::GameManager::sendFirstGame());
  Tick(15);
  EXPECT_TRUE(EventsSent().empty());
}

TEST_F(Platform, TheStandInWritesEachEventAsAJsonLineInTheDataFolder) {
  engine::android::StandInDesc desc;
  desc.className = SDKManager::ANDROID_CLASS;
  desc.answerTo = SDKManager::OBJECT_NAME;
  desc.dataDir = dataDir.string();
  bridge.setBackend(engine::android::makeDesktopStandIn(scene, bridge.messages(), desc));
  StartBridge();
  InfoCollect::GetInstance().clickSend("af_open");
  InfoCollect::GetInstance().checkFail(1, 2);
  SDKManager::GetInstance().ShowInterstitial();

  std::ifstream in(dataDir / engine::android::kEventsFile);
  std::vector<nlohmann::json> lines;
  // parse() throws on a line that is not JSON, so every line must stand alone. The params field
  // stays a string holding JSON text, and OnInit and the show itself leave no line.
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  const nlohmann::json expected[] = {
      {{"event", "af_open"}, {"params", R"({"EventName_af_open":"af_open"})"}},
      {{"event", "Lv1_2Fail"}, {"params", R"({"EventName_Lv1_2Fail":"Lv1_2Fail"})"}},
      {{"event", "Show_Interstitial"},
       {"params", R"({"EventName_Show_Interstitial":"Show_Interstitial"})"}},
  };
  EXPECT_EQ(lines, std::vector<nlohmann::json>(std::begin(expected), std::end(expected)));
}

TEST_F(Platform, TheDeviceIdIsAskedTwiceThenGivenUpAsEmpty) {
  // A plain file stands where the data folder should be, so the device cannot keep an id below it.
  // The temporary stream closes at the end of this statement, before the device is made.
  std::ofstream(dataDir / "file") << "not a folder";
  engine::Device broken((dataDir / "file").string());
  game::GameContext::device = &broken;
  LogCapture log;
  EXPECT_EQ(game::DeviceInfo::GetDeviceID(), "");
  EXPECT_EQ(log.errors.size(), 3u) << "two failed askings and the giving up";
}

TEST_F(Platform, AVibrationGoesToTheDevice) {
  float seconds = 0.0f;
  device->setVibrator([&](float s) { seconds = s; });
  game::DeviceInfo::Vibrate();
  EXPECT_FLOAT_EQ(seconds, game::DeviceInfo::VIBRATION_SECONDS);
}

// --- the remote switch ---

TEST(RemoteSwitchText, LetsTheGunFireWhenEmptyOrHoldingTheDigitOne) {
  // A 1 anywhere in the text is enough, so "2.1" and "10" let the gun fire. Only a text of no
  // length counts as no answer: a single blank stops the gun, as does "true".
  const struct {
    const char* text;
    bool fires;
  } cases[] = {{"", true},   {"1", true},  {"2.1", true},   {"10", true},
               {"0", false}, {"2", false}, {"true", false}, {" ", false}};
  for (const auto& c : cases) {
    PlayerInfoManager::GetInstance().getText = c.text;
    EXPECT_EQ(PlayerInfoManager::GetInstance().textVersion(), c.fires) << "'" << c.text << "'";
  }
  // This test has no fixture to clean up after it, so it drops the shared instance itself.
  PlayerInfoManager::ResetInstance();
}

// Adds a local HTTP server to the platform fixture. Fetch() returns once the sequence has ended,
// so the text can be read straight after it.
class RemoteSwitchFetch : public Platform {
 protected:
  void Fetch(const std::string& url) {
    host.startSequence(game::Get(url));
    RunSequences();
  }
  const std::string& Text() const { return PlayerInfoManager::GetInstance().getText; }
  test_support::LocalHttpServer server;
};

TEST_F(RemoteSwitchFetch, ATextOfZeroStopsTheGun) {
  Fetch(server.Url("/switch"));
  EXPECT_EQ(Text(), "0");
  EXPECT_FALSE(PlayerInfoManager::GetInstance().textVersion());
}

TEST_F(RemoteSwitchFetch, KeepsTheTextAsItCame) {
  for (const char* text : {"1", "v2.1%0A", "%20"}) {
    // Cleared so that the text of the round before cannot pass for a new answer.
    PlayerInfoManager::GetInstance().getText.clear();
    // The server decodes the path, so these answers are "1", "v2.1" with a newline, and a single
    // blank. They must arrive without being trimmed.
    Fetch(server.Url(std::string("/text/") + text));
    EXPECT_EQ(Text(), test_support::LocalHttpServer::Decode(text)) << text;
  }
}

TEST_F(RemoteSwitchFetch, AFailureLeavesShootingAllowedWithALogLine) {
  // The fourth answer is a 0 followed by a NUL. Taken as text it would stop the gun, so it must be
  // dropped whole, while the newline in the test above is accepted.
  const struct {
    std::string url;
    const char* logged;
  } cases[] = {
      {server.Url("/missing"), "HTTP status 404"},
      {server.Url("/broken"), "HTTP status 500"},
      {server.Url("/big-unannounced"), "longer than 256 bytes"},
      {server.Url("/text/0%00"), "control characters"},
      {"ftp://127.0.0.1/switch", "only http and https"},
      {"http://127.0.0.1:1/switch", "shooting stays allowed"},
  };
  for (const auto& c : cases) {
    LogCapture log;
    Fetch(c.url);
    EXPECT_EQ(Text(), "") << c.url;
    EXPECT_TRUE(PlayerInfoManager::GetInstance().textVersion()) << c.url;
    ASSERT_EQ(log.lines.size(), 1u) << c.url;
    EXPECT_NE(log.lines[0].find(c.logged), std::string::npos) << log.lines[0];
  }
}

// An empty address is no failure: unlike the cases above it leaves no log line.
TEST_F(RemoteSwitchFetch, NoAddressFetchesNothing) {
  LogCapture log;
  Fetch("");
  EXPECT_EQ(Text(), "");
  EXPECT_TRUE(log.lines.empty());
}

}  // namespace
