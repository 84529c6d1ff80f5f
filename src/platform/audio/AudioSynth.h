#pragma once
// The game's own sounds, synthesized at start-up: button click, checkpoint chime, finish
// fanfare, impact crunch, tyre hiss, engine tone, siren, gear blip, boost whoosh, cash coin,
// the music beds of each screen, wind and propeller loops. A clip name is an AudioClipRef
// string ("chime"). Output is the same on every run (fixed seeds, no clock, no threads).
// The "engine" loop sounds a 50 Hz idle at pitch 1; a source's pitch scales it (pitch 3 is a
// 150 Hz howl), so a vehicle maps its engine speed onto AudioSource::pitch.
#include <string>
#include <vector>

namespace patrol::synth {

constexpr int kSampleRate = 44100;

struct ClipInfo {
  const char* name;
  bool loop;  // made to repeat without a click at the seam
};

// Every synthesized clip, in a fixed order.
const std::vector<ClipInfo>& clips();
bool isSynthesized(const std::string& name);

// Mono samples in [-1, 1] at sampleRate; empty for a name that is not synthesized.
std::vector<float> synthesize(const std::string& name, int sampleRate = kSampleRate);

}  // namespace patrol::synth
