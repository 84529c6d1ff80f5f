#pragma once
// Numbers typed by a person (command-line options, script commands): plain decimal only, so
// "0x10", "1e300 frames" or a count that does not fit are refused rather than read as some
// other number. Whole numbers are digits with an optional leading '-'; decimals may have a
// fraction and an exponent but must be finite.
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "platform/compat/Charconv.h"

namespace patrol::numbers {

template <class Int>
bool parseWhole(const std::string& s, Int& out) {
  if (s.empty()) return false;
  const char* b = s.data();
  const char* e = s.data() + s.size();
  if (*b == '+') return false;
  if (*b == '-' && (s.size() == 1 || b[1] < '0' || b[1] > '9')) return false;
  Int v{};
  const auto [end, ec] = std::from_chars(b, e, v, 10);
  if (ec != std::errc() || end != e) return false;
  out = v;
  return true;
}

inline bool parseDecimal(const std::string& s, double& out) {
  if (s.empty()) return false;
  const char* b = s.data();
  const char* e = s.data() + s.size();
  double v = 0.0;
  const auto [end, ec] = compat::fromChars(b, e, v);
  if (ec != std::errc() || end != e || !std::isfinite(v)) return false;
  out = v;
  return true;
}

}  // namespace patrol::numbers
