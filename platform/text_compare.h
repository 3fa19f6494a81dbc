#pragma once
// Comparing text without regard to letter case, as the sorted list box and the profile (INI)
// functions do.

#include <string_view>

namespace rectiq::platform {

// The lower-case partner of `c` for the Latin, Greek, Cyrillic and full-width Latin letters;
// every other character stands for itself.
char32_t FoldCase(char32_t c);

// <0, 0 or >0 as UTF-8 `a` sorts before, with or after `b` when letter case is ignored:
// character by character after FoldCase, a shorter text before a longer one it begins.
int CompareTextIgnoringCase(std::string_view a, std::string_view b);
inline bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  return CompareTextIgnoringCase(a, b) == 0;
}

}  // namespace rectiq::platform
