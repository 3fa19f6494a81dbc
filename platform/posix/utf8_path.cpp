// UTF-8 file names as paths; the system takes the bytes as they are.
#include "platform/utf8_path.h"

namespace rectiq::platform {

// The char8_t forms convert from and to UTF-8 whatever the process's locale.
std::filesystem::path PathFromUtf8(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace rectiq::platform
