// Opening a file for reading and its size and position, through POSIX descriptors.
#include "platform/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/file_error.h"
#include "platform/utf8_path.h"

namespace rectiq::platform {

UniqueFile OpenForReading(const std::string& path) {
  const std::filesystem::path osPath = PathFromUtf8(path);
  // Opened without blocking and tested on the open descriptor: opening a FIFO for reading would
  // wait for a writer forever, and a test by name before opening could meet another file.
  const int fd = open(osPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw FileError("cannot open " + path + ": " + ErrnoText(errno));
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const int error = errno;
    const bool folder = S_ISDIR(info.st_mode);
    close(fd);
    if (info.st_mode == 0) throw FileError("cannot open " + path + ": " + ErrnoText(error));
    ThrowNotAFile(path, folder);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) {
    const int error = errno;
    close(fd);
    throw FileError("cannot open " + path + ": " + ErrnoText(error));
  }
  return UniqueFile(file);
}

std::uint64_t SizeOfOpenFile(std::FILE* file, const std::string& path) {
  struct stat info {};
  const int result = fstat(fileno(file), &info);
  if (result != 0) throw FileError("cannot read " + path + ": " + ErrnoText(errno));
  return std::uint64_t(info.st_size);
}

void SeekTo(std::FILE* file, std::uint64_t offset, const std::string& path) {
  const int result = fseeko(file, off_t(offset), SEEK_SET);
  if (result != 0) throw FileError("cannot read " + path + ": " + ErrnoText(errno));
}

}  // namespace rectiq::platform
