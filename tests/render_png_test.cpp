// Screenshots are PNG files made by our own writer; the reader compares them in tests. Both
// must agree with each other and with other tools' files, and bad files must not crash.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/render/Png.h"
#include "support/GameRun.h"

using namespace patrol;

namespace {

std::vector<std::uint8_t> pattern(int w, int h, int kind) {
  std::vector<std::uint8_t> px(static_cast<size_t>(w) * h * 4);
  std::mt19937 rng(7);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      switch (kind) {
        case 0: p[0] = p[1] = p[2] = 40; break;  // flat
        case 1:  // gradient
          p[0] = static_cast<std::uint8_t>(x * 255 / std::max(1, w - 1));
          p[1] = static_cast<std::uint8_t>(y * 255 / std::max(1, h - 1));
          p[2] = 128;
          break;
        default:  // noise: nothing to compress
          p[0] = static_cast<std::uint8_t>(rng());
          p[1] = static_cast<std::uint8_t>(rng());
          p[2] = static_cast<std::uint8_t>(rng());
      }
      p[3] = static_cast<std::uint8_t>(kind == 2 ? rng() : 255);
    }
  return px;
}

}  // namespace

TEST(Png, WhatIsWrittenReadsBackExactly) {
  struct Case {
    int w, h, kind;
    bool alpha;
  };
  const Case cases[] = {{1, 1, 0, false}, {640, 360, 0, false}, {333, 77, 1, false}, {64, 64, 2, true}, {300, 1, 2, false}};
  for (const Case& c : cases) {
    const auto px = pattern(c.w, c.h, c.kind);
    png::Image img;
    ASSERT_EQ(png::decode(png::encode(c.w, c.h, px.data(), c.alpha), img), "") << c.w << "x" << c.h;
    ASSERT_EQ(img.width, c.w);
    ASSERT_EQ(img.height, c.h);
    for (size_t i = 0; i < px.size(); ++i) {
      if (!c.alpha && i % 4 == 3) continue;
      ASSERT_EQ(img.rgba[i], px[i]) << "byte " << i << " of " << c.w << "x" << c.h;
    }
  }
  // A flat screen compresses to almost nothing.
  const auto flat = pattern(1280, 720, 0);
  EXPECT_LT(png::encode(1280, 720, flat.data()).size(), 20000u);
}

TEST(Png, ReadsFilesOfOtherToolsAndRefusesBrokenOnes) {
  const std::string dir = test::freshDir("png");
  if (std::system("command -v convert > /dev/null 2>&1") == 0) {
    // ImageMagick writes dynamic Huffman blocks and its own filters.
    const std::string file = dir + "/im.png";
    ASSERT_EQ(std::system(("convert -size 97x41 gradient:red-blue -depth 8 -define png:color-type=2 " + file).c_str()), 0);
    png::Image img;
    ASSERT_EQ(png::read(file, img), "");
    EXPECT_EQ(img.width, 97);
    EXPECT_EQ(img.height, 41);
    EXPECT_GT(img.rgba[0], 200);                             // red at the top
    EXPECT_GT(img.rgba[(static_cast<size_t>(40) * 97) * 4 + 2], 200);  // blue at the bottom
  }
  const auto px = pattern(50, 20, 1);
  const auto good = png::encode(50, 20, px.data());
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* what;
  };
  std::vector<Case> bad = {{{}, "empty"}, {{1, 2, 3, 4, 5, 6, 7, 8, 9}, "not a PNG"}, {std::vector<std::uint8_t>(good.begin(), good.begin() + 60), "truncated"}};
  auto flipped = good;
  flipped[flipped.size() / 2] ^= 0xff;
  bad.push_back({flipped, "a damaged byte in the data"});
  for (auto& c : bad) {
    png::Image img;
    EXPECT_NE(png::decode(c.bytes, img), "") << c.what;
  }
  png::Image none;
  EXPECT_NE(png::read(dir + "/missing.png", none), "");
}
