#pragma once

#include <stdexcept>
#include <string>
#include <system_error>

namespace rectiq::platform {

// A file that cannot be read, written, renamed or created.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The C library's text for an errno value.
inline std::string ErrnoText(int error) {
  return std::generic_category().message(error);
}

// What opening `path` for reading meets when it names a folder, a pipe or a device.
[[noreturn]] inline void ThrowNotAFile(const std::string& path, bool folder) {
  throw FileError(
      "cannot open " + path +
      (folder ? ": it is a folder" : ": it is not a regular file (a pipe or a device)"));
}

}  // namespace rectiq::platform
