#pragma once
/// Small parts the tests of screens share: an audio device that remembers what it was asked to
/// play, and the clock the bootstrap hands the screens each frame.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/scene/component.h"
#include "engine/scene/scene.h"
#include "game/ui/UIManager.h"

namespace test_support {

/// Plays nothing and remembers which clips were started, by their resource path.
class RecordingAudio : public engine::AudioDevice {
 public:
  std::string_view name() const override { return "recording"; }
  engine::Voice play(const engine::AudioClip& clip, float, bool) override {
    played.push_back(clip.path);
    return engine::Voice{0, static_cast<std::uint32_t>(played.size())};
  }
  void stop(engine::Voice) override {}
  void setVolume(engine::Voice, float) override {}
  bool isPlaying(engine::Voice) const override { return false; }
  void setPaused(bool) override {}
  void setMuted(bool) override {}
  bool muted() const override { return false; }

  std::vector<std::string> played;
};

/// Hands the clock to the screens every frame, as the game's bootstrap behaviour does.
class ScreenClock : public engine::Behaviour {
 protected:
  void onUpdate(float delta) override {
    game::UIManager::OnFrameUpdate(static_cast<float>(scene().clock().time), delta);
  }
};

}  // namespace test_support
