// Atomic writes on POSIX: what a replaced file hands on to its successor, and files that are no
// regular files.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/file_error.h"
#include "tests/support/temp_folder.h"

namespace rectiq::platform {
namespace {

using Names = std::vector<std::string>;

TEST(AtomicFile, ReplacedFileKeepsItsModeAndNonFilesAreNotReplaced) {
  TempFolder folder;
  const std::string path = folder.File("private.png");
  WriteBytes(path, std::string("old"));
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  WriteFileAtomically(path, std::string_view("new"));
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadBytes(path), "new");

  // A FIFO stays a FIFO: neither replaced by a regular file nor written into.
  const std::string fifo = folder.File("pipe.png");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_THROW(WriteFileAtomically(fifo, std::string_view("x")), FileError);
  ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(folder.Names(), (Names{"pipe.png", "private.png"}));
}

}  // namespace
}  // namespace rectiq::platform
