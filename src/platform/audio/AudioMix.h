#pragma once
// The mix policy of the sound backend, kept apart from the device so it can be checked
// without one: what the listener hears (global volume, muted while the window is unfocused
// or a full-screen ad covers the game), how loud each voice is (its volume on its bus) and
// the headroom rule that keeps the sum of all voices from running away. The device's own
// output limiter catches what is left.
#include <algorithm>
#include <cmath>
#include <vector>

namespace patrol::mix {

constexpr float kMaster = 1.26f;    // listener gain at full volume (+2 dB: the mix sits at about -16 LUFS)
constexpr float kMusicBus = 0.65f;  // music beds sit under the effects
constexpr float kEffectsBus = 1.f;
constexpr float kHeadroom = 2.f;  // most the voice gains may add up to
constexpr float kMinPitch = 0.05f, kMaxPitch = 8.f;

// A volume from game code: NaN or negative is silence, above 1 is 1.
inline float sanitizeVolume(float v) { return std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : (v > 0.f ? 1.f : 0.f); }
// A playback-rate factor from game code: NaN is 1, and it stays in a range the device takes.
inline float sanitizePitch(float p) { return std::isnan(p) ? 1.f : std::clamp(p, kMinPitch, kMaxPitch); }

inline float listenerGain(float listenerVolume, bool focused, bool suspended) {
  if (!focused || suspended) return 0.f;
  return kMaster * sanitizeVolume(listenerVolume);
}

struct VoiceIn {
  float volume = 1.f;
  bool music = false;
  bool audible = true;  // playing, on an active object
};

// Gain of each voice: its volume on its bus; when the sum passes kHeadroom, every voice is
// scaled down alike, so many simultaneous sounds duck together instead of clipping.
inline void voiceGains(const std::vector<VoiceIn>& in, std::vector<float>& out) {
  out.resize(in.size());
  float sum = 0.f;
  for (size_t i = 0; i < in.size(); ++i) {
    out[i] = in[i].audible ? sanitizeVolume(in[i].volume) * (in[i].music ? kMusicBus : kEffectsBus) : 0.f;
    sum += out[i];
  }
  if (sum > kHeadroom)
    for (float& g : out) g *= kHeadroom / sum;
}

}  // namespace patrol::mix
