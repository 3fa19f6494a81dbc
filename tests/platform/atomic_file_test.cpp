#include "platform/atomic_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/file_error.h"
#include "platform/image_codec.h"
#include "platform/read_file.h"
#include "platform/utf8_path.h"
#include "tests/support/temp_folder.h"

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

// Fails the n-th step of the writes in its scope (counting from 1) with a full disk for a write
// and an I/O error for the rest, and counts the steps.
class NthStepFails : public FileFaults {
 public:
  explicit NthStepFails(int n) : n_(n) {}
  int Inject(FileStep step) override {
    if (++steps_ != n_) return 0;
    hit_ = true;
    return step == FileStep::kWrite ? ENOSPC : EIO;
  }
  bool Hit() const { return hit_; }

 private:
  int n_;
  int steps_ = 0;
  bool hit_ = false;
};

TEST(AtomicFile, EveryStepFailingInTurnLeavesTheOldFileWhole) {
  TempFolder folder;
  const std::string path = folder.File("settings.ini");
  const std::string old = "old contents, longer than the new ones\n";
  const auto writes = {
      +[](const std::string& p) { WriteFileAtomically(p, std::string_view("new\n")); },
      +[](const std::string& p) {
        AtomicFileWriter writer(p);  // streamed in pieces, as the encoders may
        for (int i = 0; i < 3; ++i) writer.Write("new\n", 4);
        writer.Commit();
      },
  };
  for (const auto write : writes) {
    int failed = 0;
    for (int n = 1;; ++n) {
      SCOPED_TRACE("step " + std::to_string(n));
      WriteBytes(path, old);
      NthStepFails faults(n);
      FileFaultSeam::ScopedOverride installed(faults);
      try {
        write(path);
      } catch (const FileError& e) {
        EXPECT_TRUE(faults.Hit()) << e.what();
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
      }
      if (!faults.Hit()) break;  // every step has failed once
      ++failed;
      EXPECT_EQ(ReadBytes(path), old);
      EXPECT_EQ(folder.Names(), Names{"settings.ini"});
    }
    EXPECT_GE(failed, 6);             // create, write(s), flush, sync, close, rename
    EXPECT_NE(ReadBytes(path), old);  // the run without a fault wrote the new file
    EXPECT_EQ(folder.Names(), Names{"settings.ini"});
  }
}

TEST(AtomicFile, RefusesTargetsThatMustNotBeReplaced) {
  TempFolder folder;
  std::filesystem::create_directory(folder.Path() / "folder.png");
  const std::string readOnly = folder.File("read-only.png");
  WriteBytes(readOnly, std::string("kept"));
  std::filesystem::permissions(PathFromUtf8(readOnly), std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::group_read);
  for (const std::string& name : {std::string("folder.png"), std::string("read-only.png")}) {
    SCOPED_TRACE(name);
    try {
      WriteFileAtomically(folder.File(name), std::string_view("x"));
      ADD_FAILURE() << "replaced";
    } catch (const FileError& e) {
      EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(ReadBytes(readOnly), "kept");
  EXPECT_EQ(folder.Names(), (Names{"folder.png", "read-only.png"}));
  std::filesystem::permissions(PathFromUtf8(readOnly), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
}

TEST(AtomicFile, LongNamesFitWithTheirTemporaryName) {
  // 240 characters: the temporary name must not push the name over the system's 255.
  TempFolder folder;
  for (const std::string& name : {std::string(236, 'n') + ".png",
                                  std::string(31, 'x') + "写真写真写真写真写真写真写真写真.png"}) {
    SCOPED_TRACE(name.size());
    AtomicFileWriter writer(folder.File(name));
    EXPECT_LE(Utf8FromPath(writer.TemporaryPath().filename()).size(), 64u);
    writer.Write("png", 3);
    writer.Commit();
    EXPECT_EQ(ReadBytes(folder.File(name)), "png");
  }
}

TEST(AtomicFile, PathsBeyondTwoHundredSixtyCharactersWork) {
  // Windows' old limit, MAX_PATH, is 260 units a path; folders are made one at a time here so
  // that the test does not rely on the code under test to make them.
  TempFolder folder;
  std::filesystem::path deep = folder.Path();
  std::string path = Utf8FromPath(deep);
  while (path.size() < 300) {
    path += "/" + std::string(60, 'd');
    std::filesystem::create_directory(PathFromUtf8(path));
  }
  path += "/" + std::string(20, 'f') + ".txt";
  ASSERT_GT(path.size(), 320u);
  WriteFileAtomically(path, std::string_view("long"));
  EXPECT_EQ(ReadFileBytes(path, 100), (std::vector<std::uint8_t>{'l', 'o', 'n', 'g'}));
  WriteFileAtomically(path, std::string_view("longer"));
  EXPECT_EQ(ReadFileBytes(path, 100).size(), 6u);
  EXPECT_TRUE(IsSameFile(path, path));

  // The codecs open such paths too (WIC on Windows).
  const std::string png = path.substr(0, path.size() - 4) + ".png";
  SaveCorrectedPng(engine::Raster(3, 2), png);
  EXPECT_EQ(LoadSourceRaster(png), engine::Raster(3, 2));
}

}  // namespace
}  // namespace rectiq::platform
