/*
 * Connects sound sources on scene objects to whichever audio device is installed, or to a built-in
 * silent one when there is none. A source keeps one voice, for the sound its play() started, and
 * later volume changes and stops go through that voice. One-shots are started and let go.
 * registerAudio() makes clips loadable and lets sources be read from JSON.
 */
#include <nlohmann/json.hpp>

#include "engine/audio/audio.h"
#include "engine/log/log.h"
#include "engine/resources/json_values.h"
#include "engine/resources/template.h"
#include "engine/scene/object.h"

namespace engine {

namespace {
// Not owned: whoever installs a device keeps it alive while it is installed, and null brings the
// silence back.
AudioDevice* installed = nullptr;

AudioDevice& builtInSilence() {
  static const std::unique_ptr<AudioDevice> silent = makeSilentAudioDevice();
  return *silent;
}

bool readAudioSource(Object& object, const nlohmann::json& data, const ReadContext& context) {
  std::shared_ptr<const AudioClip> clip;
  // The clip loads before the component is added, so a missing clip leaves the object without a
  // half-made source. An empty path is allowed.
  if (const std::string path = json::text(data, "clip", ""); !path.empty()) {
    clip = context.resources.load<AudioClip>(path);
    if (!clip) {
      log::error("{}: AudioSource on '{}' names clip '{}', which is not there", context.file,
                 object.name(), path);
      return false;
    }
  }
  auto& source = object.addComponent<AudioSource>();
  source.setClip(std::move(clip));
  source.setVolume(json::number(data, "volume", 1.0f));
  source.setLoop(json::boolean(data, "loop", false));
  source.setPlayOnAwake(json::boolean(data, "playOnAwake", true));
  return true;
}
}  // namespace

void setAudioDevice(AudioDevice* device) {
  installed = device;
}
AudioDevice& audioDevice() {
  return installed ? *installed : builtInSilence();
}

void registerAudio(Resources& resources) {
  resources.registerKind<AudioClip>(
      {".wav", ".ogg"},
      [](Resources&, const std::string& bytes, const std::string&, std::string& error) {
        return std::shared_ptr<Asset>(readAudioClip(bytes, error));
      },
      true);
  component_kinds::add("AudioSource", readAudioSource);
}

// The voice is left out, so a copy cannot stop or alter the original's sound.
AudioSource::AudioSource(const AudioSource& other)
    : Cloneable(other),
      _clip(other._clip),
      _volume(other._volume),
      _loop(other._loop),
      _playOnAwake(other._playOnAwake) {}

void AudioSource::setVolume(float volume) {
  if (volume < 0.0f || volume > 1.0f)
    log::error("AudioSource on '{}': volume {} is outside 0..1; clamped", object().name(), volume);
  _volume = std::clamp(volume, 0.0f, 1.0f);
  audioDevice().setVolume(_voice, _volume);
}

void AudioSource::play() {
  // Ends the previous sound first, since its voice is about to be overwritten.
  stop();
  if (!_clip) {
    log::error("AudioSource on '{}' has no clip to play", object().name());
    return;
  }
  _voice = audioDevice().play(*_clip, _volume, _loop);
}

// Drops the voice, so stop() and setVolume() do not reach this sound; it ends by itself. A volume
// of 0.8 scaled by 2 is clamped to 1.
void AudioSource::playOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale) {
  if (!clip) {
    log::error("AudioSource on '{}': playOneShot without a clip", object().name());
    return;
  }
  audioDevice().play(*clip, std::clamp(_volume * volumeScale, 0.0f, 1.0f), false);
}

void AudioSource::stop() {
  audioDevice().stop(_voice);
  _voice = {};
}

bool AudioSource::isPlaying() const {
  return audioDevice().isPlaying(_voice);
}

void AudioSource::onAttach() {
  if (object().getComponent<AudioSource>() != this)
    log::error("'{}' has more than one AudioSource; give each sound an object of its own",
               object().name());
}

void AudioSource::onEnable() {
  if (_playOnAwake && _clip) play();
}

void AudioSource::onDisable() {
  stop();
}
void AudioSource::onDestroy() {
  stop();
}

}  // namespace engine
