#include "platform/executable_path.h"

namespace rectiq::platform {

namespace {

// Where '\\' separates folders, '/' does too.
std::size_t LastSeparator(std::string_view path) {
  return kPathDelimiter == '\\' ? path.find_last_of("\\/") : path.rfind('/');
}

}  // namespace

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
