/*
 * Calls static Java methods with text arguments through JNI, and passes what Java sends back to a
 * message queue. Going out, callStatic takes the calling thread's environment, finds the class
 * through a cache, converts the texts and turns a Java exception into a logged failure. Coming in,
 * sendMessage runs on whichever Java thread called it, once registerAnswers has bound it, and
 * posts to a queue that is held weakly behind a mutex. Both directions share one decoder and
 * encoder for the two UTF-8 forms. The class cache has no lock, so outgoing calls belong on one
 * thread.
 */
#include "engine/android/jni_backend.h"

#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/log/log.h"

namespace engine::android {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr std::size_t kMaxName = 256;

bool isHighSurrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char32_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// The character at text[i], moving i past it; kReplacement (moving one byte) where no valid
// sequence starts. Modified UTF-8 also writes NUL as C0 80 and lets surrogates stand alone.
char32_t decode(std::string_view text, std::size_t& i, bool modified) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  // This must come before the lead byte checks, which refuse C0. Plain UTF-8 gets no such
  // exception, so there C0 80 turns into two replacement characters.
  if (modified && lead == 0xC0 && i + 1 < text.size() &&
      static_cast<unsigned char>(text[i + 1]) == 0x80) {
    i += 2;
    return 0;
  }
  std::size_t length = 0;
  char32_t c = 0;
  // C0 and C1 could only begin overlong two-byte forms. Starting at C2 rules those out here, so
  // the overlong test below needs only lengths 3 and 4.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4 && !modified) {
    length = 4;
    c = lead & 0x07;
  } else {
    ++i;
    return kReplacement;
  }
  // A sequence cut off by the end of the text gives up only its lead byte; the bytes left are then
  // tried one by one.
  if (i + length > text.size()) {
    ++i;
    return kReplacement;
  }
  // Each continuation byte adds six bits. For E2 82 AC, c goes from 2 to 0x82 and then to 0x20AC,
  // the euro sign.
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) {
      // Only the lead is skipped, so the byte that broke the sequence is read again as a start: E2
      // 41 gives U+FFFD and then 'A'.
      ++i;
      return kReplacement;
    }
    c = (c << 6) | (next & 0x3F);
  }
  // The bit patterns alone let through values with a shorter spelling, such as E0 80 80 for 0, and
  // values past the last code point, such as F4 90 80 80 for 0x110000.
  const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
  const bool surrogate = isHighSurrogate(c) || isLowSurrogate(c);
  if (overlong || c > 0x10FFFF || (surrogate && !modified)) {
    ++i;
    return kReplacement;
  }
  i += length;
  return c;
}

