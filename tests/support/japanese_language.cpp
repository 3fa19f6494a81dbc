// Linked into every test binary: the tests run in Japanese, the tool's first language, whatever
// the system's display language is (Windows under Wine says English), because the tests that
// check texts check the Japanese ones byte for byte. A test of another language puts its own in
// place for its scope.

#include <gtest/gtest.h>

#include <optional>

#include "platform/language.h"

namespace {

class JapaneseLanguage : public ::testing::Environment {
 public:
  void SetUp() override { use_.emplace(japanese_); }
  void TearDown() override { use_.reset(); }

 private:
  rectiq::platform::FixedLanguage japanese_{rectiq::platform::Language::kJapanese};
  std::optional<rectiq::platform::LanguageSeam::ScopedOverride> use_;
};

[[maybe_unused]] const ::testing::Environment* const kJapanese =
    ::testing::AddGlobalTestEnvironment(new JapaneseLanguage);

}  // namespace
