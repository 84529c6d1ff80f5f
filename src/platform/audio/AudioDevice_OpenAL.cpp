// The sound backend on OpenAL Soft.
// Contents: clip bank (synthesized clips made on a worker at start-up, WAV files on first
// use); the device and its voices (one OpenAL source per AudioSource that has played);
// the per-frame sync; the host plugin and dump member; the benchmark helpers.
//
// Threads: everything runs on the main thread except the synthesis worker, which only
// fills sample vectors under the bank's mutex; OpenAL is called from the main thread only.
// Without threads (the browser) there is no worker: the main thread makes one clip a frame,
// after the frame's sounds have been asked for, and any clip asked for sooner at once.
#include <AL/al.h>
#include <AL/alc.h>
#include "platform/compat/OpenAlExt.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioMix.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSynth.h"
#include "platform/audio/AudioWav.h"
#include "platform/backend/Backend.h"
#include "platform/engine/Engine.h"
#include "platform/host/Host.h"
#include "platform/content/ContentPath.h"

namespace patrol {

namespace {

using json = nlohmann::json;

constexpr size_t kMaxVoices = 64;

// count is the total over all channels, so one second of stereo at 44100 Hz is 88200 samples and
// 176400 bytes. The first alGetError() discards an older error that would otherwise be taken for a
// failure here. Returns 0 when no buffer could be made or filled.
ALuint uploadPcm(const std::int16_t* samples, size_t count, int channels, int rate) {
  alGetError();
  ALuint b = 0;
  alGenBuffers(1, &b);
  if (alGetError() != AL_NO_ERROR) return 0;
  alBufferData(b, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, samples,
               static_cast<ALsizei>(count * sizeof(std::int16_t)), rate);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &b);
    return 0;
  }
  return b;
}

ALuint uploadFloat(const std::vector<float>& s, int rate) {
  std::vector<std::int16_t> pcm(s.size());
  // Clamping comes before scaling so that loud samples do not overflow 16 bits: 1.2 becomes 1.0
  // and then 32767, and -1.0 becomes -32767.
  for (size_t i = 0; i < s.size(); ++i) pcm[i] = static_cast<std::int16_t>(std::lround(std::clamp(s[i], -1.f, 1.f) * 32767.f));
  return uploadPcm(pcm.data(), pcm.size(), 1, rate);
}

// ---------------------------------------------------------------- clip bank

class ClipBank {
 public:
  ClipBank(std::string contentDir, Log& log) : contentDir_(std::move(contentDir)), log_(log) {
    const auto& list = synth::clips();
    samples_.resize(list.size());
    ready_.assign(list.size(), false);
    claimed_.assign(list.size(), false);
    if (backend::hasThreads()) worker_ = std::thread([this] { synthesizeAll(); });
  }
  ~ClipBank() {
    cancel_ = true;
    if (worker_.joinable()) worker_.join();
    for (auto& [name, b] : buffers_)
      if (b) alDeleteBuffers(1, &b);
  }

