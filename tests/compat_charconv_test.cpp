// The browser build reads decimal numbers (script commands, options, scene templates) with its
// own reader, its C++ library having no floating-point from_chars: it must take and refuse
// exactly what the desktop's library does, where it stops and what it reads.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>

#include "platform/compat/Charconv.h"

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
TEST(CompatCharconv, ThePortableReaderReadsAsTheLibraryDoes) {
  const char* const cases[] = {
      "0", "7", "-2.5", "1e3", "1E-3", "2.5e+10", ".5", "5.", "-.5", "007.25", "1e", "1e+", "1ex", "1.5e-3xyz", "1,5",
      "", "-", ".", "-.", "+1", " 1", "0x10", "inf", "-inf", "INF", "Infinity", "infinit", "nan", "NaN", "abc",
      "1e400", "-1e400", "1e-400", "123456789012345678901234567890", "0.1000000000000000055511151231257827",
  };
  for (const char* text : cases) {
    const std::string s = text;
    double want = 42.0, got = 42.0;
    const auto a = std::from_chars(s.data(), s.data() + s.size(), want, std::chars_format::general);
    const auto b = patrol::compat::fromCharsPortable(s.data(), s.data() + s.size(), got);
    EXPECT_EQ(a.ec, b.ec) << "'" << s << "'";
    EXPECT_EQ(a.ptr - s.data(), b.ptr - s.data()) << "'" << s << "'";
    if (std::isnan(want)) EXPECT_TRUE(std::isnan(got)) << "'" << s << "'";
    else EXPECT_EQ(want, got) << "'" << s << "'";
  }
}
#endif
