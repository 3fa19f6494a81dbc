#include "platform/read_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/utf8_path.h"
#include "tests/support/temp_folder.h"

namespace rectiq::platform {
namespace {

// Only a plain file counts: the attach and load commands, the capture's export and the target
// list all take a folder or a name that is not there for no file at all.
TEST(ReadFileTest, OnlyARegularFileIsOne) {
  const TempFolder folder;
  const std::string file =
      folder.File("補正画像 1.png");  // non-ASCII: the UTF-8 path reaches the OS
  WriteBytes(file, "x");
  const std::string subfolder = folder.File("IMAGE");
  std::filesystem::create_directory(PathFromUtf8(subfolder));
  struct Case {
    std::string path;
    bool regular;
  };
  const Case cases[] = {
      {file, true},
      {subfolder, false},
      {folder.File("missing.png"), false},
      {folder.File("missing") + "/" + "a.png", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsRegularFile(c.path), c.regular) << c.path;
}

}  // namespace
}  // namespace rectiq::platform
