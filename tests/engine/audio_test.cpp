/*
 * Builds small WAV and Ogg files in memory and follows them from bytes to clip to playing voice,
 * on the silent device and on SDL_mixer with its dummy driver. Clips come either straight from
 * readAudioClip or through Resources from a temporary folder. The current device is global state:
 * sources play on whatever setAudioDevice was last given, and a test that sets it must see it
 * cleared again. Time on the silent device moves only through advance, so no test has to wait for
 * a sound.
 */
#include "engine/audio/audio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/log/log.h"
#include "engine/resources/template.h"
#include "engine/scene/scene.h"
#include "tests/support/log_capture.h"

namespace engine {
namespace {

using test_support::LogCapture;

// Low byte first, as RIFF and Ogg both store numbers: 2000 is 0x07D0 and becomes D0 07.
void put16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xff);
  s += static_cast<char>((v >> 8) & 0xff);
}
void put32(std::string& s, unsigned long long v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
}
// The low half goes first, which keeps all eight bytes in little-endian order.
void put64(std::string& s, unsigned long long v) {
  put32(s, v & 0xffffffffu);
  put32(s, v >> 32);
}

// A PCM WAV of `seconds` of a quiet square wave.
std::string wav(unsigned rate, unsigned channels, unsigned bits, double seconds) {
  // Bytes for one sample of every channel: stereo at 16 bits gives 2 * 16 / 8 = 4.
  const unsigned frame = channels * bits / 8;
  const auto frames = static_cast<unsigned>(rate * seconds);
  std::string data;
  for (unsigned f = 0; f < frames; ++f)
    for (unsigned c = 0; c < channels; ++c) {
      // The level flips every 50 frames, so a full wave takes 100.
      const bool high = (f / 50) % 2 == 0;
      // 8-bit WAV samples are unsigned around 128, so 140 and 116 lie 12 above and below. 16-bit
      // samples are signed, and 65536 - 2000 is the two's complement of -2000.
      if (bits == 8)
        data += static_cast<char>(high ? 140 : 116);
      else
        put16(data, high ? 2000u : static_cast<unsigned>(65536 - 2000));
    }
  std::string s = "RIFF";
  // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
  // for the data chunk's header make 36.
  put32(s, 36 + data.size());
  s += "WAVEfmt ";
  put32(s, 16);
  put16(s, 1);
  put16(s, channels);
  put32(s, rate);
  put32(s, rate * frame);
  put16(s, frame);
  put16(s, bits);
  s += "data";
  put32(s, data.size());
  return s + data;
}

// The two pages of an Ogg Vorbis stream that carry its rate and its sample count.
std::string oggHeaders(unsigned rate, unsigned long long samples) {
  // Each page holds at most one packet, whose length must fit a single segment byte below 255. The
  // identification packet is 30 bytes, well within that.
  auto page = [](unsigned char type, unsigned long long granule, unsigned sequence,
                 const std::string& packet) {
    std::string p = "OggS";
    p += '\0';
    p += static_cast<char>(type);
    put64(p, granule);
    put32(p, 0x1234);
    put32(p, sequence);
    put32(p, 0);
    if (packet.empty()) {
      p += '\0';
    } else {
      p += '\1';
      p += static_cast<char>(packet.size());
    }
    return p + packet;
  };
  std::string id = "\x01vorbis";
  put32(id, 0);
  id += '\1';
  put32(id, rate);
  put32(id, 0);
  put32(id, 64000);
  put32(id, 0);
  id += "\xb8\x01";
  // The first page is flagged as the stream's beginning, the second as its end. The end page's
  // granule position is the total sample count, so 96000 samples at 48000 Hz last 2 seconds.
  return page(0x02, 0, 0, id) + page(0x04, samples, 1, "");
}

class AudioFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the path, so two tests of this fixture do not write into each
    // other's folder.
    root = std::filesystem::temp_directory_path() /
           ("veltrap_audio_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(root / "Audio");
  }
  void TearDown() override {
    // The tests own their device and hand over a bare pointer. It is cleared here so that the next
    // test does not start with a device that is gone.
    setAudioDevice(nullptr);
    std::filesystem::remove_all(root);
  }
  void write(const std::string& relative, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the file is complete before
    // anything loads it.
    std::ofstream(root / relative, std::ios::binary) << bytes;
  }
  std::filesystem::path root;
};

