#pragma once
// The steps of an atomic write (atomic_file.h) that each system takes its own way; posix/ and
// win32/atomic_file_steps.cpp hold them. Only atomic_file.cpp uses them.

#include <cstdio>
#include <filesystem>
#include <memory>

namespace rectiq::platform::atomic_file {

// A regular file that an atomic write replaces, as it was before: what its successor keeps of
// it (its permission bits and, where the system lets us, its owner on POSIX; its access-control
// list on Windows).
class ReplacedFile {
 public:
  explicit ReplacedFile(const std::filesystem::path& path);
  ~ReplacedFile();
  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;

  // Whether the file is read-only to us. No write bit at all counts as read-only even for a user
  // the system lets write anyway (root).
  bool IsReadOnly() const;
  // Gives the new file, open as `file` at `path`, what this one keeps. Best effort: the new file
  // is never more open to others than the old one was.
  void HandOnTo(std::FILE* file, const std::filesystem::path& path) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Creates `path` only if nothing has that name yet (O_EXCL), so that an existing file of that
// name, or a link planted there, is never written through. nullptr, with `error` set to an errno
// value, when it cannot.
std::FILE* CreateNewFile(const std::filesystem::path& path, int& error);

// Pushes the data from the system's cache to the disk, so that a crash right after the rename
// cannot leave the target name pointing at an empty file. False with errno set on failure.
bool SyncToDisk(std::FILE* file);

}  // namespace rectiq::platform::atomic_file
