// What only the Linux backend has to handle when it opens a source picture; the contract every
// backend keeps is in image_codec_contract_test.cpp.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/file_error.h"
#include "platform/image_codec.h"
#include "tests/support/temp_folder.h"

namespace rectiq::platform {
namespace {

// A FIFO without a writer: opening it plainly would wait forever.
TEST(LoadSourceRaster, AFifoIsAFileErrorNotAWait) {
  TempFolder folder;
  for (const char* name : {"pipe.png", "pipe.jpg", "pipe.bmp"}) {
    const std::string fifo = folder.File(name);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(LoadSourceRaster(fifo), FileError) << name;
  }
}

}  // namespace
}  // namespace rectiq::platform
