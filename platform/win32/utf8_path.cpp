// UTF-8 file names as paths, long ones in the form that passes MAX_PATH.
#include "platform/utf8_path.h"

namespace rectiq::platform {

namespace {

// Windows' file functions stop at MAX_PATH (260 units, 248 for a folder to create) unless the
// path comes in the \\?\ form, which the system takes as it stands: absolute, with backslashes,
// and without "." and ".." (it resolves none of them).
constexpr std::size_t kLongPathFrom = 248;
constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
constexpr std::wstring_view kLongUncPrefix = L"\\\\?\\UNC\\";

std::filesystem::path LongForm(const std::filesystem::path& path) {
  // Relative paths are left alone: they are also name parts that are joined to folders later.
  if (!path.is_absolute() || path.native().size() < kLongPathFrom ||
      path.native().starts_with(kLongPrefix)) {
    return path;
  }
  std::filesystem::path full = path;
  full = full.lexically_normal();
  full.make_preferred();
  const std::wstring& normal = full.native();
  if (normal.starts_with(L"\\\\")) return std::wstring(kLongUncPrefix) + normal.substr(2);
  return std::wstring(kLongPrefix) + normal;
}

}  // namespace

// A plain std::string would be taken in the ANSI code page on Windows, which cannot hold every
// file name; the char8_t forms convert from and to UTF-8 on every system.
std::filesystem::path PathFromUtf8(const std::string& utf8) {
  std::filesystem::path path(std::u8string(utf8.begin(), utf8.end()));
  path = LongForm(path);
  return path;
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  // Back in the form the user knows.
  if (text.starts_with(u8"\\\\?\\UNC\\")) {
    text = u8"\\\\" + text.substr(8);
  } else if (text.starts_with(u8"\\\\?\\")) {
    text = text.substr(4);
  }
  return std::string(text.begin(), text.end());
}

}  // namespace rectiq::platform
