#pragma once
// Whether a text holds Japanese: kana, CJK ideographs, CJK punctuation or full-width forms, as
// the tool's Japanese texts do and its English ones must not.

#include <cstdint>
#include <string_view>

namespace rectiq::testing {

inline bool HoldsJapanese(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    const auto byte = std::uint8_t(utf8[i]);
    const int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    std::uint32_t code = length == 1 ? byte : byte & (0x7F >> length);
    for (int k = 1; k < length && i + k < utf8.size(); ++k) {
      code = (code << 6) | (std::uint8_t(utf8[i + k]) & 0x3F);
    }
    if ((code >= 0x3000 && code <= 0x30FF) || (code >= 0x4E00 && code <= 0x9FFF) ||
        (code >= 0xFF00 && code <= 0xFFEF)) {
      return true;
    }
    i += std::size_t(length);
  }
  return false;
}

}  // namespace rectiq::testing
