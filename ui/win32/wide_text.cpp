/*
 * Converts text between UTF-8 and the wide strings of Win32 by copying UTF-16 units unchanged,
 * which works only while both character types have the same size.
 */
#include "ui/win32/wide_text.h"

#include "platform/text_encoding.h"

namespace rectiq::ui::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide characters are UTF-16 units");

std::wstring Wide(std::string_view utf8) {
  const std::u16string units = platform::Utf16FromUtf8(utf8);
  return std::wstring(units.begin(), units.end());
}

std::string Utf8(std::wstring_view wide) {
  return platform::Utf8FromUtf16(std::u16string(wide.begin(), wide.end()));
}

}  // namespace rectiq::ui::win32
