// The system's part of an atomic write through the C runtime's descriptors: _O_EXCL, _commit,
// and the replaced file's access-control list carried over.
#include "platform/atomic_file_steps.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "platform/win32/file_security.h"

namespace rectiq::platform::atomic_file {

struct ReplacedFile::State {
  std::filesystem::path path;
  bool readOnly = false;
};

ReplacedFile::ReplacedFile(const std::filesystem::path& path) : state_(std::make_unique<State>()) {
  state_->path = path;
  std::error_code error;
  const auto permissions = std::filesystem::status(path, error).permissions();
  state_->readOnly =
      !error && (permissions & std::filesystem::perms::owner_write) == std::filesystem::perms::none;
}

ReplacedFile::~ReplacedFile() = default;

bool ReplacedFile::IsReadOnly() const {
  return state_->readOnly;
}

// The owner stays the writer's: setting another needs a privilege the tool does not ask for.
void ReplacedFile::HandOnTo(std::FILE*, const std::filesystem::path& path) const {
  win32::CopyAccessControl(state_->path, path);
}

std::FILE* CreateNewFile(const std::filesystem::path& path, int& error) {
  const int fd =
      _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  std::FILE* file = _fdopen(fd, "wb");
  if (file == nullptr) {
    error = errno;
    _close(fd);
  }
  return file;
}

bool SyncToDisk(std::FILE* file) {
  return _commit(_fileno(file)) == 0;
}

}  // namespace rectiq::platform::atomic_file
