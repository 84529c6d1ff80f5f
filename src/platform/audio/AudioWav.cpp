/*
 * Turns the bytes of a RIFF/WAVE file into interleaved 16-bit samples. loadWav reads the whole
 * file into memory and hands it to parseWav, which walks the chunks, remembers the format and
 * where the data lies, and converts only after every check has passed. The sample data is not
 * copied before that: a pointer into the caller's bytes serves until toPcm16 has read each sample.
 * Both functions report failure through the returned text.
 */
#include "platform/audio/AudioWav.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace patrol {

namespace {

constexpr std::size_t kMaxBytes = 64u << 20;

// The top byte is widened to unsigned before the shift, since a byte of 128 or more shifted by 24
// would reach the sign bit of an int.
std::uint32_t le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::int16_t toPcm16(const unsigned char* p, int bits, bool isFloat) {
  if (isFloat) {
    float f;
    std::memcpy(&f, p, 4);
    // NaN and infinity become silence, because clamp does not remove a NaN and lround has no
    // defined result for one.
    if (!std::isfinite(f)) f = 0.f;
    return static_cast<std::int16_t>(std::lround(std::clamp(f, -1.f, 1.f) * 32767.f));
  }
  switch (bits) {
    case 8:
      // 8-bit samples are unsigned around 128: 0 gives -32768, 128 gives 0 and 255 gives 32512.
      return static_cast<std::int16_t>((p[0] - 128) << 8);
    case 16:
      return static_cast<std::int16_t>(le16(p));
    case 24:
      // Keeps the upper two of three little-endian bytes, so the lowest 8 bits are dropped, not
      // rounded.
      return static_cast<std::int16_t>(le16(p + 1));
    default:
      return static_cast<std::int16_t>(le16(p + 2));  // 32-bit integer
  }
}

}  // namespace

std::string parseWav(const std::vector<unsigned char>& bytes, PcmClip& out) {
  const std::size_t n = bytes.size();
  const unsigned char* b = bytes.data();
  if (n < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0) return "not a RIFF/WAVE file";
  int format = 0, channels = 0, bits = 0;
  std::uint32_t rate = 0;
  const unsigned char* data = nullptr;
  std::size_t dataSize = 0;
  for (std::size_t at = 12; at + 8 <= n;) {
    const std::uint32_t size = le32(b + at + 4);
    const std::size_t body = at + 8;
    // The loop condition guarantees body <= n, so the subtraction cannot wrap; avail is what may
    // be read, whatever size claims.
    const std::size_t avail = std::min<std::size_t>(size, n - body);
    if (std::memcmp(b + at, "fmt ", 4) == 0) {
      if (avail < 16) return "the format chunk is cut short";
      format = le16(b + body);
      channels = le16(b + body + 2);
      rate = le32(b + body + 4);
      bits = le16(b + body + 14);
      if (format == 0xFFFE && avail >= 26) format = le16(b + body + 24);  // extensible: the sub-format
    } else if (std::memcmp(b + at, "data", 4) == 0) {
      data = b + body;
      dataSize = avail;  // a truncated file keeps what it has
    }
    // Chunks are padded to an even length: one at 12 with size 5 has its body at 20 and the next
    // chunk at 26.
    const std::size_t next = body + static_cast<std::size_t>(size) + (size & 1u);
    if (next <= at || size > n) break;  // a size past the end: stop after this chunk
    at = next;
  }
  if (!format) return "no format chunk";
  if (!data) return "no data chunk";
  const bool isFloat = format == 3;
  if (format != 1 && !isFloat) return "unsupported encoding " + std::to_string(format) + " (PCM or float only)";
  if (channels < 1 || channels > 2) return "unsupported channel count " + std::to_string(channels);
  if (rate < 8000 || rate > 192000) return "unsupported sample rate " + std::to_string(rate);
  if (isFloat ? bits != 32 : (bits != 8 && bits != 16 && bits != 24 && bits != 32))
    return "unsupported sample size " + std::to_string(bits);
  const std::size_t frameBytes = static_cast<std::size_t>(bits / 8) * channels;
  // Integer division drops an incomplete last frame: 10 bytes of 16-bit stereo, at 4 bytes a
  // frame, give 2 frames.
  const std::size_t frames = dataSize / frameBytes;
  if (frames == 0) return "no samples";
  // The clip is first touched here, so a refused file leaves the caller's old contents in place.
  out.sampleRate = static_cast<int>(rate);
  out.channels = channels;
  out.samples.resize(frames * channels);
  for (std::size_t i = 0; i < out.samples.size(); ++i) out.samples[i] = toPcm16(data + i * (bits / 8), bits, isFloat);
  return {};
}

std::string loadWav(const std::string& path, PcmClip& out) {
  // Opening at the end lets tellg give the size, which is checked before the buffer is allocated.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return "cannot open the file";
  const std::streamoff size = in.tellg();
  if (size < 0 || static_cast<std::size_t>(size) > kMaxBytes) return "the file is larger than 64 MB";
  std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return "cannot read the file";
  return parseWav(bytes, out);
}

}  // namespace patrol
