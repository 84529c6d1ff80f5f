// The music beds: four short loops, one per screen, written as note lists for a few simple
// instruments (pad, plucked string, bell, bass, kick, hat, clap). Notes are rendered into a
// ring the length of the loop, so a tail that runs past the end sounds at the start: the
// loops repeat without a seam.
#include <algorithm>
#include <vector>

#include "platform/audio/AudioSynthKit.h"

namespace patrol::synth {

namespace {

struct Chord {
  int bass;              // MIDI note of the bass root
  std::vector<int> pad;  // MIDI notes of the held chord
};

class Bed {
 public:
  Bed(const std::string& name, double bpm, int bars, int sr)
      : noise_(name), sr_(sr), beat_(60.0 / bpm), ring_(samplesFor(bars * 4 * 60.0 / bpm, sr), 0.f) {}

  Buffer take(float peak) {
    normalize(ring_, peak);
    return std::move(ring_);
  }

  // A warm held chord: three detuned saws per note through a gentle low-pass.
  void pad(double startBeat, double beats, const std::vector<int>& notes, float gain) {
    const double len = beats * beat_;
    Buffer v(samplesFor(len + 0.8, sr_), 0.f);
    for (int note : notes) {
      const double hz = midiHz(note);
      Phase p[3];
      LowPass f1, f2;
      for (size_t i = 0; i < v.size(); ++i) {
        const double t = static_cast<double>(i) / sr_;
        float s = 0.f;
        const double det[3] = {1.0, 1.0041, 0.9959};
        for (int k = 0; k < 3; ++k) s += sawBlep(p[k].step(hz * det[k], sr_), hz * det[k] / sr_);
        const float env = attackHoldRelease(t, 0.35, std::max(0.0, len - 0.35), 0.8);
        v[i] += f2.run(f1.run(s, 1100, sr_), 1400, sr_) * env * gain / 3.f;
      }
    }
    add(startBeat, v);
  }

  // A plucked string (Karplus-Strong): a noise burst circulating in a damped delay line.
  void pluck(double startBeat, int note, float gain, double seconds = 1.2, float brightness = 0.5f) {
    const size_t period = std::max<size_t>(2, static_cast<size_t>(std::lround(sr_ / midiHz(note))));
    std::vector<float> line(period);
    LowPass soft;
    for (float& s : line) s = soft.run(noise_.next(), 1500 + 5000 * brightness, sr_);
    Buffer v(samplesFor(seconds, sr_));
    size_t at = 0;
    const float damp = 0.4985f + 0.0012f * brightness;
    for (size_t i = 0; i < v.size(); ++i) {
      const size_t next = at + 1 == period ? 0 : at + 1;
      const float out = line[at];
      line[at] = (line[at] + line[next]) * damp;
      at = next;
      v[i] = out * gain * attackHoldRelease(static_cast<double>(i) / sr_, 0.002, seconds - 0.1, 0.1);
    }
    add(startBeat, v);
  }

  void bell(double startBeat, int note, float gain) {
    Buffer v(samplesFor(1.6, sr_));
    const double hz = midiHz(note);
    // Exponential decays run as per-sample products: the bells are the bulk of the beds.
    const double k1 = std::exp(-1.0 / (0.5 * sr_)), k2 = std::exp(-1.0 / (0.4 * sr_));
    const size_t attack = samplesFor(0.004, sr_);
    double env = 1.0, modEnv = 1.2 / kTwoPi;
    for (size_t i = 0; i < v.size(); ++i) {
      const double t = static_cast<double>(i) / sr_;
      const double rise = i < attack ? static_cast<double>(i) / attack : 1.0;
      const double mod = modEnv * sinCycles(hz * 3.5 * t);
      v[i] = static_cast<float>(gain * rise * env * sinCycles(hz * t + mod));
      env *= k1;
      modEnv *= k2;
    }
    add(startBeat, v);
  }

