#include "platform/read_file.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/file_error.h"
#include "platform/utf8_path.h"

namespace rectiq::platform {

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

bool IsRegularFile(const std::string& path) {
  if (path.empty()) return false;
  std::error_code error;
  return std::filesystem::is_regular_file(PathFromUtf8(path), error);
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
