/*
 * Runs the JNI backend against a real JVM with a fake Java class on the other side, and checks the
 * text conversion between UTF-8 and Java's modified UTF-8. Calls go from the bridge into the fake,
 * which notes them for TakeCalls to fetch. Answers come back through the bridge's message queue
 * and reach the Recorder when the scene ticks. The JVM and the fake's notes are shared by the
 * tests of the process, so each fixture empties the notes before its test begins.
 */
#include <gtest/gtest.h>
#include <jni.h>

#include <any>
#include <string>
#include <thread>
#include <vector>

#include "engine/android/android.h"
#include "engine/android/jni_backend.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "tests/support/log_capture.h"

// The JVM handles SIGSEGV itself (its safepoints and implicit null checks), so AddressSanitizer
// must leave that signal alone; and the JVM keeps blocks of its own until the process ends.
extern "C" const char* __asan_default_options() {
  return "handle_segv=0";
}
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libjvm.so\nleak:libjli.so\nleak:libjava.so\nleak:libzip.so\n";
}

namespace {

using engine::android::fromModifiedUtf8;
using engine::android::toModifiedUtf8;
using test_support::LogCapture;

constexpr const char* kFake = "veltrap.test.FakeAndroidSide";

// One JVM for the process (a process can start only one), with the fake Android side on its
// class path and the JVM's own checks of every JNI call on.
JavaVM* Jvm() {
  // The static is set once, so a failed start is remembered as null and not tried again. The
  // thread that gets here first creates the JVM and is attached to it from then on.
  static JavaVM* vm = [] {
    std::string classPath = std::string("-Djava.class.path=") + VELTRAP_FAKE_ANDROID_JAR;
    // The option points into classPath's buffer, so the string has to live until JNI_CreateJavaVM
    // returns.
    JavaVMOption options[] = {{classPath.data(), nullptr},
                              {const_cast<char*>("-Xcheck:jni"), nullptr}};
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_10;
    args.nOptions = 2;
    args.options = options;
    JavaVM* made = nullptr;
    JNIEnv* env = nullptr;
    return JNI_CreateJavaVM(&made, reinterpret_cast<void**>(&env), &args) == JNI_OK ? made
                                                                                    : nullptr;
  }();
  return vm;
}

class Recorder : public engine::Behaviour {
 public:
  std::vector<std::string> texts;
  std::vector<std::thread::id> threads;

 protected:
  // Returning false tells the sender that this component does not take the method. The cast is by
  // value, so an argument that is not a std::string throws.
  bool receiveMessage(std::string_view method, const std::any& argument) override {
    if (method != "OnInterstitialEvent") return false;
    texts.push_back(std::any_cast<std::string>(argument));
    threads.push_back(std::this_thread::get_id());
    return true;
  }
};

class Jni : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Jvm(), nullptr) << "the JVM did not start";
    bridge.attach(scene);
    ASSERT_TRUE(engine::android::registerAnswers(Jvm(), kFake, bridge.messages()));
    // Throws away what earlier tests left noted in the fake.
    TakeCalls();
    // The JVM's checks write their complaints to stdout.
    ::testing::internal::CaptureStdout();
  }
  // Only output containing "WARNING" fails the test; other text on stdout is swallowed by the
  // capture.
  void TearDown() override {
    const std::string complaints = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(complaints.find("WARNING"), std::string::npos) << complaints;
  }

  bool Call(const char* method, std::vector<std::string> args = {}, const char* type = kFake) {
    return bridge.callStatic(type, method, args);
  }
  // What the fake noted since the last time.
  std::string TakeCalls() {
    JNIEnv* env = nullptr;
    // GetEnv finds an environment only on a thread attached to the JVM; the tests run on the one
    // that created it.
    Jvm()->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    // FindClass wants slashes between the package names, unlike the dotted form in kFake.
    jclass type = env->FindClass("veltrap/test/FakeAndroidSide");
    jmethodID take = env->GetStaticMethodID(type, "takeCalls", "()Ljava/lang/String;");
    auto noted = static_cast<jstring>(env->CallStaticObjectMethod(type, take));
    // With an exception pending, most JNI calls are not allowed, so it is cleared before anything
    // else is done.
    if (env->ExceptionCheck()) {
      env->ExceptionClear();
      ADD_FAILURE() << "takeCalls threw";
      return "";
    }
    // The characters come as modified UTF-8 and are copied into text before the release makes the
    // pointer invalid. The local references are deleted by hand because no return to Java frees
    // them here.
    const char* chars = env->GetStringUTFChars(noted, nullptr);
    std::string text = fromModifiedUtf8(chars);
    env->ReleaseStringUTFChars(noted, chars);
    env->DeleteLocalRef(noted);
    env->DeleteLocalRef(type);
    return text;
  }

  // The order matters: recorder is made from scene, so scene must be declared first.
  engine::Scene scene;
  Recorder& recorder = scene.createObject("Ads").addComponent<Recorder>();
  engine::android::Bridge bridge{engine::android::makeJniBackend(Jvm())};
};

