#pragma once
// Writing a file so that readers see either the old contents or the complete new ones: the data
// goes to a temporary file beside the target, which is renamed over the target once complete.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "platform/seam.h"

namespace rectiq::platform {

// The steps of an atomic write that the system can fail. Tests make each fail in turn (a full
// disk at the write, an I/O error at the flush, a rename refused) through FileFaultSeam.
enum class FileStep { kCreate, kWrite, kFlush, kSync, kClose, kRename };

class FileFaults {
 public:
  virtual ~FileFaults() = default;
  // The error number that `step` fails with, or 0 to let the system do it.
  virtual int Inject(FileStep step) = 0;
};
using FileFaultSeam = Seam<FileFaults>;

// Streams a file into place. Nothing at `path` changes until Commit succeeds; an object that is
// destroyed without a successful Commit (an error, an exception on the way) deletes its
// temporary file. All failures throw FileError and leave no temporary file behind.
class AtomicFileWriter {
 public:
  // Creates the temporary file in the folder of `path` (UTF-8).
  explicit AtomicFileWriter(const std::string& path);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  void Write(const void* data, std::size_t size);
  // Flushes the data to the disk and renames the temporary file over `path`, replacing a file of
  // that name.
  void Commit();

  const std::filesystem::path& TemporaryPath() const { return temporary_; }

 private:
  [[noreturn]] void Fail(const std::string& reason);
  void Discard() noexcept;

  std::string target_;  // UTF-8, for messages
  std::filesystem::path targetPath_;
  std::filesystem::path temporary_;
  std::FILE* file_ = nullptr;
};

// Writes `bytes` to `path` (UTF-8) through an AtomicFileWriter. Throws FileError.
void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);
void WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace rectiq::platform
