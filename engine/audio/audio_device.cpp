/*
 * Measures WAV and Ogg Vorbis clips and plays them, through SDL_mixer or a silent device that only
 * counts time. Reading a clip finds its length, offers it to the current device for decoding and
 * lists it weakly, so a device opened later can decode it too. Opening a device loads the mixer
 * library, starts SDL audio and opens the output, in that order, and falls back to silence when a
 * step fails. Voices pair a slot with a process-wide generation number, which tells a finished
 * sound from the slot's next one.
 */
#include <SDL.h>
#include <SDL_mixer.h>

#ifdef VELTRAP_MIXER_ON_DEMAND
#include "engine/shared_library/shared_library.h"
#endif

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/log/log.h"

namespace engine {

namespace {

// Builds the value byte by byte, so neither the pointer's alignment nor the machine's byte order
// matters: 44 AC 00 00 gives 0xAC44, or 44100. The casts come before the shifts because a top byte
// of 0x80 or more would overflow a signed int.
std::uint32_t readLe32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint64_t readLe64(const unsigned char* p) {
  return static_cast<std::uint64_t>(readLe32(p)) | static_cast<std::uint64_t>(readLe32(p + 4))
                                                       << 32;
}

// An Ogg Vorbis file's length without decoding it: the sample rate from the identification
// header, the sample count from the granule position of the last page.
bool oggVorbisLength(const std::string& bytes, float& seconds) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() < 58 || std::memcmp(data, "OggS", 4) != 0) return false;
  const std::string_view view(bytes);
  const std::size_t id = view.find("\x01vorbis");
  // The marker is 7 bytes, then come a 4-byte version and a 1-byte channel count, so the rate
  // fills bytes 12 to 15 and 16 must be present.
  if (id == std::string_view::npos || id + 16 > bytes.size()) return false;
  const std::uint32_t rate = readLe32(data + id + 12);
  const std::size_t last = view.rfind("OggS");
  // The file begins with a page marker, so the search from the end finds at least that one. The
  // position read next fills bytes 6 to 13 of the page, hence 14.
  if (rate == 0 || last + 14 > bytes.size()) return false;
  seconds = static_cast<float>(static_cast<double>(readLe64(data + last + 6)) / rate);
  return true;
}

bool wavLength(const std::string& bytes, float& seconds) {
  SDL_AudioSpec wanted;
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!SDL_LoadWAV_RW(rw, 1, &wanted, &buffer, &length)) return false;
  SDL_FreeWAV(buffer);
  // Bytes for one sample on every channel: 16-bit stereo is 2 * (16 / 8) = 4, so 176400 bytes at
  // 44100 Hz last 176400 / 4 / 44100 = 1 second.
  const double frame = wanted.channels * (SDL_AUDIO_BITSIZE(wanted.format) / 8);
  if (wanted.freq <= 0 || frame <= 0.0) return false;
  seconds = static_cast<float>(length / frame / wanted.freq);
  return true;
}

// Which sound a voice is, counted across every device of the process: a window's device is
// replaced once the first frame is shown, and a voice kept from the device before must not match
// a sound the next one plays in the same slot.
std::uint32_t nextVoiceGeneration() {
  static std::uint32_t last = 0;
  return ++last;
}

class SilentDevice final : public AudioDevice {
 public:
  std::string_view name() const override { return "silent"; }

  Voice play(const AudioClip& clip, float volume, bool loop) override {
    (void)volume;
    auto free = std::find_if(_voices.begin(), _voices.end(), [](const Slot& s) { return !s.on; });
    // With no free slot the list grows, so a sound is not refused here for lack of channels as it
    // is on the mixer.
    if (free == _voices.end()) free = _voices.insert(_voices.end(), Slot{});
    free->on = true;
    free->loop = loop;
    free->remaining = clip.length;
    free->generation = nextVoiceGeneration();
    return Voice{static_cast<int>(free - _voices.begin()), free->generation};
  }

