/*
 * Reads and writes 8-bit PNG images with its own checksums, deflate and inflate. Writing goes from
 * write to encode, which filters the rows, compresses them with zlibCompress and wraps the result
 * in chunks. Reading goes from read to decode, which checks the chunks, joins the image data,
 * expands it with zlibDecompress and undoes the filters. Both directions share the length and
 * distance tables and the Paeth predictor, so a change to these affects both. File and decode
 * errors come back as text, with an empty string for success.
 */
#include "platform/render/Png.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace patrol::png {

namespace {

// ---------------------------------------------------------------- checksums

std::uint32_t crc32(const std::uint8_t* p, size_t n, std::uint32_t crc = 0) {
  // Built on the first call: entry i is the remainder of the single byte i, so the loop below
  // handles a byte per step instead of a bit.
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  // Inverting on entry as well as on exit lets an earlier result be passed back in as crc to
  // continue over more data.
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xff] ^ (crc >> 8);
  return ~crc;
}

std::uint32_t adler32(const std::uint8_t* p, size_t n) {
  std::uint32_t a = 1, b = 0;
  for (size_t i = 0; i < n; ++i) {
    // Reducing at each byte keeps both sums under 65521, so they cannot overflow however long the
    // data is. Empty input gives 1.
    a = (a + p[i]) % 65521u;
    b = (b + a) % 65521u;
  }
  return (b << 16) | a;
}

// ---------------------------------------------------------------- deflate (fixed codes)

struct BitWriter {
  // Refers to the caller's vector, which must outlive the writer. Between calls acc holds fewer
  // than 8 pending bits, leaving ample room for the at most 13 bits added at a time here.
  std::vector<std::uint8_t>& out;
  std::uint32_t acc = 0;
  int n = 0;
  void bits(std::uint32_t v, int count) {  // LSB first
    acc |= v << n;
    n += count;
    while (n >= 8) {
      out.push_back(static_cast<std::uint8_t>(acc));
      acc >>= 8;
      n -= 8;
    }
  }
  void huff(std::uint32_t code, int len) {  // Huffman codes go MSB first
    std::uint32_t r = 0;
    // Reverses the code so that bits, which sends the lowest bit first, puts its top bit out
    // first: 110 becomes 011.
    for (int i = 0; i < len; ++i) r |= ((code >> i) & 1u) << (len - 1 - i);
    bits(r, len);
  }
  void flush() {
    // The unused high bits of the last byte are zero.
    if (n > 0) out.push_back(static_cast<std::uint8_t>(acc));
    acc = 0;
    n = 0;
  }
};

void literal(BitWriter& w, int v) {
  // Deflate's fixed code has four ranges, with code lengths of 8, 9, 7 and 8 bits. The byte 65
  // becomes 0x30 + 65 = 0x71 in 8 bits, and the end mark 256 is seven zero bits.
  if (v < 144) w.huff(0x30 + v, 8);
  else if (v < 256) w.huff(0x190 + v - 144, 9);
  else if (v < 280) w.huff(v - 256, 7);
  else w.huff(0xc0 + v - 280, 8);
}

// Entry i belongs to length symbol 257 + i: its smallest length, and below it the number of extra
// bits that say how far above that the length is. The distance tables work the same way from
// symbol 0.
const int kLenBase[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const int kLenExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const int kDistBase[] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const int kDistExtra[] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

void match(BitWriter& w, int len, int dist) {
  // Searches down for the largest base that fits, so len must be at least 3 and dist at least 1.
  // Length 20 gives index 12, base 19: symbol 269 and then the value 1 in two extra bits.
  int li = 28;
  while (kLenBase[li] > len) --li;
  literal(w, 257 + li);
  if (kLenExtra[li]) w.bits(static_cast<std::uint32_t>(len - kLenBase[li]), kLenExtra[li]);
  int di = 29;
  while (kDistBase[di] > dist) --di;
  // Distances use plain 5-bit codes. Distance 100 is symbol 13, base 97, followed by 3 in five
  // extra bits.
  w.huff(static_cast<std::uint32_t>(di), 5);
  if (kDistExtra[di]) w.bits(static_cast<std::uint32_t>(dist - kDistBase[di]), kDistExtra[di]);
}

}  // namespace

