// Opening a file for reading and its size and position, through the C runtime's wide-character
// and 64-bit functions.
#include "platform/read_file.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/file_error.h"
#include "platform/utf8_path.h"

namespace rectiq::platform {

UniqueFile OpenForReading(const std::string& path) {
  const std::filesystem::path osPath = PathFromUtf8(path);
  // Device names (CON, NUL, COM1) and pipes open like files; only a regular file is a picture.
  std::error_code statusError;
  const auto status = std::filesystem::status(osPath, statusError);
  if (!statusError && status.type() != std::filesystem::file_type::regular) {
    ThrowNotAFile(path, status.type() == std::filesystem::file_type::directory);
  }
  std::FILE* file = _wfopen(osPath.c_str(), L"rb");
  if (file == nullptr) throw FileError("cannot open " + path + ": " + ErrnoText(errno));
  return UniqueFile(file);
}

std::uint64_t SizeOfOpenFile(std::FILE* file, const std::string& path) {
  struct _stat64 info {};
  const int result = _fstat64(_fileno(file), &info);
  if (result != 0) throw FileError("cannot read " + path + ": " + ErrnoText(errno));
  return std::uint64_t(info.st_size);
}

void SeekTo(std::FILE* file, std::uint64_t offset, const std::string& path) {
  const int result = _fseeki64(file, std::int64_t(offset), SEEK_SET);
  if (result != 0) throw FileError("cannot read " + path + ": " + ErrnoText(errno));
}

}  // namespace rectiq::platform