  // The buffer of a clip, made on first use; 0 when the clip cannot be had (logged once).
  // A synthesized clip the worker has not reached yet is made here at once; one the worker
  // is making is waited for.
  ALuint buffer(const std::string& name) {
    // A stored 0 counts as an answer too, so a failed clip is neither retried nor logged again.
    if (auto it = buffers_.find(name); it != buffers_.end()) return it->second;
    ALuint b = 0;
    const int index = synthIndex(name);
    if (index >= 0) {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!claimed_[index]) {
        // Whoever sets the claim makes the clip, so the two threads never synthesize the same one.
        // The lock is released during synthesis to let the worker go on publishing other clips.
        claimed_[index] = true;
        lock.unlock();
        std::vector<float> s = synth::synthesize(name);
        lock.lock();
        samples_[index] = std::move(s);
        ready_[index] = true;
      }
      // Passes straight through when the samples were made above or earlier; otherwise it sleeps
      // until the worker sets ready_. The predicate also covers spurious wake-ups.
      cv_.wait(lock, [&] { return ready_[index]; });
      b = uploadFloat(samples_[index], synth::kSampleRate);
      // OpenAL has its own copy by now, and buffers_ answers later requests, so the floats can be
      // freed.
      samples_[index] = {};
    } else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".wav") == 0) {
      // The suffix test is case-sensitive and needs a name before it: ".wav" alone has 4
      // characters and is reported as unknown.
      b = loadFile(name);
    } else {
      log_.warning("sound: unknown clip '" + name + "'");
    }
    buffers_[name] = b;
    return b;
  }

  // Main thread, once a frame: finished syntheses become buffers before anyone asks (with no
  // worker, the next clip not yet made is made here).
  void uploadReady() {
    if (allUploaded_) return;
    const auto& list = synth::clips();
    if (!worker_.joinable())
      for (size_t i = 0; i < list.size(); ++i)
        if (!buffers_.count(list[i].name)) {
          buffer(list[i].name);
          break;
        }
    bool all = true;
    for (size_t i = 0; i < list.size(); ++i) {
      if (buffers_.count(list[i].name)) continue;
      bool ready;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        ready = ready_[i];
      }
      if (ready)
        buffer(list[i].name);
      else
        all = false;
    }
    allUploaded_ = all;
  }

 private:
  static int synthIndex(const std::string& name) {
    const auto& list = synth::clips();
    for (size_t i = 0; i < list.size(); ++i)
      if (name == list[i].name) return static_cast<int>(i);
    return -1;
  }

  // Walks the clips in list order and skips those the main thread has claimed. Synthesis runs
  // unlocked; only claiming and publishing take the mutex.
  void synthesizeAll() {
    const auto t0 = std::chrono::steady_clock::now();
    const auto& list = synth::clips();
    for (size_t i = 0; i < list.size() && !cancel_; ++i) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (claimed_[i]) continue;  // the main thread wanted it first
        claimed_[i] = true;
      }
      std::vector<float> s = synth::synthesize(list[i].name);
      std::lock_guard<std::mutex> lock(mutex_);
      samples_[i] = std::move(s);
      // Set after the samples are stored and under the same lock, so a waiter that sees ready_
      // also sees the complete clip.
      ready_[i] = true;
      cv_.notify_all();
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (!cancel_)
      log_.debug("sound: " + std::to_string(list.size()) + " clips synthesized in " + std::to_string(static_cast<int>(ms)) +
                 " ms");
  }

  // Resolves the name against the content folder, decodes the WAV and uploads it. Each step that
  // fails logs its reason and returns 0, which buffer() then remembers.
  ALuint loadFile(const std::string& name) {
    const ResolvedContentPath where = resolveContentPath(contentDir_, name);
    if (where.result != ContentPathResult::Ok) {
      log_.warning("sound: cannot load clip '" + name + "': " + where.reason);
      return 0;
    }
    PcmClip pcm;
    if (std::string why = loadWav(where.path, pcm); !why.empty()) {
      log_.warning("sound: cannot load clip '" + name + "': " + why);
      return 0;
    }
    const ALuint b = uploadPcm(pcm.samples.data(), pcm.samples.size(), pcm.channels, pcm.sampleRate);
    if (!b) log_.warning("sound: cannot load clip '" + name + "': the device refused its samples");
    return b;
  }

  std::string contentDir_;
  Log& log_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::vector<float>> samples_;
  std::vector<bool> ready_;
  std::vector<bool> claimed_;  // being made, by the worker or the main thread
  std::atomic<bool> cancel_{false};
  std::thread worker_;
  // Used on the main thread only, so mutex_ does not cover it.
  std::map<std::string, ALuint> buffers_;
  bool allUploaded_ = false;
};

// ---------------------------------------------------------------- device and voices

