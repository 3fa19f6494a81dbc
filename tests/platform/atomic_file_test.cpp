#include "platform/atomic_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_error.h"
#include "platform/utf8_path.h"
#include "tests/platform/temp_folder.h"

namespace rectiq::platform {
namespace {

using Names = std::vector<std::string>;

TEST(AtomicFile, WritesANewFileAndReplacesAnOldOne) {
  TempFolder folder;
  const std::string path = folder.File("settings.ini");
  WriteFileAtomically(path, std::string_view("first version, rather long\n"));
  EXPECT_EQ(ReadBytes(path), "first version, rather long\n");

  WriteFileAtomically(path, std::string_view("second\n"));
  EXPECT_EQ(ReadBytes(path), "second\n");
  EXPECT_EQ(folder.Names(), Names{"settings.ini"});  // no temporary file left beside it
}

TEST(AtomicFile, KeepsUtf8NamesIntact) {
  TempFolder folder;
  const std::string name = "対象CAD リスト é.txt";
  const std::vector<std::uint8_t> bytes = {0, 1, 2, 255};
  WriteFileAtomically(folder.File(name), bytes);
  EXPECT_EQ(folder.Names(), Names{name});
  EXPECT_EQ(ReadBytes(folder.File(name)), std::string("\0\1\2\xFF", 4));
  EXPECT_EQ(Utf8FromPath(PathFromUtf8(name)), name);
}

TEST(AtomicFile, UncommittedWriterLeavesTheOldFileAndNoTemporaryFile) {
  TempFolder folder;
  const std::string path = folder.File("list.txt");
  WriteBytes(path, std::string("old contents"));
  {
    AtomicFileWriter writer(path);
    writer.Write("new", 3);
    EXPECT_TRUE(std::filesystem::exists(writer.TemporaryPath()));
    EXPECT_EQ(ReadBytes(path), "old contents");  // nothing visible before the commit
  }
  EXPECT_EQ(ReadBytes(path), "old contents");
  EXPECT_EQ(folder.Names(), Names{"list.txt"});
}

TEST(AtomicFile, FailedWritesThrowAndLeaveNothingBehind) {
  TempFolder folder;
  // A missing folder: the temporary file cannot be created.
  EXPECT_THROW(WriteFileAtomically(folder.File("missing/out.png"), std::string_view("x")),
               FileError);
  // A folder where the file should go: the rename fails after the data was written.
  std::filesystem::create_directory(folder.Path() / "taken.png");
  EXPECT_THROW(WriteFileAtomically(folder.File("taken.png"), std::string_view("x")), FileError);
  EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / "taken.png"));
  EXPECT_EQ(folder.Names(), Names{"taken.png"});
}

TEST(AtomicFile, ErrorNamesTheTarget) {
  TempFolder folder;
  const std::string path = folder.File("missing/out.ini");
  try {
    WriteFileAtomically(path, std::string_view("x"));
    ADD_FAILURE() << "wrote into a missing folder";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace rectiq::platform