std::vector<std::uint8_t> zlibCompress(const std::vector<std::uint8_t>& data) {
  // Read as one big-endian number, the two header bytes must be a multiple of 31: 0x7801 is 31 x
  // 991.
  std::vector<std::uint8_t> out = {0x78, 0x01};
  BitWriter w{out};
  w.bits(1, 1);  // one final block
  w.bits(1, 2);  // fixed Huffman codes
  // head holds the newest position for a hash and prev links each position to the one before it
  // with the same hash. Following at most 24 links bounds the time spent on repetitive data.
  constexpr int kWindow = 32768, kHashBits = 15, kMaxChain = 24;
  std::vector<int> head(1 << kHashBits, -1), prev(data.size(), -1);
  const size_t n = data.size();
  // Reads three bytes, so i + 2 must lie inside the data. Different bytes can share a hash, which
  // is why candidates are compared byte by byte.
  auto hashAt = [&](size_t i) { return ((data[i] << 10) ^ (data[i + 1] << 5) ^ data[i + 2]) & ((1 << kHashBits) - 1); };
  auto insert = [&](size_t i) {
    if (i + 2 >= n) return;
    const int h = hashAt(i);
    prev[i] = head[h];
    head[h] = static_cast<int>(i);
  };
  size_t i = 0;
  while (i < n) {
    int bestLen = 0, bestDist = 0;
    if (i + 2 < n) {
      int cand = head[hashAt(i)];
      // Positions fall along a chain, so the search can stop at the first one outside the
      // 32768-byte window.
      for (int chain = 0; cand >= 0 && chain < kMaxChain && static_cast<int>(i) - cand <= kWindow; ++chain, cand = prev[cand]) {
        const size_t maxLen = std::min<size_t>(258, n - i);
        // A match may run on past i into the bytes it is describing. A run of 100 equal bytes
        // becomes one literal and a match of length 99 at distance 1.
        size_t l = 0;
        while (l < maxLen && data[cand + l] == data[i + l]) ++l;
        // Candidates come nearest first, so requiring a strictly longer match keeps the smaller
        // distance on a tie.
        if (static_cast<int>(l) > bestLen) {
          bestLen = static_cast<int>(l);
          bestDist = static_cast<int>(i) - cand;
          if (l == maxLen) break;
        }
      }
    }
    // Three is the shortest length deflate can express.
    if (bestLen >= 3) {
      match(w, bestLen, bestDist);
      // Positions inside the match are entered too, so later matches can start in the middle of
      // it.
      for (int k = 0; k < bestLen; ++k) insert(i + k);
      i += static_cast<size_t>(bestLen);
    } else {
      literal(w, data[i]);
      insert(i);
      ++i;
    }
  }
  // The end mark closes the block, and the flush fills up the last byte, because the big-endian
  // Adler-32 must start on a byte boundary.
  literal(w, 256);
  w.flush();
  const std::uint32_t ad = adler32(data.data(), data.size());
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(ad >> s));
  return out;
}

// ---------------------------------------------------------------- inflate