  void stop(Voice voice) override {
    if (isPlaying(voice)) _voices[static_cast<std::size_t>(voice.channel)].on = false;
  }
  void setVolume(Voice, float) override {}
  bool isPlaying(Voice voice) const override {
    if (voice.channel < 0 || voice.channel >= static_cast<int>(_voices.size())) return false;
    const Slot& s = _voices[static_cast<std::size_t>(voice.channel)];
    // A stopped slot keeps its generation until it is reused, so both tests are needed.
    return s.on && s.generation == voice.generation;
  }
  void setPaused(bool paused) override { _paused = paused; }
  void setMuted(bool muted) override { _muted = muted; }
  bool muted() const override { return _muted; }

  void advance(float seconds) override {
    if (_paused) return;
    for (auto& s : _voices) {
      if (!s.on || s.loop) continue;
      s.remaining -= seconds;
      if (s.remaining <= 0.0f) s.on = false;
    }
  }

 private:
  struct Slot {
    bool on = false;
    bool loop = false;
    float remaining = 0.0f;
    std::uint32_t generation = 0;
  };
  std::vector<Slot> _voices;
  bool _paused = false;
  bool _muted = false;
};

// The SDL_mixer functions the mixer device uses.
struct Mixer {
  int (*openAudio)(int frequency, Uint16 format, int channels, int chunkSize);
  int (*init)(int flags);
  void (*quit)();
  void (*closeAudio)();
  int (*allocateChannels)(int channels);
  Mix_Chunk* (*loadWavRw)(SDL_RWops* source, int freeSource);
  void (*freeChunk)(Mix_Chunk* chunk);
  int (*playChannelTimed)(int channel, Mix_Chunk* chunk, int loops, int ticks);
  int (*haltChannel)(int channel);
  int (*volume)(int channel, int volume);
  int (*playing)(int channel);
  void (*pause)(int channel);
  void (*resume)(int channel);
};

#ifdef VELTRAP_MIXER_ON_DEMAND
// On a Linux desktop SDL_mixer, with the codec libraries it needs (FLAC, Opus, MOD, MIDI with
// its synthesiser, ...), is loaded when the device opens (after the first frame is shown) rather
// than when the program starts: a headless run never opens one, and each library loaded at start
// delays the first frame.
bool load(Mixer& m, std::string& why) {
  SharedLibrary library;
  if (!library.open("libSDL2_mixer-2.0.so.0", why)) return false;
  library.get(m.openAudio, "Mix_OpenAudio", why);
  library.get(m.init, "Mix_Init", why);
  library.get(m.quit, "Mix_Quit", why);
  library.get(m.closeAudio, "Mix_CloseAudio", why);
  library.get(m.allocateChannels, "Mix_AllocateChannels", why);
  library.get(m.loadWavRw, "Mix_LoadWAV_RW", why);
  library.get(m.freeChunk, "Mix_FreeChunk", why);
  library.get(m.playChannelTimed, "Mix_PlayChannelTimed", why);
  library.get(m.haltChannel, "Mix_HaltChannel", why);
  library.get(m.volume, "Mix_Volume", why);
  library.get(m.playing, "Mix_Playing", why);
  library.get(m.pause, "Mix_Pause", why);
  library.get(m.resume, "Mix_Resume", why);
  // Success is judged by the text alone, so it must come in empty; one lookup that leaves a reason
  // there rejects the whole library.
  return why.empty();
}
#else
bool load(Mixer& m, std::string&) {
  // Filled by position, so the order must match Mixer's fields. Several share a type, pause and
  // resume for one, and swapping those would still compile.
  m = Mixer{&Mix_OpenAudio,
            &Mix_Init,
            &Mix_Quit,
            &Mix_CloseAudio,
            &Mix_AllocateChannels,
            &Mix_LoadWAV_RW,
            &Mix_FreeChunk,
            &Mix_PlayChannelTimed,
            &Mix_HaltChannel,
            &Mix_Volume,
            &Mix_Playing,
            &Mix_Pause,
            &Mix_Resume};
  return true;
}
#endif

