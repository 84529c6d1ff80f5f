// Sound: the synthesized clips (audible, never clipping, the same every run, loops without
// a seam), WAV files from content folders (good and damaged), the mix policy, and the
// device itself driven through the game with OpenAL's null output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/audio/AudioMix.h"
#include "platform/audio/AudioSynth.h"
#include "platform/audio/AudioWav.h"
#include "support/GameRun.h"

using namespace patrol;
using namespace patrol::test;
namespace fs = std::filesystem;

// Tests sound from the bottom up: synthesized clips and WAV parsing on sample buffers, the mix
// rules on plain numbers, then whole runs of the game whose dumps list the playing voices. The
// lower layers are called in this process, while the device tests go through runWithSound and read
// voices, gains and log lines. The wav() builder serves both the parser cases and the content
// folder of those runs.
TEST(AudioSynth, EveryClipIsAudibleNeverClipsAndIsTheSameEveryRun) {
  ASSERT_EQ(synth::clips().size(), 16u);
  for (const auto& c : synth::clips()) {
    const std::vector<float> s = synth::synthesize(c.name);
    // Stops the test for a clip that is too short, because the code below divides by the size and
    // reads the first and last samples.
    ASSERT_GT(s.size(), 1000u) << c.name;
    double peak = 0, energy = 0;
    for (float x : s) {
      ASSERT_TRUE(std::isfinite(x)) << c.name;
      peak = std::max(peak, static_cast<double>(std::abs(x)));
      energy += static_cast<double>(x) * x;
    }
    // Root of the mean square, a measure of loudness over the whole clip: a single spike could
    // pass the peak check but would hardly move this value.
    const double rms = std::sqrt(energy / static_cast<double>(s.size()));
    EXPECT_LE(peak, 0.9) << c.name << " leaves headroom below full scale";
    EXPECT_GE(peak, 0.3) << c.name;
    EXPECT_GE(rms, 0.03) << c.name << " is audible";
    if (c.loop) {
      // The jump from the last sample back to the first is no larger than an ordinary step.
      double maxStep = 0;
      for (size_t i = 1; i < s.size(); ++i) maxStep = std::max(maxStep, static_cast<double>(std::abs(s[i] - s[i - 1])));
      // With a largest step of 0.1 inside the clip, the seam may jump by about 0.101; the tiny
      // constant only absorbs rounding.
      EXPECT_LE(std::abs(s.front() - s.back()), maxStep * 1.01 + 1e-6) << c.name << " clicks at its loop seam";
    }
    // Compared exactly, with no tolerance, so the synthesis may not depend on state left by an
    // earlier call.
    EXPECT_EQ(s, synth::synthesize(c.name)) << c.name << " differs between runs";
  }
  EXPECT_TRUE(synth::synthesize("no_such_clip").empty());
  EXPECT_TRUE(synth::isSynthesized("engine"));
  EXPECT_FALSE(synth::isSynthesized("audio/x.wav"));
}

TEST(AudioSynth, MusicBedsDifferPerScreen) {
  const char* beds[] = {"music_menu", "music_garage", "music_level", "music_play"};
  std::vector<std::vector<float>> s;
  for (const char* b : beds) s.push_back(synth::synthesize(b));
  for (size_t i = 0; i < s.size(); ++i) {
    EXPECT_GE(s[i].size(), 4u * synth::kSampleRate) << beds[i] << " lasts a few seconds";
    EXPECT_LE(s[i].size(), 12u * synth::kSampleRate) << beds[i];
    // Starting j at i + 1 compares each pair once, six comparisons for the four beds.
    for (size_t j = i + 1; j < s.size(); ++j) EXPECT_NE(s[i], s[j]) << beds[i] << " vs " << beds[j];
  }
}

