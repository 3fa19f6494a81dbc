#include "platform/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "platform/file_error.h"
#include "platform/utf8_path.h"

namespace rectiq::platform {

namespace {

std::string ErrnoText(int error) {
  return std::generic_category().message(error);
}

[[noreturn]] void NotAFile(const std::string& path, bool folder) {
  throw FileError(
      "cannot open " + path +
      (folder ? ": it is a folder" : ": it is not a regular file (a pipe or a device)"));
}

}  // namespace

UniqueFile OpenForReading(const std::string& path) {
  const std::filesystem::path osPath = PathFromUtf8(path);
#ifdef _WIN32
  // Device names (CON, NUL, COM1) and pipes open like files; only a regular file is a picture.
  std::error_code statusError;
  const auto status = std::filesystem::status(osPath, statusError);
  if (!statusError && status.type() != std::filesystem::file_type::regular) {
    NotAFile(path, status.type() == std::filesystem::file_type::directory);
  }
  std::FILE* file = _wfopen(osPath.c_str(), L"rb");
  if (file == nullptr) throw FileError("cannot open " + path + ": " + ErrnoText(errno));
  return UniqueFile(file);
#else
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
    NotAFile(path, folder);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) {
    const int error = errno;
    close(fd);
    throw FileError("cannot open " + path + ": " + ErrnoText(error));
  }
  return UniqueFile(file);
#endif
}

std::uint64_t SizeOfOpenFile(std::FILE* file, const std::string& path) {
#ifdef _WIN32
  struct _stat64 info {};
  const int result = _fstat64(_fileno(file), &info);
#else
  struct stat info {};
  const int result = fstat(fileno(file), &info);
#endif
  if (result != 0) throw FileError("cannot read " + path + ": " + ErrnoText(errno));
  return std::uint64_t(info.st_size);
}

void SeekTo(std::FILE* file, std::uint64_t offset, const std::string& path) {
#ifdef _WIN32
  const int result = _fseeki64(file, std::int64_t(offset), SEEK_SET);
#else
  const int result = fseeko(file, off_t(offset), SEEK_SET);
#endif
  if (result != 0) throw FileError("cannot read " + path + ": " + ErrnoText(errno));
}

void ReadExactly(std::FILE* file, void* data, std::size_t size, const std::string& path) {
  if (size != 0 && std::fread(data, 1, size, file) != size) {
    if (std::ferror(file)) throw FileError("cannot read " + path + ": " + ErrnoText(errno));
    throw FileError("cannot read " + path + ": the file ends early");
  }
}

bool IsSameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  const bool same = std::filesystem::equivalent(PathFromUtf8(a), PathFromUtf8(b), error);
  return !error && same;
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& path, std::size_t maxBytes) {
  UniqueFile file = OpenForReading(path);
  const std::uint64_t size = SizeOfOpenFile(file.get(), path);
  std::vector<std::uint8_t> bytes(size < maxBytes ? std::size_t(size) : maxBytes);
  const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
  if (got < bytes.size()) {
    if (std::ferror(file.get())) throw FileError("cannot read " + path + ": " + ErrnoText(errno));
    bytes.resize(got);  // the file shrank since we asked for its size
  }
  return bytes;
}

}  // namespace rectiq::platform
