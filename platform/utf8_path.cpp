#include "platform/utf8_path.h"

namespace rectiq::platform {

// A plain std::string would be taken in the ANSI code page on Windows, which cannot hold every
// file name; the char8_t forms convert from and to UTF-8 on every system.
std::filesystem::path PathFromUtf8(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace rectiq::platform