namespace {

// A RIFF/WAVE file: format chunk (format, channels, rate, bits) then the data bytes.
std::vector<unsigned char> wav(int format, int channels, int rate, int bits, const std::vector<unsigned char>& data,
                               int dataSizeField = -1) {
  std::vector<unsigned char> b;
  // Writes the low byte first, as WAV files need it: the rate 22050 is 0x5622 and goes out as 22
  // 56 00 00.
  auto put = [&](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(t[i]));
  };
  tag("RIFF");
  // The 36 bytes are the WAVE tag (4), the format chunk with its header (8 + 16) and the header of
  // the data chunk (8). This size follows the real data even when dataSizeField claims something
  // else.
  put(36 + static_cast<std::uint32_t>(data.size()), 4);
  tag("WAVE");
  tag("fmt ");
  put(16, 4);
  put(format, 2);
  put(channels, 2);
  put(rate, 4);
  // Bytes per second, then bytes per frame over all channels: 24-bit stereo at 48000 gives 288000
  // and 6.
  put(rate * channels * bits / 8, 4);
  put(channels * bits / 8, 2);
  put(bits, 2);
  tag("data");
  // A dataSizeField of zero or more is written in place of the true size, which lets a case claim
  // 1000000 bytes and supply four.
  put(dataSizeField >= 0 ? static_cast<std::uint32_t>(dataSizeField) : static_cast<std::uint32_t>(data.size()), 4);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

}  // namespace

TEST(AudioWav, ReadsCommonEncodingsAndRefusesDamagedFiles) {
  const float half = 0.5f;
  unsigned char f32[4];
  std::memcpy(f32, &half, 4);
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    const char* error;  // "" when it loads
    int channels;
    std::vector<std::int16_t> samples;
  };
  // Every encoding is expected as signed 16-bit. The 8-bit values are centred on 128, so 255
  // becomes 127 * 256 = 32512 and 0 becomes -32768; 24-bit 0x400000 keeps its upper 16 bits,
  // 0x4000 = 16384; the float 0.5 is scaled by 32768 to 16384.
  const Case cases[] = {
      {"16-bit mono", wav(1, 1, 22050, 16, {0x00, 0x40, 0x00, 0xC0}), "", 1, {16384, -16384}},
      {"8-bit unsigned", wav(1, 1, 8000, 8, {128, 255, 0}), "", 1, {0, 127 << 8, -32768}},
      {"24-bit stereo", wav(1, 2, 48000, 24, {0, 0, 0x40, 0, 0, 0xC0}), "", 2, {16384, -16384}},
      {"float", wav(3, 1, 44100, 32, {f32[0], f32[1], f32[2], f32[3]}), "", 1, {16384}},
      {"data size past the end keeps what is there", wav(1, 1, 44100, 16, {1, 0, 2, 0}, 1000000), "", 1, {1, 2}},
      {"not RIFF", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "not a RIFF/WAVE file", 0, {}},
      {"empty", {}, "not a RIFF/WAVE file", 0, {}},
      {"compressed", wav(2, 1, 44100, 4, {1, 2, 3}), "unsupported encoding 2", 0, {}},
      {"five channels", wav(1, 5, 44100, 16, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), "unsupported channel count 5", 0, {}},
      {"zero rate", wav(1, 1, 0, 16, {1, 2}), "unsupported sample rate 0", 0, {}},
      {"12-bit", wav(1, 1, 44100, 12, {1, 2}), "unsupported sample size 12", 0, {}},
      {"no samples", wav(1, 1, 44100, 16, {}), "no samples", 0, {}},
  };
  for (const Case& c : cases) {
    PcmClip clip;
    const std::string err = parseWav(c.bytes, clip);
    // A refused file is judged by its message alone; what the clip holds afterwards is not
    // checked.
    if (*c.error) {
      EXPECT_NE(err.find(c.error), std::string::npos) << c.what << ": " << err;
      continue;
    }
    EXPECT_EQ(err, "") << c.what;
    EXPECT_EQ(clip.channels, c.channels) << c.what;
    EXPECT_EQ(clip.samples, c.samples) << c.what;
  }
  // Cut short at every length: never a crash, always a verdict.
  const auto good = wav(1, 2, 44100, 16, std::vector<unsigned char>(64, 7));
  // The 44 header bytes and 64 data bytes give cuts from 0 to 107 bytes, so the end falls once
  // inside each field. Cuts within the data may still load, which is why the verdict itself is
  // ignored.
  for (size_t n = 0; n < good.size(); ++n) {
    PcmClip clip;
    (void)parseWav(std::vector<unsigned char>(good.begin(), good.begin() + static_cast<long>(n)), clip);
  }
}

