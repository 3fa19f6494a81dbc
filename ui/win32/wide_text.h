#pragma once
// UTF-8 inside, UTF-16 at the Win32 calls.

#include <string>
#include <string_view>

namespace rectiq::ui::win32 {

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

}  // namespace rectiq::ui::win32
