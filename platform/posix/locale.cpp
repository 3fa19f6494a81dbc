// The user's decimal separator on Linux.
#include <clocale>
#include <cstdlib>
#include <string>

#include "platform/locale_format.h"

namespace rectiq::platform {

namespace {

// The user's separator as the C library's locale from the environment tells it (LC_NUMERIC).
class PosixLocale : public LocaleSettings {
 public:
  char DecimalSeparator() override {
    static const char separator = [] {
      const char* name = std::getenv("LC_ALL");
      if (!name || !*name) name = std::getenv("LC_NUMERIC");
      if (!name || !*name) name = std::getenv("LANG");
      char result = '.';
      if (name && *name) {
        const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
        if (std::setlocale(LC_NUMERIC, name)) {
          const char* point = std::localeconv()->decimal_point;
          if (point && point[0] && !point[1]) result = point[0];
        }
        std::setlocale(LC_NUMERIC, previous.c_str());
      }
      return result;
    }();
    return separator;
  }
};

}  // namespace

template <>
LocaleSettings& Seam<LocaleSettings>::Default() {
  static PosixLocale locale;
  return locale;
}

}  // namespace rectiq::platform
