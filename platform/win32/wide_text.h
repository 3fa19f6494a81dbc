#pragma once
// UTF-16 for Win32 and COM calls; inside the tool text is UTF-8.

#include <string>
#include <string_view>

#include "platform/text_encoding.h"

namespace rectiq::platform::win32 {

// wchar_t is a UTF-16 code unit on Windows, so the portable conversions serve as they are.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

inline std::wstring WideFromUtf8(std::string_view text) {
  const std::u16string wide = Utf16FromUtf8(text);
  return std::wstring(wide.begin(), wide.end());
}

inline std::string Utf8FromWide(std::wstring_view text) {
  return Utf8FromUtf16(
      std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

}  // namespace rectiq::platform::win32