class OpenAlAudio final : public AudioBackend, public EngineSystem {
 public:
  // Opens the default device; on failure `why` says what failed and nothing is left open.
  bool open(Engine& engine, std::string& why) {
    engine_ = &engine;
    device_ = alcOpenDevice(nullptr);
    if (!device_) {
      why = "no audio device could be opened";
      return false;
    }
    std::vector<ALCint> attrs;
    // The limiter is asked for only where the device offers the extension. The 0 pushed afterwards
    // ends the attribute list and is needed even when nothing else is in it.
    if (alcIsExtensionPresent(device_, "ALC_SOFT_output_limiter")) attrs.insert(attrs.end(), {ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE});
    attrs.push_back(0);
    context_ = alcCreateContext(device_, attrs.data());
    if (!context_ || !alcMakeContextCurrent(context_)) {
      why = "the audio device refused a context";
      // Closes the device already opened; close() tests each handle, so it copes with a
      // half-finished open and with being called again by the destructor.
      close();
      return false;
    }
    const ALCchar* name = alcGetString(device_, ALC_DEVICE_SPECIFIER);
    deviceName_ = name ? name : "OpenAL";
    // Silent until the first sync() sets the real gain from volume, focus and suspension.
    alListenerf(AL_GAIN, 0.f);
    // Made after the context is current, since its uploads need one.
    bank_ = std::make_unique<ClipBank>(engine.contentDir, engine.log());
    return true;
  }
  ~OpenAlAudio() override { close(); }

  // Restarts the source from the beginning if it is already playing. An empty clip, a clip without
  // a buffer or a lack of voices makes the call do nothing.
  void play(AudioSource& s) override {
    if (s.clip.empty()) return;
    const ALuint buf = bank_->buffer(s.clip.name);
    if (!buf) return;
    Voice* v = voiceFor(s);
    if (!v) return;
    // OpenAL refuses a new buffer on a playing source, so the stop has to come first.
    alSourceStop(v->source);
    alSourcei(v->source, AL_BUFFER, static_cast<ALint>(buf));
    v->clip = s.clip.name;
    v->loop = s.loop;
    alSourcei(v->source, AL_LOOPING, s.loop ? AL_TRUE : AL_FALSE);
    // A first gain, so the sound does not start at a stale level; sync() replaces it with the one
    // voiceGains() works out over all voices.
    v->gain = mix::sanitizeVolume(s.volume) * (s.isMusic ? mix::kMusicBus : mix::kEffectsBus);
    v->pitch = mix::sanitizePitch(s.pitch);
    alSourcef(v->source, AL_GAIN, v->gain);
    alSourcef(v->source, AL_PITCH, v->pitch);
    alSourcePlay(v->source);
  }

  // The voice and its OpenAL source are kept for the next play().
  void stop(AudioSource& s) override {
    if (Voice* v = existing(s)) alSourceStop(v->source);
  }

  bool isPlaying(const AudioSource& s) const override {
    const Voice* v = existing(s);
    return v && state(*v) == AL_PLAYING;
  }

  void released(AudioSource& s) override {
    // Must run before the handle is cleared, because existing() finds the voice through it.
    if (Voice* v = existing(s)) drop(*v);
    s.backendHandle = -1;
  }

  // Once a frame, also while a full-screen ad suspends the game (the only hook that runs
  // then): listener gain and mute, and every voice's live volume, pitch and loop.
  void render() override { sync(); }

  // Lists only voices that are playing and still have an owner. Gain, pitch and loop are the
  // values last sent to OpenAL, not the fields of the AudioSource.
  json dump() const {
    json voices = json::array();
    for (const Voice& v : voices_) {
      AudioSource* s = v.owner.get();
      if (!s || state(v) != AL_PLAYING) continue;
      voices.push_back({{"object", s->gameObject() ? s->gameObject()->path() : ""},
                        {"clip", v.clip},
                        {"gain", v.gain},
                        {"pitch", v.pitch},
                        {"loop", v.loop}});
    }
    return {{"device", deviceName_}, {"listenerGain", listenerGain_}, {"muted", listenerGain_ == 0.f}, {"voices", voices}};
  }

