// The Android side's answers. An input is one answer: a first line
// `<object> <method> <video kind asked for>` and the event text after it, e.g.
//   SDKManager OnRewardedVideoEvent 2
//   {"eventName":"onRewardedVideoCompleted","msg":""}
// It goes through the bridge's queue to the adverts bridge in a scene, as answers from the
// Java side do.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/android/android.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "game/platform/SDKManager.h"

namespace {

std::string_view word(std::string_view& line) {
  const auto space = line.find(' ');
  const std::string_view first = line.substr(0, space);
  line.remove_prefix(space == std::string_view::npos ? line.size() : space + 1);
  return first;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto cut = input.find('\n');
  std::string_view head = input.substr(0, cut);
  const std::string_view text =
      cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
  const std::string_view object = word(head);
  const std::string_view method = word(head);
  int kind = 0;
  std::from_chars(head.data(), head.data() + head.size(), kind);

  engine::Scene scene;
  auto& bridge = scene.createObject(game::SDKManager::OBJECT_NAME).addComponent<game::SDKManager>();
  bridge.IS_TEST = true;
  bridge.adType = kind;
  engine::android::MessageQueue queue;
  queue.post({std::string(object), std::string(method), std::string(text)});
  queue.deliver(scene);
  return 0;
}
