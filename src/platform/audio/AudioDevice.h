#pragma once
// The sound device (OpenAL Soft). It starts with the game unless the run is headless: with
// --offscreen it uses OpenAL's null output unless ALSOFT_DRIVERS says otherwise; when no
// device opens, one log line says so and the game runs silent. While it runs it is the
// AudioBackend of every AudioSource and adds the "audio" member to the automation dump.
//
// Measurements for the benchmarks (bench/): both run without a sound card.
namespace patrol::audio {

// Milliseconds to synthesize every built-in clip once.
double measureSynthesis();
// Microseconds of CPU the device's mixer spends on one 1/60 s frame of `voices` looping clips
// (rendered offline on a loopback device), averaged over `frames`; negative when the device
// offers no loopback.
double measureMixPerFrame(int voices, int frames);

}  // namespace patrol::audio
