// The display language on Linux.
// Supports: Japanese, the language every output of the tool had before it spoke English, so the
// demo and the tests give what they always gave.
// Does not: read the desktop's language (LANG, LC_MESSAGES); English is asked for by the
// settings file or `rectiq-cli demo --language en`.

#include "platform/language.h"

namespace rectiq::platform {

template <>
UserLanguage& Seam<UserLanguage>::Default() {
  static FixedLanguage language(Language::kJapanese);
  return language;
}

}  // namespace rectiq::platform
