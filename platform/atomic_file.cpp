#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "platform/file_error.h"
#include "platform/utf8_path.h"

namespace rectiq::platform {

namespace {

std::string ErrnoText(int error) {
  return std::generic_category().message(error);
}

// A name beside the target that no other writer picks: the target's own name keeps the file
// recognisable if the machine stops before the rename, the random part keeps two writers of
// the same target apart.
std::filesystem::path TemporaryNameFor(const std::filesystem::path& target) {
  thread_local std::mt19937_64 random{std::random_device{}()};
  static constexpr char kHex[] = "0123456789abcdef";
  std::uint64_t value = random();
  std::string suffix = ".~";
  for (int i = 0; i < 12; ++i, value >>= 4) suffix += kHex[value & 15];
  suffix += ".tmp";
  std::filesystem::path name = target;
  name += PathFromUtf8(suffix);
  return name;
}

// Creates the file only if it does not exist yet (O_EXCL), so an existing file of that name,
// or a link planted there, is never written through.
std::FILE* CreateNewFile(const std::filesystem::path& path, int& error) {
#ifdef _WIN32
  const int fd =
      _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
#ifdef _WIN32
  std::FILE* file = _fdopen(fd, "wb");
#else
  std::FILE* file = fdopen(fd, "wb");
#endif
  if (file == nullptr) {
    error = errno;
#ifdef _WIN32
    _close(fd);
#else
    close(fd);
#endif
  }
  return file;
}

// Pushes the data from the system's cache to the disk, so that a crash right after the rename
// cannot leave the target name pointing at an empty file.
bool SyncToDisk(std::FILE* file) {
#ifdef _WIN32
  return _commit(_fileno(file)) == 0;
#else
  return fsync(fileno(file)) == 0;
#endif
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(const std::string& path)
    : target_(path), targetPath_(PathFromUtf8(path)) {
  int error = 0;
  for (int attempt = 0; attempt < 16 && file_ == nullptr; ++attempt) {
    temporary_ = TemporaryNameFor(targetPath_);
    file_ = CreateNewFile(temporary_, error);
    if (file_ == nullptr && error != EEXIST) break;
  }
  if (file_ == nullptr) {
    temporary_.clear();
    throw FileError("cannot write " + target_ + ": " + ErrnoText(error));
  }
}

AtomicFileWriter::~AtomicFileWriter() {
  Discard();
}

void AtomicFileWriter::Discard() noexcept {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temporary_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
    temporary_.clear();
  }
}

void AtomicFileWriter::Fail(const std::string& reason) {
  Discard();
  throw FileError("cannot write " + target_ + ": " + reason);
}

void AtomicFileWriter::Write(const void* data, std::size_t size) {
  if (file_ == nullptr) throw FileError("cannot write " + target_ + ": file already closed");
  if (size != 0 && std::fwrite(data, 1, size, file_) != size) Fail(ErrnoText(errno));
}

void AtomicFileWriter::Commit() {
  if (file_ == nullptr) throw FileError("cannot write " + target_ + ": file already closed");
  if (std::fflush(file_) != 0 || std::ferror(file_) != 0) Fail(ErrnoText(errno));
  if (!SyncToDisk(file_)) Fail(ErrnoText(errno));
  std::FILE* file = file_;
  file_ = nullptr;
  if (std::fclose(file) != 0) Fail(ErrnoText(errno));
  std::error_code error;
  std::filesystem::rename(temporary_, targetPath_, error);
  if (error) Fail(error.message());
  temporary_.clear();
}

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
  AtomicFileWriter writer(path);
  writer.Write(bytes.data(), bytes.size());
  writer.Commit();
}

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
  AtomicFileWriter writer(path);
  writer.Write(bytes.data(), bytes.size());
  writer.Commit();
}

}  // namespace rectiq::platform
