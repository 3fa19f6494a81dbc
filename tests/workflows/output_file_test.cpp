#include "workflows/output_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/clock.h"
#include "platform/executable_path.h"
#include "platform/file_error.h"
#include "platform/image_codec.h"
#include "platform/utf8_path.h"
#include "tests/support/temp_folder.h"

namespace rectiq::workflows {
namespace {

TEST(OutputFileTest, PathIsTheOutputFolderAndTheLocalTimeInTwelveDigits) {
  platform::FixedExecutableLocation executable(std::string("tool") + platform::kPathDelimiter +
                                               "rectiq.exe");
  platform::ExecutableLocationSeam::ScopedOverride useExecutable(executable);
  const std::string folder =
      std::string("tool") + platform::kPathDelimiter + "IMAGE" + platform::kPathDelimiter;
  struct Case {
    platform::LocalTime time;
    const char* name;
  };
  const Case cases[] = {
      {{2024, 3, 15, 14, 25, 30, 999}, "240315142530.png"},
      {{2009, 1, 2, 3, 4, 5, 0}, "090102030405.png"},  // leading zeros, 24-hour clock
      {{2100, 12, 31, 23, 59, 59, 0}, "001231235959.png"},
  };
  for (const Case& c : cases) {
    platform::VirtualClock clock(c.time);
    platform::ClockSeam::ScopedOverride useClock(clock);
    EXPECT_EQ(OutputFolder(), folder);
    EXPECT_EQ(MakeOutputPath(), folder + c.name);
  }
}

}  // namespace
}  // namespace rectiq::workflows