TEST(AudioMix, ListenerMutesWhenUnfocusedOrSuspendedAndVoicesKeepHeadroom) {
  EXPECT_FLOAT_EQ(mix::listenerGain(1.f, true, false), mix::kMaster);
  EXPECT_FLOAT_EQ(mix::listenerGain(0.5f, true, false), 0.5f * mix::kMaster);
  EXPECT_FLOAT_EQ(mix::listenerGain(1.f, false, false), 0.f) << "window unfocused";
  EXPECT_FLOAT_EQ(mix::listenerGain(1.f, true, true), 0.f) << "a full-screen ad covers the game";
  // A volume that is not a number counts as silence, while one above 1 is held at 1, so 7 gives
  // just the master gain. A pitch that is not a number falls back to normal speed instead.
  EXPECT_FLOAT_EQ(mix::listenerGain(NAN, true, false), 0.f);
  EXPECT_FLOAT_EQ(mix::listenerGain(7.f, true, false), mix::kMaster);
  EXPECT_FLOAT_EQ(mix::sanitizePitch(NAN), 1.f);
  EXPECT_FLOAT_EQ(mix::sanitizePitch(-3.f), mix::kMinPitch);
  EXPECT_FLOAT_EQ(mix::sanitizePitch(100.f), mix::kMaxPitch);

  std::vector<float> gains;
  // The three values of a voice are its volume, whether it is music and whether it may be heard.
  // Two audible voices here stay below the headroom limit, so the first keeps its full gain.
  mix::voiceGains({{1.f, false, true}, {1.f, true, true}, {1.f, false, false}}, gains);
  EXPECT_FLOAT_EQ(gains[0], 1.f);
  EXPECT_FLOAT_EQ(gains[1], mix::kMusicBus);
  EXPECT_FLOAT_EQ(gains[2], 0.f) << "a voice off an active object is silent";
  // Nineteen voices at full volume would add up to 19, so each is scaled to kHeadroom / 19. The
  // NaN voice must count as 0 before the sum is taken, or it would spoil every gain. The vector
  // from the call above is passed in again, so its old entries must be replaced.
  std::vector<mix::VoiceIn> crowd(20, {1.f, false, true});
  crowd[3].volume = NAN;
  mix::voiceGains(crowd, gains);
  float sum = 0;
  for (float g : gains) sum += g;
  EXPECT_NEAR(sum, mix::kHeadroom, 1e-4f);
  EXPECT_FLOAT_EQ(gains[3], 0.f);
  EXPECT_FLOAT_EQ(gains[0], gains[19]) << "all duck alike";
}

