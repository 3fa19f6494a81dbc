// The text table: every text in both languages, the English ones free of Japanese, and a text
// held in a constant reading in the language of the moment.

#include "platform/texts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/japanese_text.h"

namespace rectiq::platform {
namespace {

using testing::HoldsJapanese;

TEST(TextsTest, EveryTextIsWrittenInBothLanguagesAndTheEnglishOneHoldsNoJapanese) {
  EXPECT_TRUE(HoldsJapanese("元画像"));  // what the check below relies on
  EXPECT_FALSE(HoldsJapanese("Source (x) - 1.5 px"));
  for (int k = 0; k < int(TextKey::kCount); ++k) {
    SCOPED_TRACE(k);
    const std::string japanese = TextIn(TextKey(k), Language::kJapanese);
    const std::string english = TextIn(TextKey(k), Language::kEnglish);
    EXPECT_FALSE(japanese.empty());
    EXPECT_FALSE(english.empty());
    EXPECT_FALSE(HoldsJapanese(english)) << english;
  }
}

TEST(TextsTest, ATextReadsInTheLanguageOfTheMomentWhereverItBecomesAString) {
  static constexpr Text kSource{TextKey::kSourceLabel};
  for (const auto& [language, expected] :
       {std::pair{Language::kJapanese, "元画像"}, std::pair{Language::kEnglish, "Source"}}) {
    FixedLanguage fixed(language);
    const LanguageSeam::ScopedOverride use(fixed);
    const std::string text = kSource;
    EXPECT_EQ(text, expected);
    EXPECT_EQ(kSource + std::string(": a"), expected + std::string(": a"));
    EXPECT_EQ(std::string("a: ") + kSource, "a: " + std::string(expected));
    EXPECT_TRUE(std::string(expected) == kSource);
    EXPECT_FALSE(std::string("other") == kSource);
  }
}

TEST(TextsTest, LanguageCodesOfTheSettingsFileAndTheCommandLine) {
  const struct {
    const char* code;
    std::optional<Language> language;
  } cases[] = {
      {"ja", Language::kJapanese}, {"JA", Language::kJapanese}, {"en", Language::kEnglish},
      {"En", Language::kEnglish},  {"", std::nullopt},          {"de", std::nullopt},
      {"english", std::nullopt},   {"ja ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(LanguageFromCode(c.code), c.language) << c.code;
}

}  // namespace
}  // namespace rectiq::platform
