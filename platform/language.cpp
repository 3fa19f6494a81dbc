#include "platform/language.h"

#include "platform/ascii_case.h"

namespace rectiq::platform {

std::optional<Language> LanguageFromCode(std::string_view code) {
  if (SameAsciiIgnoringCase(code, "ja")) return Language::kJapanese;
  if (SameAsciiIgnoringCase(code, "en")) return Language::kEnglish;
  return std::nullopt;
}

}  // namespace rectiq::platform
