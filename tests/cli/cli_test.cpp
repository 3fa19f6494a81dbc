#include "app/cli/cli.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/cli/sample_photo.h"
#include "platform/image_codec.h"

namespace rectiq::app {
namespace {

namespace fs = std::filesystem;

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("rectiq-cli-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  int Run(std::vector<std::string> args) {
    out_.str("");
    err_.str("");
    return RunCli(args, out_, err_, false);
  }

  std::vector<std::string> ErrLines() const {
    std::vector<std::string> lines;
    std::istringstream in(err_.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  fs::path dir_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(CliTest, CorrectsTheThousandBySevenFiftyExample) {
  platform::SaveCorrectedPng(engine::Raster(1000, 750), Path("in.png"));
  ASSERT_EQ(
      Run({"correct", Path("in.png"), Path("out.png"), "--quad", "50,650,100,50,900,100,950,700"}),
      kExitOk)
      << err_.str();
  EXPECT_EQ(out_.str(), "1:100, 50\n2:900, 100\n3:950, 700\n0:50, 650\n852 x 639\n");
  EXPECT_EQ(err_.str(), "");  // progress only goes to a terminal
  const engine::Raster written = platform::LoadSourceRaster(Path("out.png"));
  EXPECT_EQ(written.Width(), 852);
  EXPECT_EQ(written.Height(), 639);
}

TEST_F(CliTest, SamplePhotoComesOutUprightWithItsCornerMarks) {
  const engine::Raster pattern = MakeSamplePattern();
  const SamplePhoto sample = MakeSamplePhoto(pattern);
  platform::SaveCorrectedPng(sample.photo, Path("photo.png"));
  const auto& q = sample.quad;
  std::ostringstream quad;
  // Start at the bottom-right vertex and run counter-clockwise: the corner matching still
  // turns the result upright.
  quad << q[2].x << ',' << q[2].y << ',' << q[1].x << ',' << q[1].y << ',' << q[0].x << ','
       << q[0].y << ',' << q[3].x << ',' << q[3].y;
  ASSERT_EQ(Run({"correct", Path("photo.png"), Path("out.png"), "--quad", quad.str(), "--extent",
                 "799,559", "--bicubic"}),
            kExitOk)
      << err_.str();
  const engine::Raster out = platform::LoadSourceRaster(Path("out.png"));
  ASSERT_EQ(out.Width(), 800);
  // Corner marks: red top-left, green top-right, blue bottom-right, yellow bottom-left.
  auto near = [&](int x, int y, int b, int g, int r) {
    const std::uint8_t* p = out.Pixel(x, y);
    return std::abs(p[0] - b) < 60 && std::abs(p[1] - g) < 60 && std::abs(p[2] - r) < 60;
  };
  EXPECT_TRUE(near(20, 20, 40, 40, 220));
  EXPECT_TRUE(near(780, 20, 40, 180, 40));
  EXPECT_TRUE(near(780, 540, 200, 60, 30));
  EXPECT_TRUE(near(20, 540, 30, 210, 230));
}

TEST_F(CliTest, FailuresExitWithOneLineAndNoOutputFile) {
  platform::SaveCorrectedPng(engine::Raster(100, 80), Path("in.png"));
  {
    std::ofstream f(Path("corrupt.png"), std::ios::binary);
    f << "\x89PNG\r\n\x1a\n garbage";
  }
  {
    // A bitmap header that claims 100000 x 100000 pixels.
    std::ofstream f(Path("huge.bmp"), std::ios::binary);
    const unsigned char header[54] = {'B',  'M', 54,   0,    0,    0, 0, 0, 0,    0,
                                      54,   0,   0,    0,    40,   0, 0, 0, 0xA0, 0x86,
                                      0x01, 0,   0xA0, 0x86, 0x01, 0, 1, 0, 24,   0};
    f.write(reinterpret_cast<const char*>(header), sizeof header);
  }
  const struct {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"degenerate quad",
       {"correct", Path("in.png"), Path("out.png"), "--quad", "5,5,5,5,5,5,5,5"}},
      {"corrupt image",
       {"correct", Path("corrupt.png"), Path("out.png"), "--quad", "0,0,9,0,9,9,0,9"}},
      {"gigapixel header",
       {"correct", Path("huge.bmp"), Path("out.png"), "--quad", "0,0,9,0,9,9,0,9"}},
      {"missing input",
       {"correct", Path("none.png"), Path("out.png"), "--quad", "0,0,9,0,9,9,0,9"}},
      {"absurd extent",
       {"correct", Path("in.png"), Path("out.png"), "--quad", "0,0,5,0,5,2000000000,0,1"}},
      {"folder missing",
       {"correct", Path("in.png"), Path("no/such/out.png"), "--quad", "0,0,9,0,9,9,0,9"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.args), kExitFailure) << c.name;
    const auto lines = ErrLines();
    ASSERT_EQ(lines.size(), 1u) << c.name << ": " << err_.str();
    EXPECT_EQ(lines[0].rfind("rectiq-cli: error: ", 0), 0u) << c.name << ": " << lines[0];
    EXPECT_FALSE(fs::exists(Path("out.png"))) << c.name;
  }
}

TEST_F(CliTest, RefusesToWriteOverItsInput) {
  platform::SaveCorrectedPng(engine::Raster(40, 30), Path("in.png"));
  fs::create_directory(dir_ / "sub");
  // The same file by another spelling of its name, and by a second link to it.
  fs::create_hard_link(dir_ / "in.png", dir_ / "link.png");
  for (const std::string& output :
       {Path("in.png"), (dir_ / "sub" / ".." / "in.png").string(), Path("link.png")}) {
    EXPECT_EQ(Run({"correct", Path("in.png"), output, "--quad", "0,0,9,0,9,9,0,9"}), kExitFailure)
        << output;
    ASSERT_EQ(ErrLines().size(), 1u) << err_.str();
    EXPECT_NE(err_.str().find("it is the input file"), std::string::npos) << err_.str();
    // Still the 40 x 30 input, not the 10 x 10 result.
    EXPECT_EQ(platform::LoadSourceRaster(Path("in.png")), engine::Raster(40, 30));
  }
}

TEST_F(CliTest, UsageErrorsExitWithTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"correct", "in.png", "out.png"},
      {"correct", "in.png", "out.png", "--quad", "1,2,3"},
      {"correct", "in.png", "out.png", "--quad", "1,2,3,4,5,6,7,x"},
      {"correct", "in.png", "out.png", "--quad", "1,2,3,4,5,6,7,8", "--extent", "5"},
      {"correct", "in.png", "out.png", "--quad", "1,2,3,4,5,6,7,8", "--extent", "-1,-1"},
      {"correct", "in.png", "out.png", "--quad", "1,2,3,4,5,6,7,8", "--extent", "20,-3"},
      {"correct", "in.png", "out.png", "--quad", "1,2,3,4,5,6,7,8", "--extent", "0,5"},
      {"correct", "in.png", "out.png", "--quad", "1,2,3,4,5,6,7,8", "--extent", "5,0"},
      {"correct", "in.png", "--quad", "1,2,3,4,5,6,7,8"},
      {"correct", "in.png", "out.png", "--quad", "1,2,3,4,5,6,7,8", "--sharpen"},
  };
  for (const auto& args : cases) EXPECT_EQ(Run(args), kExitUsage) << ::testing::PrintToString(args);
  EXPECT_EQ(Run({"--version"}), kExitOk);
  EXPECT_EQ(out_.str(), "rectiq-cli 0.85\n");
}

}  // namespace
}  // namespace rectiq::app
