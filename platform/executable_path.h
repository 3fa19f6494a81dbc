#pragma once
// Where the running executable lives. The tool keeps its settings, its target list and its
// output folder beside it.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/seam.h"

namespace rectiq::platform {

class ExecutableLocation {
 public:
  virtual ~ExecutableLocation() = default;
  // Full path of the running executable (UTF-8).
  virtual std::string Path() = 0;
};

using ExecutableLocationSeam = Seam<ExecutableLocation>;

// An executable placed wherever a test or the demo wants it, e.g. in a temporary folder.
class FixedExecutableLocation : public ExecutableLocation {
 public:
  explicit FixedExecutableLocation(std::string path) : path_(std::move(path)) {}
  std::string Path() override { return path_; }

 private:
  std::string path_;
};

// The system's separator between folder names ('\' on Windows, '/' elsewhere).
inline constexpr char kPathDelimiter = char(std::filesystem::path::preferred_separator);

// Full path of the running executable.
std::string ExecutablePath();
// The executable's folder with a trailing separator, ready for a file name to be appended.
std::string ExecutableFolder();
// The executable's path with its extension replaced by `extension` (".ini").
std::string ExecutablePathWithExtension(std::string_view extension);

}  // namespace rectiq::platform
