#pragma once
/// The remote switch: a short text fetched once a run from a configurable address. While the
/// text is non-empty and lacks the digit "1" the gun does not fire
/// (PlayerInfoManager::textVersion). It is never stored: every run starts allowed and decides
/// again after the fetch.

#include <cstddef>
#include <string>

#include "engine/time/sequence.h"

namespace game {

struct RemoteSwitch {
  /// The address fetched; "" fetches nothing and shooting stays allowed. Starts as the build's
  /// setting VELTRAP_REMOTE_SWITCH_URL; the program may change it (--remote-switch).
  static std::string endpoint;
  /// Bytes of text the switch may hold; a longer answer fails the fetch.
  static constexpr std::size_t MAX_TEXT = 256;
};

/// Fetches the switch text at `url` into the player record's getText, without holding up the
/// frames. A network error, an HTTP error status, or an answer that is not a short plain text
/// (control characters) leaves getText as it was, with a log line naming the reason.
engine::Sequence Get(std::string url);

}  // namespace game