TEST_F(Jni, CallsStaticMethodsWithTheirTextArguments) {
  // The length is given because the NUL would otherwise end the text: 2 + 4 + 1 + 1 = 8 bytes. The
  // 5 expected below agrees with Java's count in UTF-16 units, where the emoji takes two: 1 + 2 +
  // 1 + 1.
  const std::string id("\xC3\xA9\xF0\x9F\x98\x80\0x", 8);  // é, 😀, NUL, x
  EXPECT_TRUE(Call("OnInit", {id}));
  EXPECT_TRUE(Call("LoadInterstitial"));
  EXPECT_TRUE(Call("SendEvent", {"af_open", R"({"EventName_af_open":"af_open"})"}));
  EXPECT_EQ(TakeCalls(), "OnInit " + id + " 5\nLoadInterstitial\n" +
                             R"(SendEvent af_open {"EventName_af_open":"af_open"})" + "\n");
}

TEST_F(Jni, AMissingClassOrMethodFailsTheCallWithAnErrorAndLeavesNothingPending) {
  LogCapture log;
  EXPECT_FALSE(Call("LoadInterstitial", {}, "veltrap.test.Nothing"));
  EXPECT_FALSE(Call("Rumble"));
  // The number of arguments is part of the lookup: OnInit is found with one text and
  // LoadInterstitial with none, so both calls from here fail.
  EXPECT_FALSE(Call("OnInit"));
  EXPECT_FALSE(Call("LoadInterstitial", {"one too many"}));
  ASSERT_EQ(log.errors.size(), 4u);
  EXPECT_NE(log.errors[0].find("NoClassDefFoundError"), std::string::npos) << log.errors[0];
  EXPECT_NE(log.errors[1].find("NoSuchMethodError"), std::string::npos) << log.errors[1];
  // A good call straight after the failures shows that no exception was left pending.
  EXPECT_TRUE(Call("LoadInterstitial"));
  EXPECT_EQ(TakeCalls(), "LoadInterstitial\n");
}

TEST_F(Jni, AJavaExceptionFailsTheCallAndIsCleared) {
  LogCapture log;
  EXPECT_FALSE(Call("ShowRewardedVideo"));
  EXPECT_TRUE(log.saw("java.lang.IllegalStateException: no video loaded"));
  EXPECT_TRUE(Call("LoadInterstitial"));
}

TEST_F(Jni, AnswersFromAJavaThreadArriveOnTheMainThread) {
  EXPECT_TRUE(Call("ShowInterstitial"));
  // The answer only waits in the queue until the tick below hands it over on this thread.
  EXPECT_TRUE(recorder.texts.empty());
  scene.tick(1.0f / 60.0f);
  EXPECT_EQ(recorder.texts, std::vector<std::string>{R"({"eventName":"onAdClosed"})"});
  EXPECT_EQ(recorder.threads.at(0), std::this_thread::get_id());
}

TEST_F(Jni, AnswersTooLongOrWithoutAnObjectAreDroppedAndTheRestArriveWhole) {
  LogCapture log;
  EXPECT_TRUE(Call("Flood"));
  scene.tick(1.0f / 60.0f);
  // An empty text is delivered like any other. The two dropped answers account for the two log
  // lines.
  EXPECT_EQ(recorder.texts, (std::vector<std::string>{"", "caf\xC3\xA9 \xF0\x9F\x98\x80"}));
  EXPECT_EQ(log.lines.size(), 2u);
}

TEST(JniAnswers, CannotBeBoundToAMissingClass) {
  ASSERT_NE(Jvm(), nullptr);
  LogCapture log;
  EXPECT_FALSE(engine::android::registerAnswers(Jvm(), "veltrap.test.Nothing",
                                                std::make_shared<engine::android::MessageQueue>()));
  EXPECT_TRUE(log.saw("veltrap.test.Nothing"));
}

TEST(ModifiedUtf8, WritesNulAndCharactersBeyondTheBasicPlaneAsJavaReadsThem) {
  // NUL becomes C0 80, and U+1F600 becomes its surrogates D83D and DE00 in three bytes each;
  // shorter characters stay as they are. One literal is split before "b" because b is a hex digit
  // and would be read as part of the \x80 escape.
  const struct {
    std::string utf8;
    std::string modified;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"\xC3\xA9\xE2\x82\xAC", "\xC3\xA9\xE2\x82\xAC"},
      {std::string("a\0b", 3),
       "a\xC0\x80"
       "b"},
      {"\xF0\x9F\x98\x80", "\xED\xA0\xBD\xED\xB8\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(toModifiedUtf8(c.utf8), c.modified) << c.utf8;
    EXPECT_EQ(fromModifiedUtf8(c.modified), c.utf8) << c.utf8;
  }
}

TEST(ModifiedUtf8, ReplacesWhatIsNotUtf8) {
  const std::string replacement = "\xEF\xBF\xBD";
  // In order: a byte UTF-8 never uses, two overlong forms, an encoded surrogate and a sequence cut
  // short. Only the first three bytes are compared, so the number of replacements is left open.
  for (const std::string bad : {"\xFF", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xC3"}) {
    EXPECT_EQ(toModifiedUtf8(bad).substr(0, 3), replacement) << bad;
  }
  // A high surrogate with no low one after it is replaced, and the character that follows is kept.
  EXPECT_EQ(fromModifiedUtf8("\xED\xA0\xBD"
                             "x"),
            replacement + "x")
      << "a lone surrogate";
}

}  // namespace