  // A round bass: sine with a touch of its second harmonic and soft saturation.
  void bass(double startBeat, double beats, int note, float gain) {
    const double len = beats * beat_;
    Buffer v(samplesFor(len + 0.06, sr_));
    const double hz = midiHz(note);
    for (size_t i = 0; i < v.size(); ++i) {
      const double t = static_cast<double>(i) / sr_;
      const double s = sinCycles(hz * t) + 0.25 * sinCycles(2 * hz * t);
      v[i] = static_cast<float>(gain * std::tanh(1.4 * s) * attackHoldRelease(t, 0.006, std::max(0.0, len - 0.03), 0.06));
    }
    add(startBeat, v);
  }

  void kick(double startBeat, float gain) {
    Buffer v(samplesFor(0.3, sr_));
    double phase = 0.0;
    for (size_t i = 0; i < v.size(); ++i) {
      const double t = static_cast<double>(i) / sr_;
      phase += (45.0 + 90.0 * std::exp(-t / 0.03)) / sr_;
      v[i] = static_cast<float>(gain * sinCycles(phase) * attackDecay(t, 0.001, 0.09));
    }
    add(startBeat, v);
  }

  void hat(double startBeat, float gain, double tau = 0.025) {
    Buffer v(samplesFor(tau * 6, sr_));
    LowPass lp;
    for (size_t i = 0; i < v.size(); ++i) {
      const float x = noise_.next();
      v[i] = (x - lp.run(x, 7000, sr_)) * gain * attackDecay(static_cast<double>(i) / sr_, 0.0005, tau);
    }
    add(startBeat, v);
  }

  void clap(double startBeat, float gain) {
    Buffer v(samplesFor(0.25, sr_));
    Svf band;
    for (size_t i = 0; i < v.size(); ++i) {
      const double t = static_cast<double>(i) / sr_;
      band.run(noise_.next(), 1500, 1.2, sr_);
      const double bursts = t < 0.03 ? std::exp(-std::fmod(t, 0.01) / 0.003) : std::exp(-(t - 0.03) / 0.06);
      v[i] = static_cast<float>(gain * band.band * bursts);
    }
    add(startBeat, v);
  }

 private:
  void add(double startBeat, const Buffer& v) {
    const size_t start = samplesFor(startBeat * beat_, sr_);
    for (size_t i = 0; i < v.size(); ++i) ring_[(start + i) % ring_.size()] += v[i];
  }