TEST(SilentAudio, ClipsKnowTheirLengthWithoutAnAudioDevice) {
  struct Case {
    const char* what;
    std::string bytes;
    float seconds;
  };
  const Case cases[] = {
      {"mono 8-bit WAV", wav(22050, 1, 8, 0.5), 0.5f},
      {"stereo 16-bit WAV", wav(44100, 2, 16, 1.25), 1.25f},
      {"Ogg Vorbis", oggHeaders(48000, 96000), 2.0f},
  };
  EXPECT_EQ(audioDevice().name(), "silent");
  for (const Case& c : cases) {
    std::string error;
    auto clip = readAudioClip(c.bytes, error);
    ASSERT_TRUE(clip) << c.what << ": " << error;
    EXPECT_NEAR(clip->length, c.seconds, 1e-3f) << c.what;
    EXPECT_EQ(clip->samples, nullptr) << "the silent device decodes nothing";
  }
  std::string error;
  EXPECT_FALSE(readAudioClip("RIFF....WAVEjunk", error));
  EXPECT_FALSE(error.empty());
}

TEST(SilentAudio, SoundsPlayForTheirLengthUnlessTheyLoopOrArePaused) {
  auto device = makeSilentAudioDevice();
  std::string error;
  auto clip = readAudioClip(wav(8000, 1, 8, 1.0), error);
  ASSERT_TRUE(clip);

  const Voice once = device->play(*clip, 1.0f, false);
  const Voice looped = device->play(*clip, 1.0f, true);
  device->advance(0.6f);
  EXPECT_TRUE(device->isPlaying(once));
  device->setPaused(true);
  // Paused time does not count. The sound has played 0.6 s of its 1 s here, and the 0.6 s after
  // the pause takes it to 1.2 s.
  device->advance(5.0f);
  EXPECT_TRUE(device->isPlaying(once));
  device->setPaused(false);
  device->advance(0.6f);
  EXPECT_FALSE(device->isPlaying(once));
  EXPECT_TRUE(device->isPlaying(looped));

  // The finished sound's channel is given out again, so a voice has to carry more than its channel
  // number to be told from its successor.
  const Voice reused = device->play(*clip, 1.0f, false);
  EXPECT_EQ(reused.channel, once.channel);
  EXPECT_FALSE(device->isPlaying(once)) << "a stale voice does not read its slot's new sound";
  device->stop(looped);
  EXPECT_FALSE(device->isPlaying(looped));
}

TEST(SilentAudio, AVoiceOfTheDeviceBeforeDoesNotReachASoundOfTheNextOne) {
  // A window plays silently until its first frame is shown, then on the device it opens.
  auto before = makeSilentAudioDevice();
  auto after = makeSilentAudioDevice();
  std::string error;
  auto clip = readAudioClip(wav(8000, 1, 8, 1.0), error);
  ASSERT_TRUE(clip);

  const Voice kept = before->play(*clip, 1.0f, true);
  const Voice playing = after->play(*clip, 1.0f, true);
  // Both devices start with the same channel. Without this the stop below would prove nothing, as
  // the two voices would differ anyway.
  ASSERT_EQ(kept.channel, playing.channel);
  after->stop(kept);
  EXPECT_TRUE(after->isPlaying(playing));
  EXPECT_FALSE(after->isPlaying(kept));
}

TEST_F(AudioFolder, ClipsLoadAsResourcesAndBadFilesAreLoggedByName) {
  write("Audio/beep.wav", wav(22050, 1, 16, 0.25));
  write("Audio/broken.wav", "RIFF nonsense");
  LogCapture capture;
  Resources resources(root.string());
  registerAudio(resources);

  auto beep = resources.load<AudioClip>("Audio/beep");
  ASSERT_TRUE(beep);
  EXPECT_NEAR(beep->length, 0.25f, 1e-3f);
  EXPECT_EQ(resources.load<AudioClip>("Audio/beep"), beep) << "clips are cached";

  EXPECT_FALSE(resources.load<AudioClip>("Audio/broken"));
  EXPECT_TRUE(capture.saw("Audio/broken.wav"));
  EXPECT_FALSE(resources.load<TextAsset>("Audio/beep")) << "a clip is no text";
}

