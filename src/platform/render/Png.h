#pragma once
// PNG images, written and read with our own deflate: screenshots (writer) and image
// comparisons in tests (reader). The writer compresses with LZ77 and the fixed Huffman codes;
// the reader takes stored, fixed and dynamic blocks, 8-bit grey, RGB and RGBA, no interlace.
#include <cstdint>
#include <string>
#include <vector>

namespace patrol::png {

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4, top row first
};

// PNG bytes of an RGBA image (top row first); alpha is dropped when `keepAlpha` is false.
std::vector<std::uint8_t> encode(int width, int height, const std::uint8_t* rgba, bool keepAlpha = false);
// Writes the file; "" on success, else the reason.
std::string write(const std::string& file, int width, int height, const std::uint8_t* rgba, bool keepAlpha = false);
// Reads a file into RGBA; "" on success, else the reason.
std::string read(const std::string& file, Image& out);
std::string decode(const std::vector<std::uint8_t>& bytes, Image& out);

// zlib streams (exposed for tests).
std::vector<std::uint8_t> zlibCompress(const std::vector<std::uint8_t>& data);
bool zlibDecompress(const std::uint8_t* data, size_t size, std::vector<std::uint8_t>& out);

}  // namespace patrol::png
