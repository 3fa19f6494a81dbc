#pragma once
// Letter case of ASCII letters only, for the names that automation, ProgIDs, commands and DXF
// filters compare without regard to case: those are ASCII by definition, and a locale or a
// Unicode fold must not change how they match (for Unicode text see text_compare.h).

#include <algorithm>
#include <string>
#include <string_view>

namespace rectiq::platform {

constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

inline std::string AsciiUpperCase(std::string text) {
  for (char& c : text) c = AsciiUpper(c);
  return text;
}

inline bool SameAsciiIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

// An ordering of maps keyed by such names.
struct AsciiNoCaseLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return AsciiUpper(x) < AsciiUpper(y);
    });
  }
};

}  // namespace rectiq::platform
