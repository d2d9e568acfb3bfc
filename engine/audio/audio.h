#pragma once
/// Sound: audio clips (a resource kind), the device that plays them, and the AudioSource
/// component that game objects play them through.
///
///   auto device = engine::openAudioDevice();   // SDL_mixer, or silent when no device opens
///   engine::setAudioDevice(device.get());
///   engine::registerAudio(resources);          // clips (.wav .ogg) and the "AudioSource" kind
///   object.addComponent<engine::AudioSource>().setClip(resources.load<AudioClip>("Audio/shot"));
///
/// Template form: { "type": "AudioSource", "clip": "Audio/shot", "volume": 0.8, "loop": false,
/// "playOnAwake": false }.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/resources/resources.h"
#include "engine/scene/component.h"

namespace engine {

/// A sound file (WAV or Ogg Vorbis) and its length. The device that plays it decodes it, when
/// the clip is loaded if that device is already open, else the first time it plays.
class AudioClip : public Asset {
 public:
  /// Seconds.
  float length = 0.0f;
  /// The file as it was read.
  std::string encoded;
  /// The samples as the device that decoded them keeps them; null until then (and on the silent
  /// device). Kept with the clip, so every source playing it shares them.
  mutable std::shared_ptr<void> samples;
  /// Set once a device has failed to decode it (logged then); it plays as silence from then on.
  mutable bool undecodable = false;
};

/// The clip in a file's bytes, its length read from its header; null with `error` filled when the
/// bytes are no WAV or Ogg Vorbis file. The current audioDevice() decodes it at once.
std::shared_ptr<AudioClip> readAudioClip(std::string bytes, std::string& error);

/// One sound playing (or played) on a device; stale once the sound is over.
struct Voice {
  /// The device's slot for the sound; -1 for no sound.
  int channel = -1;
  /// Which of the sounds that slot has played this one is.
  std::uint32_t generation = 0;
  /// Whether a sound was started at all.
  explicit operator bool() const { return channel >= 0; }
};

/// What plays sound. Volumes are 0..1.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  /// "SDL_mixer" or "silent", for the log.
  virtual std::string_view name() const = 0;
  /// Decodes `clip` into samples of this device's own (see AudioClip), if it keeps any; false
  /// with an error logged when the file cannot be decoded.
  virtual bool prepare(const AudioClip& clip) {
    (void)clip;
    return true;
  }
  /// Starts `clip`; an empty voice when nothing could play it (all channels busy).
  virtual Voice play(const AudioClip& clip, float volume, bool loop) = 0;
  virtual void stop(Voice voice) = 0;
  virtual void setVolume(Voice voice, float volume) = 0;
  virtual bool isPlaying(Voice voice) const = 0;
  /// Holds or lets go of every sound at once (the app went to the background and back).
  virtual void setPaused(bool paused) = 0;
  /// Silences everything, without stopping it.
  virtual void setMuted(bool muted) = 0;
  virtual bool muted() const = 0;
  /// Moves time on by `seconds` for devices that do not play in real time (the silent one ends
  /// its sounds by it).
  virtual void advance(float seconds) { (void)seconds; }
};

/// What to ask of the sound hardware.
struct AudioDesc {
  /// Samples per second.
  int frequency = 44100;
  /// Sample frames per buffer: smaller is more responsive, larger is safer on slow phones.
  int bufferFrames = 1024;
  /// Sounds that can play at once.
  int voices = 24;
};

/// The SDL_mixer device, or the silent one (with an error logged) when no audio device opens.
std::unique_ptr<AudioDevice> openAudioDevice(const AudioDesc& desc = {});
/// A device that plays nothing: sounds "play" for as long as their clips last in the time given
/// to advance().
std::unique_ptr<AudioDevice> makeSilentAudioDevice();
/// Readies for `device` every clip read so far that something still holds, so a device opened
/// after the clips were read does not decode them at their first sound.
void prepareAudioClips(AudioDevice& device);

/// The device AudioSources play through (not owned); a built-in silent one until set. Pass null
/// to go back to it.
void setAudioDevice(AudioDevice* device);
AudioDevice& audioDevice();

/// Registers the AudioClip kind (.wav, .ogg, cached; see readAudioClip) and the "AudioSource"
/// template kind.
void registerAudio(Resources& resources);

/// Plays clips for its object; one per object. Disabling or destroying it stops its sound.
class AudioSource : public Cloneable<AudioSource, Behaviour> {
 public:
  AudioSource() = default;
  /// A copy has the settings but not the sound playing.
  AudioSource(const AudioSource& other);

  std::shared_ptr<const AudioClip> clip() const { return _clip; }
  void setClip(std::shared_ptr<const AudioClip> clip) { _clip = std::move(clip); }
  /// 0..1; applies to the playing sound at once.
  float volume() const { return _volume; }
  void setVolume(float volume);
  bool loop() const { return _loop; }
  void setLoop(bool loop) { _loop = loop; }
  /// Plays the clip as soon as the source is enabled in a scene.
  bool playOnAwake() const { return _playOnAwake; }
  void setPlayOnAwake(bool play) { _playOnAwake = play; }

  /// Plays the clip from its start, stopping what this source was playing.
  void play();
  /// Plays `clip` once over whatever plays, at volume() × `volumeScale`; stop() leaves it be.
  void playOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale = 1.0f);
  /// Stops what play() started.
  void stop();
  /// Whether what play() started is still sounding.
  bool isPlaying() const;

  std::string_view kindName() const override { return "AudioSource"; }

 protected:
  void onAttach() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  std::shared_ptr<const AudioClip> _clip;
  float _volume = 1.0f;
  bool _loop = false;
  bool _playOnAwake = true;
  Voice _voice;
};

}  // namespace engine
