// Where the running executable lives, on Windows.
// Supports: the full path of the process's executable as the system gives it (GetModuleFileNameW),
// long paths beyond MAX_PATH included, in UTF-8 so that names in any script survive.
// Does not: resolve links or turn a "\\?\" prefix, when the system gives one, into a plain path.

#include <windows.h>

#include <string>

#include "platform/executable_path.h"
#include "platform/file_error.h"
#include "platform/win32/system_error_text.h"
#include "platform/win32/wide_text.h"

namespace rectiq::platform {

namespace {

class ModuleExecutableLocation : public ExecutableLocation {
 public:
  std::string Path() override {
    // The longest path Windows knows is 32767 characters; grow towards it as far as needed.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
      SetLastError(ERROR_SUCCESS);
      const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
      const DWORD error = GetLastError();
      if (length == 0) {
        throw FileError("cannot find the running executable: " + win32::LastErrorText(error));
      }
      // A path that does not fit comes back cut to the buffer's size (with
      // ERROR_INSUFFICIENT_BUFFER, or on older systems without the terminator).
      if (length < buffer.size() && error != ERROR_INSUFFICIENT_BUFFER) {
        buffer.resize(length);
        return win32::Utf8FromWide(buffer);
      }
      if (buffer.size() >= 32768) {
        throw FileError("cannot find the running executable: its path is too long");
      }
      buffer.resize(std::min<std::size_t>(buffer.size() * 2, 32768));
    }
  }
};

}  // namespace

template <>
ExecutableLocation& Seam<ExecutableLocation>::Default() {
  static ModuleExecutableLocation location;
  return location;
}

}  // namespace rectiq::platform