  // Offline mixing for the benchmark (a loopback device renders into memory).
  bool openLoopback(int rate) {
    // These entry points belong to an extension and are looked up by name; a null result means no
    // loopback. This path sets neither engine_ nor bank_, so play() and render() must not be
    // called on such an object.
    auto openFn = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    render_ = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!openFn || !render_) return false;
    device_ = openFn(nullptr);
    if (!device_) return false;
    const ALCint attrs[] = {ALC_FREQUENCY,
                            rate,
                            ALC_FORMAT_CHANNELS_SOFT,
                            ALC_STEREO_SOFT,
                            ALC_FORMAT_TYPE_SOFT,
                            ALC_FLOAT_SOFT,
                            ALC_OUTPUT_LIMITER_SOFT,
                            ALC_TRUE,
                            0};
    context_ = alcCreateContext(device_, attrs);
    if (!context_ || !alcMakeContextCurrent(context_)) {
      close();
      return false;
    }
    return true;
  }
  void renderLoopback(std::vector<float>& out, int samples) {
    // Two floats per sample frame, left and right: 735 frames need 1470 floats.
    out.resize(static_cast<size_t>(samples) * 2);
    render_(device_, out.data(), samples);
  }

 private:
  // A slot in voices_; source 0 marks it free. The clip, gain, pitch and loop fields mirror what
  // OpenAL was last told, which lets sync() send only the changes.
  struct Voice {
    Ref<AudioSource> owner;
    ALuint source = 0;
    std::string clip;
    float gain = 0.f, pitch = 1.f;
    bool loop = false;
  };

  static ALint state(const Voice& v) {
    ALint st = AL_STOPPED;
    if (v.source) alGetSourcei(v.source, AL_SOURCE_STATE, &st);
    return st;
  }

  // The handle is an index into voices_ and may be stale, so it counts only if the slot's owner is
  // this very source. Otherwise the source is treated as having no voice.
  Voice* existing(const AudioSource& s) {
    const int h = s.backendHandle;
    if (h < 0 || static_cast<size_t>(h) >= voices_.size() || voices_[h].owner.get() != &s) return nullptr;
    return &voices_[h];
  }
  const Voice* existing(const AudioSource& s) const { return const_cast<OpenAlAudio*>(this)->existing(s); }

  // The source's voice, made on its first play. With every voice taken, a stopped one is
  // reused, else the oldest one-shot is cut short; a looping voice is never stolen.
  Voice* voiceFor(AudioSource& s) {
    if (Voice* v = existing(s)) return v;
    // slot equal to voices_.size() means nothing found yet; the searches below stop as soon as it
    // changes.
    size_t slot = voices_.size();
    for (size_t i = 0; i < voices_.size(); ++i)
      if (!voices_[i].source) {
        slot = i;
        break;
      }
    // Stealing starts only with all 64 slots in use. A voice that is not playing goes first, then
    // the lowest slot that does not loop. With 64 playing loops the result is null and the new
    // sound is not heard.
    if (slot == voices_.size() && voices_.size() >= kMaxVoices) {
      for (size_t i = 0; i < voices_.size() && slot == voices_.size(); ++i)
        if (state(voices_[i]) != AL_PLAYING) slot = i;
      for (size_t i = 0; i < voices_.size() && slot == voices_.size(); ++i)
        if (!voices_[i].loop) slot = i;
      if (slot == voices_.size()) return nullptr;
      // Done before drop(), which clears the owner and with it the only way to reach the old
      // source.
      if (AudioSource* old = voices_[slot].owner.get()) old->backendHandle = -1;
      drop(voices_[slot]);
    }
    // Growing the vector can move its elements, so a Voice pointer must not be kept across a call
    // to voiceFor().
    if (slot == voices_.size()) voices_.emplace_back();
    Voice& v = voices_[slot];
    alGetError();
    alGenSources(1, &v.source);
    if (alGetError() != AL_NO_ERROR) {
      // Leaves the slot marked free, so a later play can try it again.
      v.source = 0;
      return nullptr;
    }
    alSourcei(v.source, AL_SOURCE_RELATIVE, AL_TRUE);  // 2D: at the listener
    alSource3f(v.source, AL_POSITION, 0.f, 0.f, 0.f);
    v.owner.reset(&s);
    s.backendHandle = static_cast<int>(slot);
    return &v;
  }

  // Empties the slot without erasing it from the vector, since the other sources' handles are
  // indices that would shift.
  void drop(Voice& v) {
    if (v.source) {
      alSourceStop(v.source);
      alDeleteSources(1, &v.source);
    }
    v = Voice{};
  }

  // Order matters: live state is read and corrected first, then all gains are worked out together,
  // since voiceGains() takes the whole set of voices.
  void sync() {
    bank_->uploadReady();
    const float lg = mix::listenerGain(engine_->listenerVolume, engine_->focused, engine_->suspended());
    if (lg != listenerGain_) {
      listenerGain_ = lg;
      alListenerf(AL_GAIN, lg);
    }
    // mixIn_ must stay in step with voices_, so every path through the loop adds exactly one
    // entry, a silent one for an empty slot.
    mixIn_.clear();
    for (Voice& v : voices_) {
      if (!v.source) {
        mixIn_.push_back({0.f, false, false});
        continue;
      }
      AudioSource* s = v.owner.get();
      if (!s) {  // its source was destroyed without telling us
        drop(v);
        mixIn_.push_back({0.f, false, false});
        continue;
      }
      // Silent off an active object, and a clip changed under a playing source stops it.
      const bool playing = state(v) == AL_PLAYING;
      if (playing && (!s->isActiveAndEnabled() || s->clip.name != v.clip)) alSourceStop(v.source);
      if (s->loop != v.loop) {
        v.loop = s->loop;
        alSourcei(v.source, AL_LOOPING, v.loop ? AL_TRUE : AL_FALSE);
      }
      const float pitch = mix::sanitizePitch(s->pitch);
      if (pitch != v.pitch) {
        v.pitch = pitch;
        alSourcef(v.source, AL_PITCH, pitch);
      }
      // The state is asked again because the voice may just have been stopped above; it must then
      // count as inaudible.
      mixIn_.push_back({s->volume, s->isMusic, state(v) == AL_PLAYING});
    }
    mix::voiceGains(mixIn_, gains_);
    for (size_t i = 0; i < voices_.size(); ++i) {
      Voice& v = voices_[i];
      // Inaudible voices keep their old gain, as play() sets a fresh one before they sound again.
      if (!v.source || !mixIn_[i].audible || gains_[i] == v.gain) continue;
      v.gain = gains_[i];
      alSourcef(v.source, AL_GAIN, v.gain);
    }
  }

  // Tears down in order of dependence: sources, then the buffers they use, then the context, then
  // the device. Owners that still exist lose their handle, so they do not point into a cleared
  // list.
  void close() {
    for (Voice& v : voices_) {
      if (AudioSource* s = v.owner.get()) s->backendHandle = -1;
      drop(v);
    }
    voices_.clear();
    bank_.reset();
    if (context_) {
      // A context must not be current while it is destroyed.
      alcMakeContextCurrent(nullptr);
      alcDestroyContext(context_);
      context_ = nullptr;
    }
    if (device_) {
      alcCloseDevice(device_);
      device_ = nullptr;
    }
  }

  Engine* engine_ = nullptr;
  ALCdevice* device_ = nullptr;
  ALCcontext* context_ = nullptr;
  LPALCRENDERSAMPLESSOFT render_ = nullptr;
  std::string deviceName_;
  std::unique_ptr<ClipBank> bank_;
  std::vector<Voice> voices_;
  std::vector<mix::VoiceIn> mixIn_;
  std::vector<float> gains_;
  // Negative, so the first sync() sees a difference and sends the gain even if it is 0.
  float listenerGain_ = -1.f;
};