TEST_F(AudioFolder, AnAudioSourcePlaysStopsAndFallsSilentWithItsObject) {
  // Declared before the scene, so it is still there when the scene's sources are destroyed.
  auto device = makeSilentAudioDevice();
  setAudioDevice(device.get());
  write("Audio/hum.wav", wav(8000, 1, 8, 1.0));
  Resources resources(root.string());
  registerAudio(resources);
  auto hum = resources.load<AudioClip>("Audio/hum");
  ASSERT_TRUE(hum);

  Scene scene;
  Object& speaker = scene.createObject("speaker");
  auto& source = speaker.addComponent<AudioSource>();
  EXPECT_FALSE(source.isPlaying());
  source.setClip(hum);
  source.play();
  EXPECT_TRUE(source.isPlaying());
  device->advance(1.5f);
  EXPECT_FALSE(source.isPlaying());

  source.setLoop(true);
  source.play();
  source.playOneShot(hum);
  // Three seconds outlast the one-shot, so it is the looping sound that still plays.
  device->advance(3.0f);
  EXPECT_TRUE(source.isPlaying());
  source.stop();
  EXPECT_FALSE(source.isPlaying());

  source.play();
  source.setEnabled(false);
  EXPECT_FALSE(source.isPlaying()) << "disabling stops the sound";
  source.setEnabled(true);
  EXPECT_TRUE(source.isPlaying()) << "play on awake plays again when enabled";

  // With play on awake off, the copy starts silent though the original is playing, but it keeps
  // the clip.
  source.setPlayOnAwake(false);
  Object& copy = scene.instantiate(speaker);
  EXPECT_FALSE(copy.getComponent<AudioSource>()->isPlaying());
  EXPECT_EQ(copy.getComponent<AudioSource>()->clip(), hum);

  {
    LogCapture capture;
    speaker.addComponent<AudioSource>();
    EXPECT_TRUE(capture.saw("more than one AudioSource"));
  }

  scene.destroyImmediate(speaker);
  // Channel 0 can be handed out only if the looping source gave it back on destruction.
  EXPECT_EQ(device->play(*hum, 1.0f, false).channel, 0) << "the destroyed source freed its voice";
}

TEST_F(AudioFolder, TemplatesReadAudioSourcesAndNameAMissingClip) {
  write("Audio/shot.wav", wav(8000, 1, 8, 0.1));
  write("gun.object.json",
        R"({"name": "Gun", "components": [{"type": "AudioSource", "clip": "Audio/shot",
            "volume": 0.5, "loop": true, "playOnAwake": false}]})");
  write("bad.object.json",
        R"({"name": "Bad", "components": [{"type": "AudioSource", "clip": "Audio/none"}]})");
  LogCapture capture;
  Resources resources(root.string());
  registerTemplates(resources);
  registerAudio(resources);

  auto gun = resources.load<Template>("gun");
  ASSERT_TRUE(gun);
  // The component is read from the template's own root; nothing is instantiated.
  const auto* source = gun->root().getComponent<AudioSource>();
  ASSERT_TRUE(source);
  EXPECT_EQ(source->clip(), resources.load<AudioClip>("Audio/shot"));
  EXPECT_FLOAT_EQ(source->volume(), 0.5f);
  EXPECT_TRUE(source->loop());
  EXPECT_FALSE(source->playOnAwake());

  resources.load<Template>("bad");
  EXPECT_TRUE(capture.saw("Audio/none"));
}

TEST(MixerAudio, ASoundPlaysUntilStoppedAndMutingDoesNotStopIt) {
  std::string error;
  // Read before a device is open, so prepareAudioClips has to give it its samples later.
  auto early = readAudioClip(wav(22050, 1, 16, 2.0), error);
  ASSERT_TRUE(early) << error;
  // SDL reads the variable when audio is opened. It is unset straight after, so other tests see
  // the usual environment.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto device = openAudioDevice();
  unsetenv("SDL_AUDIODRIVER");
  if (device->name() != "SDL_mixer") GTEST_SKIP() << "SDL_mixer cannot open the dummy driver";
  setAudioDevice(device.get());

  auto clip = readAudioClip(wav(22050, 1, 16, 2.0), error);
  ASSERT_TRUE(clip) << error;
  EXPECT_NE(clip->samples, nullptr) << "an open device decodes at load";
  EXPECT_NEAR(clip->length, 2.0f, 0.01f);

  const Voice voice = device->play(*clip, 0.7f, true);
  ASSERT_TRUE(voice);
  EXPECT_TRUE(device->isPlaying(voice));
  device->setMuted(true);
  EXPECT_TRUE(device->muted());
  EXPECT_TRUE(device->isPlaying(voice));
  device->stop(voice);
  EXPECT_FALSE(device->isPlaying(voice));

  prepareAudioClips(*device);
  EXPECT_NE(early->samples, nullptr) << "a clip read before the device opened is readied for it";
  const Voice late = device->play(*early, 1.0f, false);
  EXPECT_TRUE(device->isPlaying(late)) << "a clip read before the device opened plays too";
  // This test has no fixture to clear the pointer, so it must do so before its device goes out of
  // scope.
  setAudioDevice(nullptr);
}

TEST(MixerAudio, NoAudioDeviceMeansTheSilentDeviceAndALoggedError) {
  LogCapture capture;
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  auto device = openAudioDevice();
  unsetenv("SDL_AUDIODRIVER");
  EXPECT_EQ(device->name(), "silent");
  EXPECT_FALSE(capture.errors.empty());

  // A description that cannot be played ends like a missing driver: the silent device and a logged
  // reason.
  AudioDesc silly;
  silly.frequency = 0;
  auto badDesc = openAudioDevice(silly);
  EXPECT_EQ(badDesc->name(), "silent");
  EXPECT_TRUE(capture.saw("frequency 0"));
}

}  // namespace
}  // namespace engine