namespace {

// Fetches a byte only when the bits in hand run short, so fewer than 8 are left over after a
// successful read. Stored blocks and the final checksum rely on this to find the next whole byte
// at pos. Running out of input sets bad, which stays set, and returns 0; callers have to check it.
struct BitReader {
  const std::uint8_t* p;
  size_t size, pos = 0;
  std::uint32_t acc = 0;
  int n = 0;
  bool bad = false;
  std::uint32_t bits(int count) {
    while (n < count) {
      if (pos >= size) {
        bad = true;
        return 0;
      }
      acc |= static_cast<std::uint32_t>(p[pos++]) << n;
      n += 8;
    }
    const std::uint32_t v = acc & ((1u << count) - 1u);
    acc >>= count;
    n -= count;
    return v;
  }
};

// A canonical Huffman code kept as the number of codes of each length and the symbols sorted by
// length, then by value. That is enough to decode without storing the codes themselves.
struct Huffman {
  std::array<short, 16> count{};
  std::array<short, 320> symbol{};
  bool build(const std::uint8_t* lengths, int n) {
    count.fill(0);
    for (int i = 0; i < n; ++i) ++count[lengths[i]];
    // A table without codes is accepted, since a block of literals needs no distances; decoding
    // with it returns -1.
    if (count[0] == n) return true;
    // Counts the codes still free at each length. Three codes of length 1 give 2 - 3 = -1 and are
    // refused. Codes left over are allowed, as the fixed distance table needs: it uses 30 of its
    // 32.
    int left = 1;
    for (int len = 1; len < 16; ++len) {
      left <<= 1;
      left -= count[len];
      if (left < 0) return false;
    }
    std::array<short, 16> offs{};
    for (int len = 1; len < 15; ++len) offs[len + 1] = static_cast<short>(offs[len] + count[len]);
    for (int i = 0; i < n; ++i)
      if (lengths[i]) symbol[offs[lengths[i]]++] = static_cast<short>(i);
    return true;
  }
  int decode(BitReader& r) const {
    // first is the lowest code of the current length and index the place of its symbol. With
    // lengths 1, 2, 2 for symbols 0, 1, 2, the bits 11 fail at length 1, then give code 3, first
    // 2, index 1, hence symbol[2] = 2.
    int code = 0, first = 0, index = 0;
    for (int len = 1; len < 16; ++len) {
      code |= static_cast<int>(r.bits(1));
      if (r.bad) return -1;
      const int c = count[len];
      if (code - c < first) return symbol[index + (code - first)];
      index += c;
      first += c;
      first <<= 1;
      code <<= 1;
    }
    return -1;
  }
};

bool inflateBlock(BitReader& r, std::vector<std::uint8_t>& out, const Huffman& lit, const Huffman& dist) {
  for (;;) {
    const int sym = lit.decode(r);
    if (sym < 0) return false;
    if (sym < 256) {
      out.push_back(static_cast<std::uint8_t>(sym));
      continue;
    }
    if (sym == 256) return true;
    const int li = sym - 257;
    // The fixed table also has codes for 286 and 287, which stand for no length and would read
    // past kLenBase.
    if (li >= 29) return false;
    const int len = kLenBase[li] + static_cast<int>(r.bits(kLenExtra[li]));
    const int di = dist.decode(r);
    if (di < 0 || di >= 30) return false;
    const size_t d = static_cast<size_t>(kDistBase[di]) + r.bits(kDistExtra[di]);
    // A distance may reach back into earlier blocks, but not to before the start of the output.
    if (r.bad || d > out.size()) return false;
    // Kept as an index because push_back can move the buffer. Copying one byte at a time lets the
    // source overlap what is being written: distance 1 repeats the last byte.
    const size_t from = out.size() - d;
    for (int k = 0; k < len; ++k) out.push_back(out[from + static_cast<size_t>(k)]);
  }
}

}  // namespace

