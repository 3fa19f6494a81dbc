// The system's part of an atomic write through POSIX descriptors: O_EXCL, fsync, and the
// replaced file's mode and owner carried over with fchown and fchmod.
#include "platform/atomic_file_steps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace rectiq::platform::atomic_file {

struct ReplacedFile::State {
  struct stat info {};
  bool readOnly = false;
};

ReplacedFile::ReplacedFile(const std::filesystem::path& path) {
  auto state = std::make_unique<State>();
  // A file gone since it was seen keeps nothing; its successor gets the usual mode.
  if (stat(path.c_str(), &state->info) != 0) return;
  state->readOnly = (state->info.st_mode & 0222) == 0 || access(path.c_str(), W_OK) != 0;
  state_ = std::move(state);
}

ReplacedFile::~ReplacedFile() = default;

bool ReplacedFile::IsReadOnly() const {
  return state_ && state_->readOnly;
}

// The owner and group can only be set by a privileged user; otherwise the new file is ours, and
// the group and others lose what the old group's members had, so that no one gains access.
void ReplacedFile::HandOnTo(std::FILE* file, const std::filesystem::path&) const {
  if (!state_) return;
  const struct stat& old = state_->info;
  const int fd = fileno(file);
  mode_t mode = old.st_mode & 0777;
  if (fchown(fd, old.st_uid, old.st_gid) != 0) {
    struct stat own {};
    if (fstat(fd, &own) == 0 && own.st_gid != old.st_gid) mode &= ~mode_t{0070};
  }
  fchmod(fd, mode);
}

std::FILE* CreateNewFile(const std::filesystem::path& path, int& error) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    error = errno;
    close(fd);
  }
  return file;
}

bool SyncToDisk(std::FILE* file) {
  return fsync(fileno(file)) == 0;
}

}  // namespace rectiq::platform::atomic_file
