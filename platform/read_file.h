#pragma once
// Opening and reading input files by UTF-8 path.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace rectiq::platform {

struct FileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

// Opens `path` (UTF-8) for binary reading. Throws FileError ("cannot open ...") when it is
// missing, unreadable or a folder.
UniqueFile OpenForReading(const std::string& path);

// The first `maxBytes` bytes of the file at `path` (all of it when it is shorter). Throws
// FileError.
std::vector<std::uint8_t> ReadFileBytes(const std::string& path, std::size_t maxBytes);

}  // namespace rectiq::platform