bool zlibDecompress(const std::uint8_t* data, size_t size, std::vector<std::uint8_t>& out) {
  // Needs the 2-byte header and 4-byte checksum at least, method 8, a header divisible by 31 and
  // no preset dictionary. Output is appended to out but the checksum covers the whole of it, so
  // out must come in empty.
  if (size < 6 || (data[0] & 0x0f) != 8 || ((data[0] << 8) | data[1]) % 31 != 0 || (data[1] & 0x20)) return false;
  BitReader r{data + 2, size - 2};
  bool last = false;
  while (!last) {
    last = r.bits(1) != 0;
    const std::uint32_t type = r.bits(2);
    if (r.bad) return false;
    if (type == 0) {
      // Stored data starts on a byte boundary; the leftover bits belong to a byte already fetched,
      // so pos is in the right place.
      r.acc = 0;
      r.n = 0;
      if (r.pos + 4 > r.size) return false;
      const unsigned len = r.p[r.pos] | (r.p[r.pos + 1] << 8);
      const unsigned nlen = r.p[r.pos + 2] | (r.p[r.pos + 3] << 8);
      r.pos += 4;
      // The second length is the complement of the first: 5 must be paired with 0xfffa.
      if ((len ^ 0xffffu) != nlen || r.pos + len > r.size) return false;
      out.insert(out.end(), r.p + r.pos, r.p + r.pos + len);
      r.pos += len;
    } else if (type == 1) {
      // These lengths must agree with the ranges in literal.
      std::uint8_t l[288], d[30];
      for (int i = 0; i < 144; ++i) l[i] = 8;
      for (int i = 144; i < 256; ++i) l[i] = 9;
      for (int i = 256; i < 280; ++i) l[i] = 7;
      for (int i = 280; i < 288; ++i) l[i] = 8;
      for (int i = 0; i < 30; ++i) d[i] = 5;
      Huffman lit, dist;
      lit.build(l, 288);
      dist.build(d, 30);
      if (!inflateBlock(r, out, lit, dist)) return false;
    } else if (type == 2) {
      // The three counts are read in the order they are declared, which is their order in the
      // stream.
      const int nlen = static_cast<int>(r.bits(5)) + 257, ndist = static_cast<int>(r.bits(5)) + 1, ncode = static_cast<int>(r.bits(4)) + 4;
      if (nlen > 286 || ndist > 30) return false;
      // Lengths arrive in this order so that the seldom used ones at the end can be left out;
      // those missing stay 0.
      static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
      std::uint8_t lens[320] = {};
      for (int i = 0; i < ncode; ++i) lens[order[i]] = static_cast<std::uint8_t>(r.bits(3));
      Huffman codes;
      if (!codes.build(lens, 19)) return false;
      // Literal and distance lengths form one sequence, because a repeat may run from the first
      // set into the second.
      std::uint8_t all[320] = {};
      int idx = 0;
      while (idx < nlen + ndist) {
        int sym = codes.decode(r);
        if (sym < 0) return false;
        if (sym < 16) {
          all[idx++] = static_cast<std::uint8_t>(sym);
          continue;
        }
        int rep = 0;
        std::uint8_t val = 0;
        // 16 repeats the previous length 3 to 6 times, so it cannot come first. 17 writes 3 to 10
        // zeros and 18 writes 11 to 138.
        if (sym == 16) {
          if (idx == 0) return false;
          val = all[idx - 1];
          rep = 3 + static_cast<int>(r.bits(2));
        } else if (sym == 17) {
          rep = 3 + static_cast<int>(r.bits(3));
        } else {
          rep = 11 + static_cast<int>(r.bits(7));
        }
        // Keeps the writes within the declared counts, at most 286 + 30 = 316 of the 320 places.
        if (idx + rep > nlen + ndist) return false;
        while (rep--) all[idx++] = val;
      }
      Huffman lit, dist;
      if (!lit.build(all, nlen) || !dist.build(all + nlen, ndist)) return false;
      if (!inflateBlock(r, out, lit, dist)) return false;
    } else {
      return false;
    }
    if (r.bad) return false;
  }
  // The Adler-32 of the data follows, on a byte boundary.
  const size_t at = r.pos;
  if (at + 4 > r.size) return false;
  const std::uint32_t want = (std::uint32_t(r.p[at]) << 24) | (std::uint32_t(r.p[at + 1]) << 16) | (std::uint32_t(r.p[at + 2]) << 8) | r.p[at + 3];
  return want == adler32(out.data(), out.size());
}

