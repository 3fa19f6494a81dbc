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
// missing or unreadable, or not a regular file (a folder, a pipe, a device): a pipe would make
// the reader wait for a writer, and neither holds a picture.
UniqueFile OpenForReading(const std::string& path);

// The size of the file open as `file`, as the system reports it now. Throws FileError.
std::uint64_t SizeOfOpenFile(std::FILE* file, const std::string& path);

// Moves to byte `offset` of the file. Throws FileError.
void SeekTo(std::FILE* file, std::uint64_t offset, const std::string& path);

// Reads exactly `size` bytes; throws FileError when the file ends first or cannot be read.
void ReadExactly(std::FILE* file, void* data, std::size_t size, const std::string& path);

// Whether `a` and `b` (UTF-8) name one existing file, by its identity (device and inode; on
// Windows volume and file ID), not by name: links, "..", letter case and short names all count.
// False when either does not exist.
bool IsSameFile(const std::string& a, const std::string& b);

// Whether `path` (UTF-8) names a regular file: false for a folder, a device, a pipe, an empty
// path and one that cannot be asked about. Only a regular file is read, attached or loaded.
bool IsRegularFile(const std::string& path);

// The first `maxBytes` bytes of the file at `path` (all of it when it is shorter). Throws
// FileError.
std::vector<std::uint8_t> ReadFileBytes(const std::string& path, std::size_t maxBytes);

}  // namespace rectiq::platform