// The open sound device: owned here from the audio plugin's start to its stop.
std::unique_ptr<OpenAlAudio> gAudio;

// ---------------------------------------------------------------- plugin

void startAudio(Engine& engine, const HostOptions& opt) {
  if (opt.headless) return;                                // no device at all: plays are only counted
  if (opt.offscreen) setenv("ALSOFT_DRIVERS", "null", 0);  // no sound card needed; an explicit choice wins
  auto audio = std::make_unique<OpenAlAudio>();
  std::string why;
  if (!audio->open(engine, why)) {
    engine.log().info("sound: " + why + "; the game runs silent");
    return;
  }
  // Ownership moves only after a successful open; on failure the local pointer destroys the object
  // and gAudio stays null.
  gAudio = std::move(audio);
  engine.addSystem(gAudio.get());
  AudioBackend::current = gAudio.get();
}

// The engine and AudioBackend::current hold raw pointers, so both are detached before the object
// is destroyed. Does nothing if no device was opened.
void stopAudio(Engine& engine) {
  if (!gAudio) return;
  engine.removeSystem(gAudio.get());
  AudioBackend::current = nullptr;
  gAudio.reset();
}

}  // namespace

PATROL_HOST_INIT(audio) {
  Host::get().addPlugin(Plugin{"audio", nullptr, startAudio, stopAudio});
  // Without a device the member is JSON null.
  Host::get().addDumpMember("audio", [] { return gAudio ? gAudio->dump() : json(); });
}

