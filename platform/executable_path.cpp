#include "platform/executable_path.h"

#include <filesystem>
#include <system_error>

#include "platform/file_error.h"

namespace rectiq::platform {

namespace {

// Both separators count on Windows; elsewhere only '/'.
std::size_t LastSeparator(std::string_view path) {
#ifdef _WIN32
  return path.find_last_of("\\/");
#else
  return path.rfind('/');
#endif
}

}  // namespace

#ifndef _WIN32
namespace {

class ProcExecutableLocation : public ExecutableLocation {
 public:
  std::string Path() override {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) throw FileError("cannot find the running executable: " + error.message());
    return path.string();
  }
};

}  // namespace

template <>
ExecutableLocation& Seam<ExecutableLocation>::Default() {
  static ProcExecutableLocation location;
  return location;
}
#endif

std::string ExecutablePath() {
  return ExecutableLocationSeam::Current().Path();
}

std::string ExecutableFolder() {
  const std::string path = ExecutablePath();
  const std::size_t separator = LastSeparator(path);
  return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

std::string ExecutablePathWithExtension(std::string_view extension) {
  std::string path = ExecutablePath();
  const std::size_t separator = LastSeparator(path);
  const std::size_t dot = path.rfind('.');
  const bool hasExtension =
      dot != std::string::npos && (separator == std::string::npos || dot > separator + 1);
  if (hasExtension) path.erase(dot);
  return path + std::string(extension);
}

}  // namespace rectiq::platform
