// The display language on Windows.
// Supports: the user's display (user-interface) language, GetUserDefaultUILanguage, read once:
// Japanese for any Japanese variant, English for every other language.
// Does not: follow a change of the display language while the tool runs (Windows asks the user
// to sign out for it anyway).

#include <windows.h>

#include "platform/language.h"

namespace rectiq::platform {

namespace {

class DisplayLanguage : public UserLanguage {
 public:
  Language Current() override {
    static const Language language = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE
                                         ? Language::kJapanese
                                         : Language::kEnglish;
    return language;
  }
};

}  // namespace

template <>
UserLanguage& Seam<UserLanguage>::Default() {
  static DisplayLanguage language;
  return language;
}

}  // namespace rectiq::platform
