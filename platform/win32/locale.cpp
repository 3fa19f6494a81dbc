// The user's decimal separator on Windows.
// Supports: the separator of the user's regional settings (GetLocaleInfoEx with
// LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL), read at each use, so a change made in the settings
// while the tool runs shows in the next number.
// Does not: hold a separator of more than one character or outside ASCII (our text is UTF-8 and
// the separator a single char); such settings, and a failed read, give '.'.

#include <windows.h>

#include "platform/locale_format.h"

namespace rectiq::platform {

namespace {

class UserLocale : public LocaleSettings {
 public:
  char DecimalSeparator() override {
    wchar_t text[8] = {};  // LOCALE_SDECIMAL holds at most four characters and the terminator
    const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, text, 8);
    // The length counts the terminator.
    if (length == 2 && text[0] > L' ' && text[0] < 0x7F) return char(text[0]);
    return '.';
  }
};

}  // namespace

template <>
LocaleSettings& Seam<LocaleSettings>::Default() {
  static UserLocale locale;
  return locale;
}

}  // namespace rectiq::platform
