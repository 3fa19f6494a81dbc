#include "platform/atomic_file.h"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <random>
#include <system_error>

#include "platform/atomic_file_steps.h"
#include "platform/file_error.h"
#include "platform/utf8_path.h"

namespace rectiq::platform {

namespace {

using atomic_file::CreateNewFile;
using atomic_file::ReplacedFile;
using atomic_file::SyncToDisk;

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

// Whether `path` holds a file that the write replaces. Refuses a target that must not be
// replaced: anything but a regular file (a FIFO, a device or a folder would be swapped for a
// regular file, or written through).
bool ReplacesAFile(const std::filesystem::path& path, const std::string& name) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status)) return false;
  if (status.type() != std::filesystem::file_type::regular) {
    throw FileError("cannot write " + name + ": it exists and is not a regular file");
  }
  return true;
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
  std::optional<ReplacedFile> replaced;
  if (ReplacesAFile(targetPath_, target_)) {
    replaced.emplace(targetPath_);
    // A rename in a writable folder would bypass the file's protection.
    if (replaced->IsReadOnly()) {
      throw FileError("cannot write " + target_ + ": the file is read-only");
    }
  }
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
  if (replaced) replaced->HandOnTo(file_, temporary_);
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
