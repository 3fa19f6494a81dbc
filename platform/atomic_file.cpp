#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <io.h>

#include "platform/win32/file_security.h"
#else
#include <unistd.h>
#endif

#include "platform/file_error.h"
#include "platform/utf8_path.h"

namespace rectiq::platform {

namespace {

// Characters of the target's name kept at the start of the temporary name: enough to recognise
// the file if the machine stops before the rename, short enough that the temporary name fits
// wherever the target's name fits (file systems allow 255 units a name).
constexpr std::size_t kNameStartKept = 32;

// A name beside the target that no other writer picks: the start of the target's own name keeps
// the file recognisable, the random part keeps two writers of the same target apart. The name
// is cut between whole characters (UTF-8 sequences, UTF-16 surrogate pairs).
std::filesystem::path TemporaryNameFor(const std::filesystem::path& target) {
  thread_local std::mt19937_64 random{std::random_device{}()};
  static constexpr char kHex[] = "0123456789abcdef";
  std::uint64_t value = random();
  std::string suffix = ".~";
  for (int i = 0; i < 12; ++i, value >>= 4) suffix += kHex[value & 15];
  suffix += ".tmp";
  auto name = target.filename().native();
  if (name.size() > kNameStartKept) {
    std::size_t cut = kNameStartKept;
    if constexpr (sizeof(name[0]) == 1) {
      while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    } else {
      const auto unit = static_cast<std::uint32_t>(name[cut]);  // a UTF-16 code unit here
      if (unit >= 0xDC00 && unit <= 0xDFFF) --cut;
    }
    name.resize(cut);
  }
  return target.parent_path() / (std::filesystem::path(name) += PathFromUtf8(suffix));
}

// What a replaced file keeps: its permission bits and, where the system lets us, its owner
// (POSIX); its access-control list (Windows).
struct ExistingTarget {
  bool exists = false;
#ifndef _WIN32
  struct stat info {};
#endif
};

// Refuses a target that must not be replaced: anything but a regular file (a FIFO, a device or
// a folder would be swapped for a regular file, or written through) and a read-only file, whose
// protection a rename in a writable folder would bypass.
ExistingTarget InspectTarget(const std::filesystem::path& path, const std::string& name) {
  ExistingTarget target;
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status)) return target;
  target.exists = true;
  if (status.type() != std::filesystem::file_type::regular) {
    throw FileError("cannot write " + name + ": it exists and is not a regular file");
  }
#ifdef _WIN32
  if ((status.permissions() & std::filesystem::perms::owner_write) ==
      std::filesystem::perms::none) {
    throw FileError("cannot write " + name + ": the file is read-only");
  }
#else
  if (stat(path.c_str(), &target.info) != 0) return target;
  // No write bit at all is read-only even for a user the system lets write anyway (root).
  if ((target.info.st_mode & 0222) == 0 || access(path.c_str(), W_OK) != 0) {
    throw FileError("cannot write " + name + ": the file is read-only");
  }
#endif
  return target;
}

// Gives the new file the old one's permissions (and owner and group, which only a privileged
// user may set; otherwise the new file is ours, and the group and others lose what the old
// group's members had, so that no one gains access). On Windows, its access-control list.
void CarryOver(std::FILE* file, const ExistingTarget& target,
               [[maybe_unused]] const std::filesystem::path& targetPath,
               [[maybe_unused]] const std::filesystem::path& temporary) {
#ifndef _WIN32
  if (!target.exists) return;
  const int fd = fileno(file);
  mode_t mode = target.info.st_mode & 0777;
  if (fchown(fd, target.info.st_uid, target.info.st_gid) != 0) {
    struct stat own {};
    if (fstat(fd, &own) == 0 && own.st_gid != target.info.st_gid) mode &= ~mode_t{0070};
  }
  fchmod(fd, mode);
#else
  (void)file;
  // The owner stays the writer's: setting another needs a privilege the tool does not ask for.
  if (target.exists) win32::CopyAccessControl(targetPath, temporary);
#endif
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

// The real system: no step fails on purpose.
class NoFileFaults : public FileFaults {
 public:
  int Inject(FileStep) override { return 0; }
};

int Injected(FileStep step) {
  return FileFaultSeam::Current().Inject(step);
}

}  // namespace

template <>
FileFaults& Seam<FileFaults>::Default() {
  static NoFileFaults none;
  return none;
}

AtomicFileWriter::AtomicFileWriter(const std::string& path)
    : target_(path), targetPath_(PathFromUtf8(path)) {
  const ExistingTarget existing = InspectTarget(targetPath_, target_);
  int error = 0;
  for (int attempt = 0; attempt < 16 && file_ == nullptr; ++attempt) {
    temporary_ = TemporaryNameFor(targetPath_);
    error = Injected(FileStep::kCreate);
    file_ = error != 0 ? nullptr : CreateNewFile(temporary_, error);
    if (file_ == nullptr && error != EEXIST) break;
  }
  if (file_ == nullptr) {
    temporary_.clear();
    throw FileError("cannot write " + target_ + ": " + ErrnoText(error));
  }
  CarryOver(file_, existing, targetPath_, temporary_);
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
  if (const int error = Injected(FileStep::kWrite)) Fail(ErrnoText(error));
  if (size != 0 && std::fwrite(data, 1, size, file_) != size) Fail(ErrnoText(errno));
}

void AtomicFileWriter::Commit() {
  if (file_ == nullptr) throw FileError("cannot write " + target_ + ": file already closed");
  if (const int error = Injected(FileStep::kFlush)) Fail(ErrnoText(error));
  if (std::fflush(file_) != 0 || std::ferror(file_) != 0) Fail(ErrnoText(errno));
  if (const int error = Injected(FileStep::kSync)) Fail(ErrnoText(error));
  if (!SyncToDisk(file_)) Fail(ErrnoText(errno));
  std::FILE* file = file_;
  file_ = nullptr;
  const int closeFault = Injected(FileStep::kClose);
  if (std::fclose(file) != 0) Fail(ErrnoText(errno));
  if (closeFault != 0) Fail(ErrnoText(closeFault));
  if (const int error = Injected(FileStep::kRename)) Fail(ErrnoText(error));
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