// ---------------------------------------------------------------- PNG

namespace {

// The stored length counts the data alone, while the checksum covers the four type letters as
// well, hence start after the length.
void chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  const auto len = static_cast<std::uint32_t>(data.size());
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(len >> s));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const std::uint32_t c = crc32(out.data() + start, out.size() - start);
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(c >> s));
}

// Picks whichever of left, above and upper left is closest to a + b - c. For 10, 20, 12 that is
// 18, so 20 wins. The tie order a, b, c is part of the format.
int paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

std::uint32_t be32(const std::uint8_t* p) { return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3]; }

}  // namespace

std::vector<std::uint8_t> encode(int width, int height, const std::uint8_t* rgba, bool keepAlpha) {
  const int ch = keepAlpha ? 4 : 3;
  const size_t stride = static_cast<size_t>(width) * ch;
  std::vector<std::uint8_t> raw;
  raw.reserve((stride + 1) * height);
  // The row above the first one counts as zeros.
  std::vector<std::uint8_t> row(stride), prevRow(stride, 0), best(stride), trial(stride);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      for (int k = 0; k < ch; ++k) row[static_cast<size_t>(x) * ch + k] = rgba[(static_cast<size_t>(y) * width + x) * 4 + k];
    // Pick the filter with the smallest sum of absolute differences (the usual heuristic).
    long bestScore = -1;
    int bestType = 0;
    for (int type = 0; type < 5; ++type) {
      long score = 0;
      for (size_t i = 0; i < stride; ++i) {
        // Neighbours are taken ch bytes back, so a channel is predicted from the same channel of
        // the pixel to the left; outside the image they are 0.
        const int a = i >= static_cast<size_t>(ch) ? row[i - ch] : 0, b = prevRow[i], c = i >= static_cast<size_t>(ch) ? prevRow[i - ch] : 0;
        const int pred = type == 0 ? 0 : type == 1 ? a : type == 2 ? b : type == 3 ? (a + b) / 2 : paeth(a, b, c);
        // The difference wraps at 256 and the reader's addition wraps back. For the score it
        // counts as signed, so 255 weighs 1.
        trial[i] = static_cast<std::uint8_t>(row[i] - pred);
        score += trial[i] < 128 ? trial[i] : 256 - trial[i];
      }
      if (bestScore < 0 || score < bestScore) {
        bestScore = score;
        bestType = type;
        // Swapping saves a copy; trial is overwritten in full by the next filter.
        best.swap(trial);
      }
    }
    raw.push_back(static_cast<std::uint8_t>(bestType));
    raw.insert(raw.end(), best.begin(), best.end());
    // The next row is predicted from unfiltered bytes, so row is kept here rather than best.
    prevRow.swap(row);
    row.resize(stride);
  }
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<std::uint8_t> ihdr;
  for (std::uint32_t v : {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)})
    for (int s = 24; s >= 0; s -= 8) ihdr.push_back(static_cast<std::uint8_t>(v >> s));
  // Bit depth 8, colour type 6 with alpha or 2 without, then zeros for compression, filter method
  // and no interlacing.
  ihdr.insert(ihdr.end(), {8, static_cast<std::uint8_t>(keepAlpha ? 6 : 2), 0, 0, 0});
  chunk(out, "IHDR", ihdr);
  chunk(out, "IDAT", zlibCompress(raw));
  chunk(out, "IEND", {});
  return out;
}

std::string write(const std::string& file, int width, int height, const std::uint8_t* rgba, bool keepAlpha) {
  // encode does not check its arguments, so they are checked here, before the file is opened and
  // emptied.
  if (width <= 0 || height <= 0 || !rgba) return "no image to write";
  const auto bytes = encode(width, height, rgba, keepAlpha);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return "cannot write '" + file + "'";
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return out ? std::string() : "cannot write '" + file + "'";
}

