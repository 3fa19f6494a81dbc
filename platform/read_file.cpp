#include "platform/read_file.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/file_error.h"
#include "platform/utf8_path.h"

namespace rectiq::platform {

UniqueFile OpenForReading(const std::string& path) {
  const std::filesystem::path osPath = PathFromUtf8(path);
  // A folder opens fine for reading on POSIX systems and only fails at the first read; say what
  // is wrong up front instead.
  std::error_code ignored;
  if (std::filesystem::is_directory(osPath, ignored)) {
    throw FileError("cannot open " + path + ": it is a folder");
  }
#ifdef _WIN32
  std::FILE* file = _wfopen(osPath.c_str(), L"rb");
#else
  std::FILE* file = std::fopen(osPath.c_str(), "rb");
#endif
  if (file == nullptr) {
    throw FileError("cannot open " + path + ": " + std::generic_category().message(errno));
  }
  return UniqueFile(file);
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& path, std::size_t maxBytes) {
  UniqueFile file = OpenForReading(path);
  std::error_code sizeError;
  const std::uintmax_t size = std::filesystem::file_size(PathFromUtf8(path), sizeError);
  if (sizeError) throw FileError("cannot read " + path + ": " + sizeError.message());
  std::vector<std::uint8_t> bytes(size < maxBytes ? std::size_t(size) : maxBytes);
  const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
  if (got < bytes.size()) {
    if (std::ferror(file.get())) {
      throw FileError("cannot read " + path + ": " + std::generic_category().message(errno));
    }
    bytes.resize(got);  // the file shrank since we asked for its size
  }
  return bytes;
}

}  // namespace rectiq::platform
