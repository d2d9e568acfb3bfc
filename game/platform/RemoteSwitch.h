#pragma once
/// The remote switch: a short text fetched once a run from a configurable address. While the
/// text is non-empty and lacks the digit "1" the gun does not fire
/// (PlayerInfoManager::textVersion). It is never stored: every run starts allowed and decides
/// again after the fetch.

#include <cstddef>
#include <string>

#include "engine/net/http.h"
#include "engine/time/sequence.h"

namespace game {

struct RemoteSwitch {
  /// The address fetched; "" fetches nothing and shooting stays allowed. Starts as the build's
  /// setting VELTRAP_REMOTE_SWITCH_URL; the program may change it (--remote-switch).
  static std::string endpoint;
  /// The build's setting VELTRAP_REMOTE_SWITCH_URL, where endpoint starts.
  static const char* const BUILT_ENDPOINT;
  /// Bytes of text the switch may hold; a longer answer fails the fetch.
  static constexpr std::size_t MAX_TEXT = 256;
  /// The limits of the switch's fetch: the body capped at MAX_TEXT, the rest as any GET.
  static engine::net::HttpLimits Limits();
};

/// Fetches the switch text at `url` into the player record's getText, without holding up the
/// frames. A network error, an HTTP error status, or an answer that is not a short plain text
/// (control characters) leaves getText as it was, with a log line naming the reason.
engine::Sequence Get(std::string url);

/// What the switch makes of the ended fetch `request`: its text into the player record's
/// getText; or, for a failed fetch or an answer with control characters, getText left as it was
/// and a log line naming the reason.
void TakeAnswer(const engine::net::HttpRequest& request);

}  // namespace game