// ---------------------------------------------------------------- benchmarks

namespace audio {

// Runs on the calling thread and discards the samples, so no device or upload time is included.
double measureSynthesis() {
  const auto t0 = std::chrono::steady_clock::now();
  for (const auto& c : synth::clips()) (void)synth::synthesize(c.name);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double measureMixPerFrame(int voices, int frames) {
  constexpr int kRate = 44100;
  OpenAlAudio dev;
  if (!dev.openLoopback(kRate)) return -1.0;
  const char* loops[] = {"engine", "tyre", "siren", "music_play", "ambient_wind", "propeller"};
  std::vector<ALuint> buffers, sources(static_cast<size_t>(voices));
  for (const char* name : loops) buffers.push_back(uploadFloat(synth::synthesize(name), synth::kSampleRate));
  alGenSources(voices, sources.data());
  for (int i = 0; i < voices; ++i) {
    alSourcei(sources[i], AL_BUFFER, static_cast<ALint>(buffers[i % buffers.size()]));
    alSourcei(sources[i], AL_LOOPING, AL_TRUE);
    // Clips repeat every 6 voices and pitches every 8, from 0.80 to 1.15. Voice 9 plays
    // "music_play" at 0.85.
    alSourcef(sources[i], AL_PITCH, 0.8f + 0.05f * static_cast<float>(i % 8));  // resampled, like the engine tone
    alSourcef(sources[i], AL_GAIN, 0.3f);
    alSourcePlay(sources[i]);
  }
  std::vector<float> out;
  // 44100 / 60 gives 735 sample frames for one video frame.
  const int perFrame = kRate / 60;
  // Taken after synthesis, upload and source setup, so only rendering is timed.
  const auto t0 = std::chrono::steady_clock::now();
  for (int f = 0; f < frames; ++f) dev.renderLoopback(out, perFrame);
  const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
  // Sources go first because OpenAL refuses to delete a buffer that is still attached to one.
  alDeleteSources(voices, sources.data());
  alDeleteBuffers(static_cast<ALsizei>(buffers.size()), buffers.data());
  // The lower bound of 1 avoids dividing by zero when frames is 0.
  return us / std::max(1, frames);
}

}  // namespace audio

}  // namespace patrol
