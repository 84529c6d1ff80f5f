#pragma once
// Building blocks of the sound synthesizer (AudioSynth.cpp, AudioSynth_Music.cpp): a seeded
// noise source, oscillators, filters and envelopes. Everything works on mono float samples
// at one sample rate; nothing here keeps global state.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace patrol::synth {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

using Buffer = std::vector<float>;

// xorshift32 seeded from the clip name, so each clip has its own fixed noise.
class Noise {
 public:
  explicit Noise(const std::string& name) {
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    state_ = h ^ 0x5EED1234u;
    if (state_ == 0) state_ = 1;
  }
  float next() {  // uniform in [-1, 1)
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_ >> 8) / 8388608.f - 1.f;
  }
  float unit() { return 0.5f * (next() + 1.f); }  // [0, 1)

 private:
  std::uint32_t state_;
};

inline double midiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// Band-limited saw (polyBLEP) from a phase in [0, 1) and its per-sample increment.
inline float polyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return static_cast<float>(t + t - t * t - 1.0);
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return static_cast<float>(t * t + t + t + 1.0);
  }
  return 0.f;
}
inline float sawBlep(double phase, double inc) { return static_cast<float>(2.0 * phase - 1.0) - polyBlep(phase, inc); }
inline float squareBlep(double phase, double inc) {
  double p2 = phase + 0.5;
  if (p2 >= 1.0) p2 -= 1.0;
  return (phase < 0.5 ? 1.f : -1.f) + polyBlep(phase, inc) - polyBlep(p2, inc);
}

struct Phase {
  double p = 0.0;
  double step(double hz, int sr) {  // returns the phase before the step
    const double was = p;
    p += hz / sr;
    if (p >= 1.0 || p < 0.0) p -= std::floor(p);
    return was;
  }
};

// sin(2 pi x) from a table with linear interpolation (error below 1e-6): the synthesizer
// calls it tens of millions of times at start-up.
inline float sinCycles(double x) {
  constexpr int kSize = 4096;
  static const std::vector<float> table = [] {
    std::vector<float> t(kSize + 1);
    for (int i = 0; i <= kSize; ++i) t[i] = static_cast<float>(std::sin(kTwoPi * i / kSize));
    return t;
  }();
  const double f = (x - std::floor(x)) * kSize;
  const int i = static_cast<int>(f);
  const float frac = static_cast<float>(f - i);
  return table[i] + (table[i + 1] - table[i]) * frac;
}

// One-pole low-pass; cutoff in Hz (the coefficient is recomputed only when it changes).
struct LowPass {
  float y = 0.f;
  double hz_ = -1.0;
  float a_ = 0.f;
  float run(float x, double hz, int sr) {
    if (hz != hz_) {
      hz_ = hz;
      a_ = static_cast<float>(1.0 - std::exp(-kTwoPi * hz / sr));
    }
    y += a_ * (x - y);
    return y;
  }
};

// State-variable filter (topology-preserving form): low, band and high outputs.
struct Svf {
  float ic1 = 0.f, ic2 = 0.f;
  float low = 0.f, band = 0.f, high = 0.f;
  double hz_ = -1.0, q_ = -1.0, g = 0.0, k = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
  void run(float x, double hz, double q, int sr) {
    if (hz != hz_ || q != q_) {
      hz_ = hz;
      q_ = q;
      g = std::tan(kPi * std::min(hz, 0.45 * sr) / sr);
      k = 1.0 / q;
      a1 = 1.0 / (1.0 + g * (g + k));
      a2 = g * a1;
      a3 = g * a2;
    }
    const double v3 = x - ic2;
    const double v1 = a1 * ic1 + a2 * v3;
    const double v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = static_cast<float>(2.0 * v1 - ic1);
    ic2 = static_cast<float>(2.0 * v2 - ic2);
    low = static_cast<float>(v2);
    band = static_cast<float>(v1);
    high = static_cast<float>(x - k * v1 - v2);
  }
};

// Attack-decay envelope in seconds: linear rise, exponential fall with time constant tau.
inline float attackDecay(double t, double attack, double tau) {
  if (t < 0.0) return 0.f;
  if (t < attack) return static_cast<float>(t / attack);
  return static_cast<float>(std::exp(-(t - attack) / tau));
}

// Attack, hold at 1, then linear release to 0 over `release` seconds.
inline float attackHoldRelease(double t, double attack, double hold, double release) {
  if (t < 0.0) return 0.f;
  if (t < attack) return static_cast<float>(t / attack);
  if (t < attack + hold) return 1.f;
  const double r = (t - attack - hold) / release;
  return r >= 1.0 ? 0.f : static_cast<float>(1.0 - r);
}

inline size_t samplesFor(double seconds, int sr) { return static_cast<size_t>(std::lround(seconds * sr)); }

// Scales the buffer so its largest magnitude is `peak`.
inline void normalize(Buffer& b, float peak) {
  float m = 0.f;
  for (float s : b) m = std::max(m, std::abs(s));
  if (m <= 0.f) return;
  const float g = peak / m;
  for (float& s : b) s *= g;
}

// Short fades at both ends of a one-shot clip so it starts and stops without a click.
inline void fadeEdges(Buffer& b, int sr, double inSeconds = 0.002, double outSeconds = 0.01) {
  const size_t in = std::min(b.size(), samplesFor(inSeconds, sr));
  const size_t out = std::min(b.size(), samplesFor(outSeconds, sr));
  for (size_t i = 0; i < in; ++i) b[i] *= static_cast<float>(i) / static_cast<float>(in);
  for (size_t i = 0; i < out; ++i) b[b.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(out);
}

// Makes a loop of `length` samples from a longer buffer: its tail past `length` is blended
// into its head (equal power), so the seam is continuous.
inline void foldLoop(Buffer& b, size_t length) {
  if (b.size() <= length) return;
  const size_t x = std::min(b.size() - length, length);
  for (size_t i = 0; i < x; ++i) {
    const double w = static_cast<double>(i) / static_cast<double>(x);
    b[i] = static_cast<float>(b[i] * std::sqrt(w) + b[length + i] * std::sqrt(1.0 - w));
  }
  b.resize(length);
}

// The looping music beds ("music_menu", "music_garage", "music_level", "music_play");
// empty for other names. In AudioSynth_Music.cpp.
Buffer musicBed(const std::string& name, int sr);

}  // namespace patrol::synth
