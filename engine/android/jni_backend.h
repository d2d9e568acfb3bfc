#pragma once
/// The Android side through JNI: static methods of Java classes in the running JVM, called by
/// name with text arguments, and one native method through which Java hands its answers back.
///
///   bridge.setBackend(engine::android::makeJniBackend(vm));
///   engine::android::registerAnswers(vm, "com.example.Ads", bridge.messages());
///   // Java, on any thread:  Ads.sendMessage("SDKManager", "OnInterstitialEvent", json);
///
/// On a phone the JVM is the app's; on a desktop a test can start one. Calls are made on the
/// main thread, which the JVM knows: the app's own classes can be found only from such a thread,
/// so each class is looked up once and kept as a global reference. Texts cross as Modified UTF-8
/// both ways (a NUL or a character beyond U+FFFF survives the trip).

#include <jni.h>

#include <memory>
#include <string>
#include <string_view>

#include "engine/android/android.h"

namespace engine::android {

/// Calls go to the classes of `vm`, from the thread that calls (one the JVM knows).
std::unique_ptr<Backend> makeJniBackend(JavaVM* vm);

/// Binds the Java class `className`'s (dots) native method
///     static native void sendMessage(String object, String method, String text)
/// so that what Java sends lands in `queue`, from whatever thread it calls on; a null text is an
/// empty one, a text longer than MessageQueue::kMaxText is dropped with a warning. False, with
/// an error logged, when the class or the method is missing. Binding again sends the answers to
/// the new queue.
bool registerAnswers(JavaVM* vm, std::string_view className, std::shared_ptr<MessageQueue> queue);

/// `text` (UTF-8) in Modified UTF-8, and back; a byte that is not UTF-8 becomes U+FFFD.
std::string toModifiedUtf8(std::string_view text);
std::string fromModifiedUtf8(std::string_view text);

}  // namespace engine::android