// SDL_mixer, loaded once; null (the reason logged) when it cannot be.
const Mixer* mixer() {
  // The result is kept for the life of the process, failure included, so a failed load is neither
  // retried nor logged again. Devices and sample deleters hold references into it.
  static const std::optional<Mixer> ready = []() -> std::optional<Mixer> {
    Mixer m{};
    std::string why;
    if (!load(m, why)) {
      log::error("audio: SDL_mixer cannot be loaded ({}); playing silently", why);
      return std::nullopt;
    }
    return m;
  }();
  return ready ? &*ready : nullptr;
}

int mixerVolume(float volume) {
  // Adding 0.5 before the cast rounds to the nearest step: with a maximum of 128, 0.8 gives 102.4
  // + 0.5 = 102.9, which becomes 102.
  return static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f);
}

class MixerDevice final : public AudioDevice {
 public:
  // Expects SDL audio started and the mixer opened already, and takes both over: the destructor
  // shuts them down. The two lists are indexed by channel, so they have as many entries as
  // channels are asked for.
  MixerDevice(const Mixer& library, int voices)
      : _mix(library),
        _generations(static_cast<std::size_t>(voices), 0),
        _volumes(static_cast<std::size_t>(voices), MIX_MAX_VOLUME) {
    _mix.allocateChannels(voices);
  }
  ~MixerDevice() override {
    _mix.haltChannel(-1);
    _mix.closeAudio();
    _mix.quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  std::string_view name() const override { return "SDL_mixer"; }

  bool prepare(const AudioClip& clip) override {
    if (clip.samples) return true;
    if (clip.undecodable) return false;
    SDL_RWops* rw = SDL_RWFromConstMem(clip.encoded.data(), static_cast<int>(clip.encoded.size()));
    Mix_Chunk* chunk = _mix.loadWavRw(rw, 1);
    if (!chunk) {
      log::error("audio: cannot decode clip '{}' ({}); it stays silent", clip.path, Mix_GetError());
      clip.undecodable = true;
      return false;
    }
    // The deleter captures the process-wide function table rather than this device, because a clip
    // can outlive the device that decoded it.
    clip.samples = std::shared_ptr<void>(
        chunk, [&mix = _mix](void* c) { mix.freeChunk(static_cast<Mix_Chunk*>(c)); });
    return true;
  }

  Voice play(const AudioClip& clip, float volume, bool loop) override {
    if (!prepare(clip)) return {};
    auto* chunk = static_cast<Mix_Chunk*>(clip.samples.get());
    // Channel -1 takes the first free one, loops of -1 repeat without end while 0 plays once, and
    // the last -1 sets no time limit. With every channel busy the result is -1, which becomes an
    // empty voice.
    const int channel = _mix.playChannelTimed(-1, chunk, loop ? -1 : 0, -1);
    if (channel < 0 || channel >= static_cast<int>(_generations.size())) return {};
    const auto c = static_cast<std::size_t>(channel);
    // The wanted volume is remembered even while muted, so that unmuting can restore it. It is set
    // for each sound because a channel keeps the volume of its last one.
    _volumes[c] = mixerVolume(volume);
    _mix.volume(channel, _muted ? 0 : _volumes[c]);
    _generations[c] = nextVoiceGeneration();
    return Voice{channel, _generations[c]};
  }

  void stop(Voice voice) override {
    if (current(voice)) _mix.haltChannel(voice.channel);
  }
  void setVolume(Voice voice, float volume) override {
    if (!current(voice)) return;
    _volumes[static_cast<std::size_t>(voice.channel)] = mixerVolume(volume);
    if (!_muted) _mix.volume(voice.channel, mixerVolume(volume));
  }
  bool isPlaying(Voice voice) const override {
    // The generation stays after a sound ends, so the mixer is asked as well. It counts a paused
    // channel as playing.
    return current(voice) && _mix.playing(voice.channel) != 0;
  }
  void setPaused(bool paused) override {
    if (paused)
      _mix.pause(-1);
    else
      _mix.resume(-1);
  }
  void setMuted(bool muted) override {
    _muted = muted;
    for (std::size_t c = 0; c < _volumes.size(); ++c)
      _mix.volume(static_cast<int>(c), muted ? 0 : _volumes[c]);
  }
  bool muted() const override { return _muted; }

 private:
  bool current(Voice voice) const {
    // The range check matters for voices kept from another device: the silent one can hand out
    // slot 30 where this one has 24 channels.
    return voice.channel >= 0 && voice.channel < static_cast<int>(_generations.size()) &&
           _generations[static_cast<std::size_t>(voice.channel)] == voice.generation;
  }

  const Mixer& _mix;
  std::vector<std::uint32_t> _generations;
  std::vector<int> _volumes;
  bool _muted = false;
};

// Every clip read, for a device opened later (see prepareAudioClips).
std::vector<std::weak_ptr<const AudioClip>>& clipsRead() {
  static std::vector<std::weak_ptr<const AudioClip>> clips;
  return clips;
}

}  // namespace