std::string decode(const std::vector<std::uint8_t>& b, Image& img) {
  static const std::uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (b.size() < 8 || std::memcmp(b.data(), sig, 8) != 0) return "not a PNG file";
  size_t pos = 8;
  int w = 0, h = 0, type = -1;
  std::vector<std::uint8_t> idat;
  // 12 bytes are the least a chunk takes: length, type and checksum around no data.
  while (pos + 12 <= b.size()) {
    const std::uint32_t len = be32(&b[pos]);
    if (pos + 12 + len > b.size()) return "truncated chunk";
    const std::string t(reinterpret_cast<const char*>(&b[pos + 4]), 4);
    const std::uint8_t* d = &b[pos + 8];
    if (crc32(&b[pos + 4], len + 4) != be32(&b[pos + 8 + len])) return "damaged chunk " + t + " (checksum)";
    if (t == "IHDR") {
      if (len < 13) return "bad IHDR";
      w = static_cast<int>(be32(d));
      h = static_cast<int>(be32(d + 4));
      type = d[9];
      if (d[8] != 8 || d[12] != 0 || (type != 0 && type != 2 && type != 6)) return "only 8-bit grey, RGB and RGBA without interlace are read";
      // A size too large for int turns negative in the cast and is refused here as well.
      if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return "bad image size";
    } else if (t == "IDAT") {
      // One zlib stream may be spread over several chunks, so they are joined before
      // decompressing. Chunks of other types are passed over once their checksum is verified.
      idat.insert(idat.end(), d, d + len);
    } else if (t == "IEND") {
      break;
    }
    pos += 12 + len;
  }
  if (type < 0) return "no IHDR";
  std::vector<std::uint8_t> raw;
  if (!zlibDecompress(idat.data(), idat.size(), raw)) return "bad compressed data";
  const int ch = type == 0 ? 1 : type == 2 ? 3 : 4;
  const size_t stride = static_cast<size_t>(w) * ch;
  // Each row carries one byte more than its pixels, naming its filter.
  if (raw.size() < (stride + 1) * h) return "image data too short";
  std::vector<std::uint8_t> prev(stride, 0), cur(stride);
  img.width = w;
  img.height = h;
  // Filling with 255 makes grey and RGB images opaque, since the loop below does not write their
  // alpha.
  img.rgba.assign(static_cast<size_t>(w) * h * 4, 255);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* src = &raw[y * (stride + 1)];
    const int f = src[0];
    for (size_t i = 0; i < stride; ++i) {
      const int a = i >= static_cast<size_t>(ch) ? cur[i - ch] : 0, bb = prev[i], c = i >= static_cast<size_t>(ch) ? prev[i - ch] : 0;
      // Uses bytes of cur already restored to the left, so the row must be worked from left to
      // right. Real predictions are never negative, which leaves -1 to mark an unknown filter. In
      // that case img is already partly filled.
      const int pred = f == 0 ? 0 : f == 1 ? a : f == 2 ? bb : f == 3 ? (a + bb) / 2 : f == 4 ? paeth(a, bb, c) : -1;
      if (pred < 0) return "bad row filter";
      cur[i] = static_cast<std::uint8_t>(src[1 + i] + pred);
    }
    for (int x = 0; x < w; ++x) {
      std::uint8_t* o = &img.rgba[(static_cast<size_t>(y) * w + x) * 4];
      if (ch == 1) o[0] = o[1] = o[2] = cur[x];
      else
        for (int k = 0; k < ch; ++k) o[k] = cur[static_cast<size_t>(x) * ch + k];
    }
    prev.swap(cur);
  }
  return {};
}

std::string read(const std::string& file, Image& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return "cannot open '" + file + "'";
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string e = decode(bytes, out);
  // Decoding errors get the file name in front; an empty string still means success.
  return e.empty() ? e : file + ": " + e;
}

}  // namespace patrol::png