// Appends `c` as UTF-8 (a surrogate too, as Modified UTF-8 wants it).
void encode(std::string& out, char32_t c) {
  // The ranges pick the shortest form. U+20AC falls in the third and becomes E2 82 AC.
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// FindClass wants slashes between packages: "com.example.Ads" becomes "com/example/Ads".
std::string slashed(std::string_view dotted) {
  std::string name(dotted);
  for (char& c : name)
    if (c == '.') c = '/';
  return name;
}

// GetEnv only looks the thread up and does not attach it, so a thread the JVM does not know gets
// null, as does a null `vm`.
JNIEnv* envOf(JavaVM* vm) {
  JNIEnv* env = nullptr;
  if (!vm || vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) return nullptr;
  return env;
}

// The text of a Java string, none when it is longer than `limit` bytes; a null string is "".
std::optional<std::string> textOf(JNIEnv* env, jstring string, std::size_t limit) {
  if (!string) return std::string();
  // The length is checked before any characters are fetched. It counts Modified UTF-8 bytes, and
  // the converted text is never longer than that, so the limit holds for the result too.
  if (static_cast<std::size_t>(env->GetStringUTFLength(string)) > limit) return std::nullopt;
  const char* chars = env->GetStringUTFChars(string, nullptr);
  if (!chars) {
    // A null here comes with a pending OutOfMemoryError, which has to go before further JNI calls
    // are made.
    env->ExceptionClear();
    return std::nullopt;
  }
  // Reading up to the terminating zero loses nothing, because a NUL inside the string arrives as
  // C0 80.
  std::string text = fromModifiedUtf8(chars);
  env->ReleaseStringUTFChars(string, chars);
  return text;
}

// Takes the pending exception off the thread and says what it was.
std::string takeException(JNIEnv* env) {
  jthrowable thrown = env->ExceptionOccurred();
  // JNI permits very few calls while an exception is pending, so it is cleared before the class
  // and toString are looked up. `thrown` stays usable as a local reference.
  env->ExceptionClear();
  if (!thrown) return "no exception";
  std::string what = "a Java exception";
  jclass throwable = env->GetObjectClass(thrown);
  jmethodID toString = env->GetMethodID(throwable, "toString", "()Ljava/lang/String;");
  if (toString) {
    auto text = static_cast<jstring>(env->CallObjectMethod(thrown, toString));
    if (!env->ExceptionCheck())
      if (auto read = textOf(env, text, MessageQueue::kMaxText)) what = *read;
    // toString can throw as well; the general wording in `what` then stands, and no exception
    // outlives this function.
    env->ExceptionClear();
    env->DeleteLocalRef(text);
  }
  env->ExceptionClear();
  env->DeleteLocalRef(throwable);
  env->DeleteLocalRef(thrown);
  return what;
}

std::mutex& answersMutex() {
  static std::mutex mutex;
  return mutex;
}
// One queue serves the whole process. It is held weakly, so a binding left in Java does not keep a
// discarded queue alive.
std::weak_ptr<MessageQueue>& answers() {
  static std::weak_ptr<MessageQueue> queue;
  return queue;
}

void JNICALL sendMessage(JNIEnv* env, jclass, jstring object, jstring method, jstring text) {
  std::shared_ptr<MessageQueue> queue;
  {
    // The lock covers only taking a strong reference. That reference keeps the queue alive through
    // the conversions and the post, while another thread may already be binding a new one.
    std::lock_guard lock(answersMutex());
    queue = answers().lock();
  }
  if (!queue) return;
  const auto to = textOf(env, object, kMaxName);
  const auto name = textOf(env, method, kMaxName);
  const auto body = textOf(env, text, MessageQueue::kMaxText);
  // A null name reads as "" and one over kMaxName bytes as none; both are refused here. An empty
  // body is allowed.
  if (!to || !name || to->empty() || name->empty()) {
    log::warn("android: dropped an answer from Java without a proper object and method name");
    return;
  }
  if (!body) {
    log::warn("android: dropped an answer from Java for {}.{}: its text is over {} bytes", *to,
              *name, MessageQueue::kMaxText);
    return;
  }
  queue->post({*to, *name, *body});
}

class JniBackend : public Backend {
 public:
  explicit JniBackend(JavaVM* vm) : _vm(vm) {}
  JniBackend(const JniBackend&) = delete;
  JniBackend& operator=(const JniBackend&) = delete;
  ~JniBackend() override {
    // The global references can be deleted only with an environment, so the backend should be
    // destroyed on a thread the JVM knows.
    if (JNIEnv* env = envOf(_vm))
      for (auto& [name, global] : _classes) env->DeleteGlobalRef(global);
  }

  std::string_view name() const override { return "JNI"; }

  bool callStatic(std::string_view className, std::string_view method,
                  std::span<const std::string> args) override {
    JNIEnv* env = envOf(_vm);
    if (!env) {
      log::error("android: {}.{}: this thread is not known to the JVM", className, method);
      return false;
    }
    jclass type = classOf(env, className);
    if (!type) return false;
    // The signature has one String per argument and returns void: two arguments give
    // "(Ljava/lang/String;Ljava/lang/String;)V", none gives "()V". An overload with other
    // parameter types is not found.
    std::string signature = "(";
    for (std::size_t i = 0; i < args.size(); ++i) signature += "Ljava/lang/String;";
    signature += ")V";
    jmethodID id = env->GetStaticMethodID(type, std::string(method).c_str(), signature.c_str());
    if (!id) {
      log::error("android: no static method {}.{} taking {} texts: {}", className, method,
                 args.size(), takeException(env));
      return false;
    }
    std::vector<jvalue> values(args.size());
    std::vector<jstring> strings;
    bool ok = true;
    for (std::size_t i = 0; i < args.size() && ok; ++i) {
      jstring string = env->NewStringUTF(toModifiedUtf8(args[i]).c_str());
      if (!string) {
        log::error("android: {}.{}: no Java string for argument {}: {}", className, method, i,
                   takeException(env));
        ok = false;
        break;
      }
      strings.push_back(string);
      values[i].l = string;
    }
    if (ok) {
      env->CallStaticVoidMethodA(type, id, values.data());
      if (env->ExceptionCheck()) {
        log::error("android: {}.{} threw {}", className, method, takeException(env));
        ok = false;
      }
    }
    // Local references otherwise last until control returns to Java, which a long-running native
    // loop may not do, so they are dropped after failures as well.
    for (jstring string : strings) env->DeleteLocalRef(string);
    return ok;
  }

 private:
  jclass classOf(JNIEnv* env, std::string_view className) {
    // The map's transparent comparison finds a string_view without building a string. Failed
    // lookups are not stored, so a later call tries again.
    if (auto known = _classes.find(className); known != _classes.end()) return known->second;
    jclass local = env->FindClass(slashed(className).c_str());
    if (!local) {
      log::error("android: no class {}: {}", className, takeException(env));
      return nullptr;
    }
    // A local reference would not outlast the current native call; the global one stays valid
    // across calls and belongs to `_classes` until the destructor.
    auto global = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    if (!global) {
      log::error("android: cannot keep the class {}", className);
      return nullptr;
    }
    _classes.emplace(std::string(className), global);
    return global;
  }

  JavaVM* _vm;
  std::map<std::string, jclass, std::less<>> _classes;
};

}  // namespace