  Noise noise_;
  int sr_;
  double beat_;  // seconds per beat
  Buffer ring_;
};

// Main menu: 96 bpm, Cmaj7 - Am7 - Fmaj7 - G6, a warm pad under a plucked arpeggio.
// The menus have no engine under their music: their beds are made louder than the level's, so
// a menu and a level sit at about the same loudness (bench/sound_loudness.sh measures both).
constexpr float kMenuBedPeak = 0.9f;

Buffer menu(int sr) {
  Bed b("music_menu", 96, 4, sr);
  const Chord chords[] = {{36, {60, 64, 67, 71}}, {33, {57, 60, 64, 67}}, {29, {53, 57, 60, 64}}, {31, {55, 59, 62, 64}}};
  const int arp[] = {0, 1, 2, 3, 2, 1, 2, 3};
  for (int bar = 0; bar < 4; ++bar) {
    const Chord& c = chords[bar];
    const double at = bar * 4.0;
    b.pad(at, 4, c.pad, 0.12f);
    for (int e = 0; e < 8; ++e) b.pluck(at + e * 0.5, c.pad[arp[e]] + 12, e % 2 ? 0.22f : 0.3f, 1.0, 0.35f);
    b.bass(at, 1.5, c.bass + 12, 0.2f);
    b.bass(at + 2.5, 0.5, c.bass + 12, 0.15f);
    b.bass(at + 3, 1, c.bass + 19, 0.17f);
    for (int h = 0; h < 4; ++h) b.hat(at + h + 0.5, 0.05f);
  }
  return b.take(kMenuBedPeak);
}

// Garage: 112 bpm, Am7 - Dm7 - G7 - Cmaj7, a syncopated bass, chord stabs, kick and clap.
Buffer garage(int sr) {
  Bed b("music_garage", 112, 4, sr);
  const Chord chords[] = {{33, {57, 60, 64, 67}}, {38, {57, 60, 62, 65}}, {31, {55, 59, 62, 65}}, {36, {55, 59, 60, 64}}};
  const double bassAt[] = {0, 0.75, 1.5, 2, 2.75, 3.5};
  const int bassUp[] = {0, 12, 0, 0, 12, 7};
  for (int bar = 0; bar < 4; ++bar) {
    const Chord& c = chords[bar];
    const double at = bar * 4.0;
    for (int i = 0; i < 6; ++i) b.bass(at + bassAt[i], 0.4, c.bass + 12 + bassUp[i], 0.38f);
    for (double stab : {0.5, 1.75, 2.5, 3.75})
      for (int n : c.pad) b.pluck(at + stab, n, 0.09f, 0.35, 0.7f);
    b.kick(at, 0.7f);
    b.kick(at + 2, 0.7f);
    b.kick(at + 2.75, 0.45f);
    b.clap(at + 1, 0.35f);
    b.clap(at + 3, 0.35f);
    for (int h = 0; h < 16; ++h) b.hat(at + h * 0.25, h % 2 ? 0.09f : 0.04f);
  }
  return b.take(kMenuBedPeak);
}

// Level selection: 90 bpm, D - Bm - G - A, bells over a soft pad, no drums but a shaker.
Buffer level(int sr) {
  Bed b("music_level", 90, 4, sr);
  const Chord chords[] = {{38, {62, 66, 69}}, {35, {59, 62, 66}}, {31, {59, 62, 67}}, {33, {61, 64, 69}}};
  const int arp[] = {0, 1, 2, 1, 2, 0, 1, 2};
  for (int bar = 0; bar < 4; ++bar) {
    const Chord& c = chords[bar];
    const double at = bar * 4.0;
    b.pad(at, 4, c.pad, 0.1f);
    for (int e = 0; e < 8; ++e) b.bell(at + e * 0.5, c.pad[arp[e]] + 12 + (e == 7 ? 12 : 0), 0.16f);
    b.bass(at, 3.5, c.bass + 12, 0.3f);
    for (int h = 0; h < 8; ++h) b.hat(at + h * 0.5 + 0.25, 0.035f, 0.04);
  }
  return b.take(0.5f);
}

// Play: 126 bpm, Em - C - G - D, pulsing eighth-note bass, four-on-the-floor kick, a riff.
Buffer play(int sr) {
  Bed b("music_play", 126, 4, sr);
  const Chord chords[] = {{28, {64, 67, 71}}, {36, {64, 67, 72}}, {31, {62, 67, 71}}, {38, {62, 66, 69}}};
  const int riff[] = {0, 2, 1, 2, 0, 2, 1, 2};
  for (int bar = 0; bar < 4; ++bar) {
    const Chord& c = chords[bar];
    const double at = bar * 4.0;
    for (int e = 0; e < 8; ++e) b.bass(at + e * 0.5, 0.4, c.bass + 12 + (e % 2 ? 12 : 0), 0.34f);
    for (int k = 0; k < 4; ++k) b.kick(at + k, 0.75f);
    b.clap(at + 1, 0.3f);
    b.clap(at + 3, 0.3f);
    for (int h = 0; h < 4; ++h) b.hat(at + h + 0.5, 0.1f, 0.035);
    for (int e = 0; e < 8; ++e) b.pluck(at + e * 0.5 + (e == 7 ? 0.25 : 0.0), c.pad[riff[e]], 0.2f, 0.45, 0.6f);
  }
  return b.take(0.5f);
}

}  // namespace

Buffer musicBed(const std::string& name, int sr) {
  if (name == "music_menu") return menu(sr);
  if (name == "music_garage") return garage(sr);
  if (name == "music_level") return level(sr);
  if (name == "music_play") return play(sr);
  return {};
}

}  // namespace patrol::synth
