#pragma once
// Seedable random whole numbers (deterministic for a given --seed).
#include <cstdint>
#include <random>

namespace patrol {

class Random {
 public:
  void seed(std::uint64_t s) { gen_.seed(s); }
  // Uniform in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
  int range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(gen_);
  }
  float range(float a, float b) { return std::uniform_real_distribution<float>(a, b)(gen_); }
  double unit() { return std::uniform_real_distribution<double>(0.0, 1.0)(gen_); }
  std::mt19937_64& generator() { return gen_; }

 private:
  std::mt19937_64 gen_{1};
};

}  // namespace patrol