std::string toModifiedUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = decode(text, i, false);
    if (c == 0) {
      out += "\xC0\x80";
    } else if (c >= 0x10000) {
      // Characters past U+FFFF are split into a surrogate pair of three bytes each. U+1F600 leaves
      // 0xF600, whose upper bits give D83D and lower ten bits DE00.
      encode(out, 0xD800 + ((c - 0x10000) >> 10));
      encode(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      encode(out, c);
    }
  }
  return out;
}

std::string fromModifiedUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = decode(text, i, true);
    if (isHighSurrogate(c)) {
      // The next character is read with a separate index, so when it is no low surrogate it is
      // left for the next round. D83D followed by DE00 joins back into 0x1F600.
      std::size_t after = i;
      const char32_t low = after < text.size() ? decode(text, after, true) : 0;
      if (isLowSurrogate(low)) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i = after;
      } else {
        c = kReplacement;
      }
    } else if (isLowSurrogate(c)) {
      c = kReplacement;
    }
    encode(out, c);
  }
  return out;
}

std::unique_ptr<Backend> makeJniBackend(JavaVM* vm) {
  return std::make_unique<JniBackend>(vm);
}

bool registerAnswers(JavaVM* vm, std::string_view className, std::shared_ptr<MessageQueue> queue) {
  JNIEnv* env = envOf(vm);
  if (!env) {
    log::error("android: cannot bind {}.sendMessage: this thread is not known to the JVM",
               className);
    return false;
  }
  jclass type = env->FindClass(slashed(className).c_str());
  if (!type) {
    log::error("android: no class {}: {}", className, takeException(env));
    return false;
  }
  // The signature has to match the Java declaration exactly, or RegisterNatives fails with an
  // exception pending. The casts suit jni.h headers that declare these fields as plain char*.
  JNINativeMethod entry{
      const_cast<char*>("sendMessage"),
      const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"),
      reinterpret_cast<void*>(&sendMessage)};
  const bool bound = env->RegisterNatives(type, &entry, 1) == JNI_OK;
  if (!bound) log::error("android: cannot bind {}.sendMessage: {}", className, takeException(env));
  env->DeleteLocalRef(type);
  // The queue changes only after a successful binding, so a failure leaves the earlier one
  // receiving. The caller must keep its own reference, since only a weak one is stored, and
  // classes bound earlier send to the new queue too.
  if (bound) {
    std::lock_guard lock(answersMutex());
    answers() = std::move(queue);
  }
  return bound;
}

}  // namespace engine::android
