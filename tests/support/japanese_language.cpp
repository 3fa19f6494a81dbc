// Linked into every test binary: the tests run in Japanese, the tool's first language, whatever
// the system's display language is (Windows under Wine says English), because the tests that
// check texts check the Japanese ones byte for byte. A test of another language puts its own in
// place for its scope.

#include "platform/language.h"

namespace {

struct JapaneseForTheRun {
  rectiq::platform::FixedLanguage japanese{rectiq::platform::Language::kJapanese};
  rectiq::platform::LanguageSeam::ScopedOverride use{japanese};
};

// Set before the tests' own namespace-scope tables are made: a table may hold a text made into a
// string at its start, which must read in Japanese as the tests expect.
__attribute__((init_priority(101))) JapaneseForTheRun japaneseForTheRun;

}  // namespace
