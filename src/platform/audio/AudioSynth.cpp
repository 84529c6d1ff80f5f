// The game's sound effects and loops, made from oscillators, filtered noise and envelopes.
// Contents: clip table; one-shot effects (click .. coin); loops (tyre .. propeller).
// Each one-shot is normalised to its own peak below full scale; loops are either exactly
// periodic (whole cycles of every oscillator in the loop) or folded with a crossfade.
#include "platform/audio/AudioSynth.h"

#include <algorithm>

#include "platform/audio/AudioSynthKit.h"

namespace patrol::synth {

namespace {

// ---------------------------------------------------------------- one-shot effects

// A soft button click: a short damped 1.8 kHz tick over a breath of filtered noise.
Buffer click(int sr) {
  Noise n("click");
  Buffer b(samplesFor(0.04, sr));
  LowPass lp;
  Phase ph;
  for (size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / sr;
    const float tone = sinCycles(ph.step(1800, sr)) * attackDecay(t, 0.0005, 0.006);
    const float breath = lp.run(n.next(), 3500, sr) * attackDecay(t, 0.0003, 0.002);
    b[i] = 0.7f * tone + 0.5f * breath;
  }
  fadeEdges(b, sr, 0.0003, 0.005);
  normalize(b, 0.45f);
  return b;
}

// A bell: a sine with a quieter inharmonic partial, decaying with time constant tau.
float bell(double t, double hz, double tau) {
  if (t < 0.0) return 0.f;
  const double env = attackDecay(t, 0.003, tau);
  const double env2 = attackDecay(t, 0.002, tau * 0.35);
  return static_cast<float>(env * sinCycles(hz * t) + 0.35 * env2 * sinCycles(hz * 2.76 * t) +
                            0.15 * env2 * sinCycles(hz * 5.4 * t));
}

// A rising checkpoint chime: C6, E6, G6, C7 in quick succession.
Buffer chime(int sr) {
  const double notes[] = {84, 88, 91, 96};
  Buffer b(samplesFor(1.2, sr));
  for (size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / sr;
    float s = 0.f;
    for (int k = 0; k < 4; ++k) s += bell(t - 0.07 * k, midiHz(notes[k]), 0.32 + 0.06 * k);
    b[i] = s;
  }
  fadeEdges(b, sr);
  normalize(b, 0.6f);
  return b;
}

// A brass voice: two detuned band-limited saws through a low-pass that opens with the note.
struct Brass {
  Phase a, b;
  LowPass f1, f2;
  float run(double t, double hz, double len, int sr) {
    const double vib = 1.0 + 0.004 * sinCycles(5.5 * t) * std::min(1.0, t / 0.25);
    const double h1 = hz * vib, h2 = hz * 1.004 * vib;
    const float raw = sawBlep(a.step(h1, sr), h1 / sr) + sawBlep(b.step(h2, sr), h2 / sr);
    const float env = attackHoldRelease(t, 0.02, std::max(0.0, len - 0.1), 0.08);
    const double cutoff = 500 + 3500 * env;
    return f2.run(f1.run(raw, cutoff, sr), cutoff * 1.5, sr) * env;
  }
};

// The finish fanfare: a triplet pickup G4 C5 E5, then a held C major chord topped by G5.
Buffer fanfare(int sr) {
  struct Note {
    double start, len, midi;
  };
  const Note notes[] = {{0.00, 0.11, 67}, {0.13, 0.11, 72}, {0.26, 0.11, 76}, {0.40, 1.0, 79},
                        {0.40, 1.0, 72},  {0.40, 1.0, 76},  {0.40, 1.0, 84}};
  Buffer b(samplesFor(1.6, sr), 0.f);
  for (const Note& n : notes) {
    Brass v;
    const size_t s0 = samplesFor(n.start, sr), count = samplesFor(n.len + 0.1, sr);
    for (size_t i = 0; i < count && s0 + i < b.size(); ++i)
      b[s0 + i] += 0.5f * v.run(static_cast<double>(i) / sr, midiHz(n.midi), n.len, sr);
  }
  fadeEdges(b, sr);
  normalize(b, 0.7f);
  return b;
}

// An impact: a falling low thump, crushed noise closing from 3 kHz and a spray of metal ticks.
Buffer crunch(int sr) {
  Noise n("crunch");
  Buffer b(samplesFor(0.55, sr));
  LowPass lp1, lp2;
  Svf metal;
  double thump = 0.0;
  float tick = 0.f;
  for (size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / sr;
    thump += (40.0 + 60.0 * std::exp(-t / 0.05)) / sr;
    const float low = sinCycles(thump) * attackDecay(t, 0.002, 0.12);
    const double cutoff = 300 + 2700 * std::exp(-t / 0.08);
    const float body = lp2.run(lp1.run(n.next(), cutoff, sr), cutoff, sr) * attackDecay(t, 0.001, 0.09) * 2.5f;
    if (t < 0.25 && n.unit() < 0.0015f) tick = 1.f;  // a new piece of debris
    tick *= 0.9985f;
    metal.run(n.next() * tick, 3200, 6, sr);
    b[i] = 0.9f * low + body + 0.6f * metal.band;
  }
  fadeEdges(b, sr, 0.0005, 0.02);
  normalize(b, 0.8f);
  return b;
}

// A gear change: a mechanical click and a short engine blip dropping in pitch.
Buffer gear(int sr) {
  Noise n("gear");
  Buffer b(samplesFor(0.16, sr));
  Phase ph;
  LowPass lp, clickLp;
  for (size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / sr;
    const double hz = 150 + 90 * std::exp(-t / 0.03);
    const float blip = lp.run(squareBlep(ph.step(hz, sr), hz / sr), 900, sr) * attackDecay(t, 0.004, 0.045);
    const float knock = clickLp.run(n.next(), 2500, sr) * attackDecay(t, 0.0005, 0.008);
    b[i] = 0.8f * blip + 1.2f * knock;
  }
  fadeEdges(b, sr, 0.0005, 0.02);
  normalize(b, 0.6f);
  return b;
}

// The boost whoosh: noise through a resonant band sweeping up from 400 Hz to 3.5 kHz.
Buffer boost(int sr) {
  Noise n("boost");
  Buffer b(samplesFor(1.0, sr));
  Svf band;
  LowPass air;
  for (size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / sr;
    const double hz = 400 * std::pow(3500.0 / 400.0, std::min(1.0, t / 0.6));
    const float x = n.next();
    band.run(x, hz, 2.2, sr);
    const float hiss = x - air.run(x, 5000, sr);
    const float env = t < 0.25 ? static_cast<float>(t / 0.25) : static_cast<float>(std::exp(-(t - 0.25) / 0.22));
    b[i] = (band.band * 1.4f + 0.15f * hiss) * env;
  }
  fadeEdges(b, sr);
  normalize(b, 0.65f);
  return b;
}

// Cash: "ka-ching", B5 then a ringing E6 with a metallic shimmer.
Buffer coin(int sr) {
  Buffer b(samplesFor(0.6, sr));
  for (size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / sr;
    const double first = t < 0.08 ? attackHoldRelease(t, 0.002, 0.06, 0.015) : 0.0;
    const double a = first * (sinCycles(988 * t) + 0.3 * sinCycles(2964 * t));
    const double t2 = t - 0.075;
    const double env2 = t2 < 0 ? 0.0 : attackDecay(t2, 0.002, 0.16);
    const double c = env2 * (sinCycles(1319 * t2) + 0.3 * sinCycles(3957 * t2) + 0.12 * sinCycles(1319 * 4.2 * t2));
    b[i] = static_cast<float>(a + c);
  }
  fadeEdges(b, sr);
  normalize(b, 0.55f);
  return b;
}

// ---------------------------------------------------------------- loops

// Tyre hiss: band-limited noise with a slow scrub; 1.2 s, folded.
Buffer tyre(int sr) {
  Noise n("tyre");
  const size_t len = samplesFor(1.2, sr), fold = samplesFor(0.15, sr);
  Buffer b(len + fold);
  Svf band;
  LowPass rumble;
  for (size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / sr;
    const float x = n.next();
    band.run(x, 1900 + 300 * sinCycles(2.5 * t), 0.9, sr);
    const float scrub = static_cast<float>(1.0 + 0.18 * sinCycles(2.5 * t) + 0.08 * sinCycles(7.5 * t));
    b[i] = (band.band + 0.6f * rumble.run(x, 300, sr)) * scrub;
  }
  foldLoop(b, len);
  normalize(b, 0.5f);
  return b;
}

// The engine: a band-limited saw at 50 Hz and a square an octave up, detuned by 1 Hz so the
// two beat once a second, with a 25 Hz firing pulse, through a low-pass. Every frequency is a
// whole number of hertz, so the 1 s loop is exactly periodic; the pitch of the source
// (AudioSource::pitch) scales all of it.
Buffer engine(int sr) {
  const size_t len = samplesFor(1.0, sr);
  Buffer b(len);
  Phase saw, sq;
  LowPass lp1, lp2;
  for (int pass = 0; pass < 2; ++pass)  // the first pass settles the filters
    for (size_t i = 0; i < len; ++i) {
      const double t = static_cast<double>(i) / sr;
      const float a = sawBlep(saw.step(50, sr), 50.0 / sr);
      const float c = squareBlep(sq.step(101, sr), 101.0 / sr);
      const float firing = static_cast<float>(0.75 + 0.25 * sinCycles(25 * t));
      const float s = lp2.run(lp1.run((0.7f * a + 0.45f * c) * firing, 1100, sr), 1600, sr);
      b[i] = std::tanh(1.6f * s);
    }
  normalize(b, 0.55f);
  return b;
}

// The police siren: a wail sweeping 550..1350 Hz and back every 2.4 s. The sweep is a sine,
// so the phase gained in one loop is 950 Hz x 2.4 s = 2280 whole cycles: seamless.
Buffer siren(int sr) {
  const size_t len = samplesFor(2.4, sr);
  Buffer b(len);
  LowPass lp1, lp2;
  double phase = 0.0;
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < len; ++i) {
      const double t = static_cast<double>(i) / sr;
      const double hz = 950 - 400 * std::cos(kTwoPi * t / 2.4);
      phase += hz / sr;
      phase -= std::floor(phase);
      const float tone = std::tanh(2.5f * sinCycles(phase));
      b[i] = lp2.run(lp1.run(tone, 3200, sr), 4500, sr);
    }
  normalize(b, 0.5f);
  return b;
}

// Wind: low-passed noise whose colour and strength drift in slow gusts; 6 s, folded.
Buffer ambientWind(int sr) {
  Noise n("ambient_wind");
  const size_t len = samplesFor(6.0, sr), fold = samplesFor(0.8, sr);
  Buffer b(len + fold);
  LowPass lp1, lp2;
  Svf whistle;
  for (size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / sr;
    const double gust = 0.5 + 0.3 * sinCycles(t / 6.0) + 0.2 * sinCycles(t / 2.0 + 1.3);
    const float x = n.next();
    const float body = lp2.run(lp1.run(x, 250 + 650 * gust, sr), 900, sr) * 3.f;
    whistle.run(x, 700 + 300 * gust, 12, sr);
    b[i] = static_cast<float>((body + 0.25f * whistle.band) * (0.4 + 0.6 * gust));
  }
  foldLoop(b, len);
  normalize(b, 0.45f);
  return b;
}

// A propeller: 30 blade passes a second, each a soft "whup" of air over a low hum.
Buffer propeller(int sr) {
  Noise n("propeller");
  const size_t len = samplesFor(1.0, sr), fold = samplesFor(0.1, sr);
  Buffer b(len + fold);
  LowPass air1, air2;
  for (size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / sr;
    const double blade = t * 30.0 - std::floor(t * 30.0);
    const float whup = static_cast<float>(std::exp(-blade * 6.0));
    const float air = air2.run(air1.run(n.next(), 700, sr), 1000, sr) * 3.f;
    const float hum = static_cast<float>(0.5 * sinCycles(30 * t) + 0.3 * sinCycles(60 * t));
    b[i] = air * (0.3f + whup) + 0.5f * hum * (0.6f + 0.4f * whup);
  }
  foldLoop(b, len);
  normalize(b, 0.55f);
  return b;
}

using Maker = Buffer (*)(int);

struct Entry {
  ClipInfo info;
  Maker make;  // nullptr: a music bed
};

const std::vector<Entry>& table() {
  static const std::vector<Entry> t = {
      {{"click", false}, click},        {{"chime", false}, chime},       {{"fanfare", false}, fanfare},
      {{"crunch", false}, crunch},      {{"tyre", true}, tyre},          {{"engine", true}, engine},
      {{"siren", true}, siren},         {{"gear", false}, gear},         {{"boost", false}, boost},
      {{"coin", false}, coin},          {{"music_menu", true}, nullptr}, {{"music_garage", true}, nullptr},
      {{"music_level", true}, nullptr}, {{"music_play", true}, nullptr}, {{"ambient_wind", true}, ambientWind},
      {{"propeller", true}, propeller},
  };
  return t;
}

}  // namespace

const std::vector<ClipInfo>& clips() {
  static const std::vector<ClipInfo> list = [] {
    std::vector<ClipInfo> v;
    for (const Entry& e : table()) v.push_back(e.info);
    return v;
  }();
  return list;
}

bool isSynthesized(const std::string& name) {
  for (const Entry& e : table())
    if (name == e.info.name) return true;
  return false;
}

std::vector<float> synthesize(const std::string& name, int sampleRate) {
  if (sampleRate < 8000 || sampleRate > 192000) return {};
  for (const Entry& e : table())
    if (name == e.info.name) return e.make ? e.make(sampleRate) : musicBed(name, sampleRate);
  return {};
}

}  // namespace patrol::synth
