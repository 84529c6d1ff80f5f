#pragma once
// Decimal numbers read exactly as std::from_chars reads them (the "general" format: an
// optional '-', digits with an optional fraction, an optional exponent; "inf" and "nan"; no
// '+', no leading spaces, no hexadecimal; never the locale's), for a C++ library whose
// from_chars has no floating-point overloads (the browser toolchain's).
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>
#include <system_error>

namespace patrol::compat {

// The reading of fromChars() without the library's: what the browser build uses, compiled
// everywhere so that the desktop's tests compare it with the library's.
inline std::from_chars_result fromCharsPortable(const char* first, const char* last, double& value) {
  const char* p = first;
  if (p < last && *p == '-') ++p;
  auto word = [&](const char* w) -> const char* {
    const char* q = p;
    for (; *w; ++w, ++q)
      if (q >= last || (*q | 0x20) != *w) return nullptr;
    return q;
  };
  const char* end = word("infinity");
  if (!end) end = word("inf");
  if (!end) end = word("nan");
  if (!end) {
    const char* q = p;
    bool digits = false;
    for (; q < last && *q >= '0' && *q <= '9'; ++q) digits = true;
    if (q < last && *q == '.')
      for (++q; q < last && *q >= '0' && *q <= '9'; ++q) digits = true;
    if (!digits) return {first, std::errc::invalid_argument};
    end = q;
    if (q < last && (*q == 'e' || *q == 'E')) {
      const char* e = q + 1;
      if (e < last && (*e == '+' || *e == '-')) ++e;
      const char* d = e;
      while (e < last && *e >= '0' && *e <= '9') ++e;
      if (e > d) end = e;
    }
  }
  const std::string text(first, end);  // strtod reads the C locale's decimal point here
  errno = 0;
  const double v = std::strtod(text.c_str(), nullptr);
  if (errno == ERANGE) return {end, std::errc::result_out_of_range};
  value = v;
  return {end, std::errc()};
}

inline std::from_chars_result fromChars(const char* first, const char* last, double& value) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
  return std::from_chars(first, last, value, std::chars_format::general);
#else
  return fromCharsPortable(first, last, value);
#endif
}

}  // namespace patrol::compat
