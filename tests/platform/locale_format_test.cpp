/*
 * Pins the exact text FormatGeneral and FormatFixed3 give for a double by comparing each result
 * with a literal. Most calls pass the decimal separator; the last two leave it out and take it
 * from the locale installed through LocaleSeam.
 */
#include "platform/locale_format.h"

#include <gtest/gtest.h>

namespace rectiq::platform {
namespace {

// Among these cases 0.00001 stays plain and 1e-6 takes an exponent, as does 1234567890123456,
// whose sixteen digits are rounded to fifteen.
TEST(FormatGeneral, FifteenSignificantDigitsWithoutTrailingZeros) {
  const struct {
    double value;
    const char* point;
    const char* comma;
  } cases[] = {
      {0.25, "0.25", "0,25"},
      {310.25, "310.25", "310,25"},
      {120.5, "120.5", "120,5"},
      {100, "100", "100"},
      {-2.5, "-2.5", "-2,5"},
      {0, "0", "0"},
      {0.1 + 0.2, "0.3", "0,3"},  // rounded to 15 digits, not 0.30000000000000004
      {0.00001, "0.00001", "0,00001"},
      {1e-6, "1E-6", "1E-6"},
      {-1.25e-7, "-1.25E-7", "-1,25E-7"},
      {123456789012345.0, "123456789012345", "123456789012345"},
      {1234567890123456.0, "1.23456789012346E15", "1,23456789012346E15"},
      {1.5e20, "1.5E20", "1,5E20"},
      {9.9999999999999999e4, "100000", "100000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatGeneral(c.value, '.'), c.point) << c.point;
    EXPECT_EQ(FormatGeneral(c.value, ','), c.comma) << c.point;
  }
}

TEST(FormatFixed3, ExactlyThreeDecimalsInTheUsersSeparator) {
  EXPECT_EQ(FormatFixed3(511.9, '.'), "511.900");
  // The value rounds to zero but keeps its minus sign.
  EXPECT_EQ(FormatFixed3(-0.0004, ','), "-0,000");
  EXPECT_EQ(FormatFixed3(90.0, ','), "90,000");
  FixedLocale comma(',');
  LocaleSeam::ScopedOverride use(comma);
  EXPECT_EQ(FormatFixed3(1.5), "1,500");
  EXPECT_EQ(FormatGeneral(1.5), "1,5");
}

}  // namespace
}  // namespace rectiq::platform