std::shared_ptr<AudioClip> readAudioClip(std::string bytes, std::string& error) {
  float seconds = 0.0f;
  if (!wavLength(bytes, seconds) && !oggVorbisLength(bytes, seconds)) {
    error = "not a WAV or Ogg Vorbis file";
    return nullptr;
  }
  auto clip = std::make_shared<AudioClip>();
  clip->length = seconds;
  clip->encoded = std::move(bytes);
  // A failed decode does not reject the clip: it is still returned with its length, and plays as
  // silence.
  audioDevice().prepare(*clip);
  auto& clips = clipsRead();
  // Clips nobody holds any more are dropped at each read, so the list does not grow with every
  // clip ever loaded.
  clips.erase(std::remove_if(clips.begin(), clips.end(),
                             [](const std::weak_ptr<const AudioClip>& c) { return c.expired(); }),
              clips.end());
  clips.push_back(clip);
  return clip;
}

void prepareAudioClips(AudioDevice& device) {
  for (const auto& weak : clipsRead())
    if (const auto clip = weak.lock()) device.prepare(*clip);
}

std::unique_ptr<AudioDevice> makeSilentAudioDevice() {
  return std::make_unique<SilentDevice>();
}

std::unique_ptr<AudioDevice> openAudioDevice(const AudioDesc& desc) {
  // Checked first because the voice count later becomes a list size, where a negative number would
  // turn huge.
  if (desc.frequency <= 0 || desc.bufferFrames <= 0 || desc.voices <= 0) {
    log::error("audio: frequency {}, buffer {} and voices {} must all be positive; sound is off",
               desc.frequency, desc.bufferFrames, desc.voices);
    return makeSilentAudioDevice();
  }
  const Mixer* mix = mixer();
  if (!mix) return makeSilentAudioDevice();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log::error("audio: no audio device ({}); playing silently", SDL_GetError());
    return makeSilentAudioDevice();
  }
  if (mix->openAudio(desc.frequency, AUDIO_S16SYS, 2, desc.bufferFrames) != 0) {
    log::error("audio: cannot open the audio device ({}); playing silently", Mix_GetError());
    // The audio subsystem stays up: shutting it down here waits on SDL's device watcher for
    // about a tenth of a second, right before the first frame.
    return makeSilentAudioDevice();
  }
  if ((mix->init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0)
    log::warn("audio: no Ogg Vorbis decoder ({}); Ogg clips stay silent", Mix_GetError());
  log::info("audio: SDL_mixer on '{}' at {} Hz", SDL_GetCurrentAudioDriver(), desc.frequency);
  return std::make_unique<MixerDevice>(*mix, desc.voices);
}

}  // namespace engine