namespace {

// Works on a fresh copy of the test content because it adds files of its own, which must not end
// up in the source tree.
std::string audioContent() {
  const fs::path dir = freshDir("audio-content");
  fs::copy(fs::path(PATROL_SOURCE_DIR) / "tests/content/audio", dir, fs::copy_options::recursive);
  fs::create_directories(dir / "audio");
  // 4410 bytes are 2205 samples of 16 bits, a tenth of a second at 22050.
  const auto bytes = wav(1, 1, 22050, 16, std::vector<unsigned char>(4410, 0x20));
  std::ofstream(dir / "audio" / "hum.wav", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
  // RIFF and WAVE stand at the right offsets, so the file passes the first tag check and has to be
  // refused further on.
  std::ofstream(dir / "audio" / "broken.wav") << "RIFF....WAVEnot really";
  return dir.string();
}

GameRun runWithSound(const std::string& script, const std::string& drivers = "null") {
  // OpenAL Soft picks its backend from this variable, so it has to be set before the game starts.
  // It is removed after the run to keep later tests from inheriting it.
  setenv("ALSOFT_DRIVERS", drivers.c_str(), 1);
  GameOptions o;
  // Offscreen and not headless, since a headless run opens no sound device at all.
  o.args = {"--offscreen"};
  o.contentDir = audioContent();
  o.scene = "Sounds";
  GameRun run = runGame(script, o);
  unsetenv("ALSOFT_DRIVERS");
  return run;
}

// Finds the first voice of the named object, or null if it has none. The pointer leads into the
// dump and is good only as long as that dump lives.
const nlohmann::json* voice(const nlohmann::json& dump, const std::string& object) {
  for (auto& v : dump["audio"]["voices"])
    if (v["object"] == object) return &v;
  return nullptr;
}

}  // namespace

// The four dumps are the untouched scene, the engine with new pitch and volume, the window without
// focus, and the focus back again.
TEST(AudioDevice, PlaysLoopsFollowsLivePitchSilencesInactiveObjectsAndMutesUnfocused) {
  GameRun run = runWithSound(
      "frames 5\ndump\nsetfield Engine AudioSource.pitch 1.7\nsetfield Engine AudioSource.volume 0.25\nframes 2\ndump\n"
      "focus 0\nframes 1\ndump\nfocus 1\nframes 1\ndump\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 4u);
  const auto& first = run.dumps[0];
  ASSERT_TRUE(first.contains("audio")) << run.out;
  EXPECT_EQ(first["audio"]["muted"], false);
  const auto* engine = voice(first, "Engine");
  ASSERT_NE(engine, nullptr) << first["audio"].dump();
  EXPECT_EQ((*engine)["clip"], "engine");
  EXPECT_EQ((*engine)["loop"], true);
  ASSERT_NE(voice(first, "Music"), nullptr);
  EXPECT_FLOAT_EQ((*voice(first, "Music"))["gain"].get<float>(), mix::kMusicBus);
  EXPECT_NE(voice(first, "Hum"), nullptr) << "a WAV file of the content folder";
  EXPECT_EQ(voice(first, "Parked/Radio"), nullptr) << "a source on an inactive object stays silent";
  EXPECT_EQ(voice(first, "Broken"), nullptr);
  EXPECT_EQ(voice(first, "Missing"), nullptr);

  const auto* changed = voice(run.dumps[1], "Engine");
  ASSERT_NE(changed, nullptr);
  EXPECT_FLOAT_EQ((*changed)["pitch"].get<float>(), 1.7f) << "pitch follows the source every frame";
  EXPECT_FLOAT_EQ((*changed)["gain"].get<float>(), 0.25f);

  EXPECT_EQ(run.dumps[2]["audio"]["muted"], true) << "the window lost the focus";
  EXPECT_FLOAT_EQ(run.dumps[2]["audio"]["listenerGain"].get<float>(), 0.f);
  EXPECT_NE(voice(run.dumps[2], "Engine"), nullptr) << "muted, not stopped";
  EXPECT_EQ(run.dumps[3]["audio"]["muted"], false);

  // Each comparison adds 0 or 1, so these count log lines over all the dumps; an exact 1 also
  // catches a message repeated every frame.
  int broken = 0, missing = 0;
  for (auto& l : run.logLines()) {
    broken += l.find("sound: cannot load clip 'audio/broken.wav'") != std::string::npos;
    missing += l.find("sound: cannot load clip 'audio/missing.wav': no such file") != std::string::npos;
  }
  EXPECT_EQ(broken, 1);
  EXPECT_EQ(missing, 1) << "one line, however often it is played";
}

// Names a backend that does not exist, so opening a device fails. The game must carry on with exit
// code 0 and leave the audio part out of its dump.
TEST(AudioDevice, NoDeviceMeansOneLineAndASilentGame) {
  GameRun run = runWithSound("frames 5\ndump\n", "no-such-backend");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(run.logged("sound: no audio device could be opened; the game runs silent"));
  EXPECT_FALSE(run.last().contains("audio"));
  EXPECT_GT(run.last()["components"]["AudioSource"][0]["playCount"].get<int>(), 0) << "plays are still counted";
}

// This is the same scene that asks for the broken and the missing file. The absence of any
// "sound:" line therefore shows that a headless run does not even try to load clips.
TEST(AudioDevice, HeadlessRunsOpenNoDevice) {
  GameOptions o;
  o.contentDir = audioContent();
  o.scene = "Sounds";
  GameRun run = runGame("frames 5\ndump\n", o);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_FALSE(run.last().contains("audio"));
  EXPECT_FALSE(run.logged("sound:"));
}
