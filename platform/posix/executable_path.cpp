// Where the running executable lives, on Linux: the link /proc/self/exe.
#include <filesystem>
#include <system_error>

#include "platform/executable_path.h"
#include "platform/file_error.h"

namespace rectiq::platform {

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

}  // namespace rectiq::platform
