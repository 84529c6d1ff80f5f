#pragma once
// Reads RIFF/WAVE files: PCM of 8, 16, 24 or 32 bits or 32-bit float, mono or stereo, any
// sample rate from 8 to 192 kHz. A damaged or unsupported file gives an error text, never a
// crash: the bytes come from content folders the game does not control.
#include <cstdint>
#include <string>
#include <vector>

namespace patrol {

struct PcmClip {
  int sampleRate = 0;
  int channels = 0;                   // 1 or 2
  std::vector<std::int16_t> samples;  // interleaved
};

// Parses a whole file held in memory. Returns "" on success, else the reason.
std::string parseWav(const std::vector<unsigned char>& bytes, PcmClip& out);
// Reads and parses a file (at most 64 MB).
std::string loadWav(const std::string& path, PcmClip& out);

}  // namespace patrol
