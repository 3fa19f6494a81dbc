#pragma once
// The language the tool speaks: Japanese, the tool's first language, or English for everyone
// else. By default the user's display language chooses; start-up may put the settings file's
// choice in its place for the run.

#include <optional>
#include <string_view>

#include "platform/seam.h"

namespace rectiq::platform {

enum class Language { kJapanese, kEnglish };

class UserLanguage {
 public:
  virtual ~UserLanguage() = default;
  virtual Language Current() = 0;
};

using LanguageSeam = Seam<UserLanguage>;

inline Language CurrentLanguage() {
  return LanguageSeam::Current().Current();
}

// One language whatever the system says: the settings file's choice, the demo's option, tests.
class FixedLanguage : public UserLanguage {
 public:
  explicit FixedLanguage(Language language) : language_(language) {}
  Language Current() override { return language_; }

 private:
  Language language_;
};

// "ja" and "en", as the settings file and the command line write them; nothing for another text.
std::optional<Language> LanguageFromCode(std::string_view code);

}  // namespace rectiq::platform
