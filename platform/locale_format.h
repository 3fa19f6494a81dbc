#pragma once
// Numbers as the user reads them: the decimal separator of the user's locale settings.

#include <string>

#include "platform/seam.h"

namespace rectiq::platform {

class LocaleSettings {
 public:
  virtual ~LocaleSettings() = default;
  virtual char DecimalSeparator() = 0;
};

using LocaleSeam = Seam<LocaleSettings>;

// A fixed separator, for tests and for text that must not depend on the locale.
class FixedLocale : public LocaleSettings {
 public:
  explicit FixedLocale(char separator) : separator_(separator) {}
  char DecimalSeparator() override { return separator_; }

 private:
  char separator_;
};

// "%.3f": exactly three decimals, rounded to nearest.
std::string FormatFixed3(double value, char separator);
inline std::string FormatFixed3(double value) {
  return FormatFixed3(value, LocaleSeam::Current().DecimalSeparator());
}

// The general format with up to 15 significant digits: the shortest text of the value rounded
// to 15 significant digits, without trailing zeros or a trailing separator; scientific notation
// (mantissa, "E", exponent with a minus sign only when negative, no leading zeros) only for
// magnitudes below 0.00001 or with more than 15 integer digits. 0.25, 310.25, 1E-6, 1.5E20.
std::string FormatGeneral(double value, char separator);
inline std::string FormatGeneral(double value) {
  return FormatGeneral(value, LocaleSeam::Current().DecimalSeparator());
}

}  // namespace rectiq::platform
