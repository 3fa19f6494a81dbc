#include "app/cli/cli.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/cli/sample_photo.h"
#include "app/version.h"
#include "platform/image_codec.h"
#include "simcad/bitmap_writer.h"
#include "tests/support/jpeg_file.h"
#include "tests/support/noise_raster.h"
#include "tests/support/temp_folder.h"

namespace rectiq::app {
namespace {

namespace fs = std::filesystem;

class CliTest : public ::testing::Test {
 protected:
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

  const platform::TempFolder folder_;
  const fs::path& dir_ = folder_.Path();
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

// Known proportions: the output's (width - 1) / (height - 1) is W / H to within the rounding of
// one pixel, with about the pixel count of the default size.
TEST_F(CliTest, AspectGivenSetsTheProportions) {
  platform::SaveCorrectedPng(engine::Raster(1000, 750), Path("in.png"));
  const std::string quad = "50,650,100,50,900,100,950,700";  // 852 x 639 by default
  for (const auto& [value, ratio] : {std::pair<std::string, double>{"297:210", 297.0 / 210},
                                     {"1:1", 1.0},
                                     {"2.5:7.25", 2.5 / 7.25},
                                     {"0.001:0.0005", 2.0},
                                     {"16:9", 16.0 / 9}}) {
    SCOPED_TRACE(value);
    ASSERT_EQ(Run({"correct", Path("in.png"), Path("out.png"), "--quad", quad, "--aspect", value}),
              kExitOk)
        << err_.str();
    const engine::Raster out = platform::LoadSourceRaster(Path("out.png"));
    const double w = out.Width() - 1, h = out.Height() - 1;
    EXPECT_LE(std::abs(w / h - ratio), 0.5 / std::min(w, h)) << w << " x " << h;
    EXPECT_NEAR(double(out.Width()) * out.Height() / (852.0 * 639), 1, 0.02);
    EXPECT_EQ(out_.str().substr(out_.str().rfind('\n', out_.str().size() - 2) + 1),
              std::to_string(out.Width()) + " x " + std::to_string(out.Height()) + "\n");
  }
}

// No keystone: the camera model has nothing to add to the default rule.
TEST_F(CliTest, AspectAutoOfAStraightPhotoIsTheDefault) {
  platform::SaveCorrectedPng(engine::Raster(1000, 750), Path("in.png"));
  const std::vector<std::string> args = {"correct", Path("in.png"), Path("out.png"), "--quad",
                                         "100,80,880,80,880,640,100,640"};
  ASSERT_EQ(Run(args), kExitOk) << err_.str();
  const std::string byDefault = out_.str();
  std::vector<std::string> withAspect = args;
  withAspect.insert(withAspect.end(), {"--aspect", "auto"});
  ASSERT_EQ(Run(withAspect), kExitOk) << err_.str();
  EXPECT_EQ(out_.str(), "aspect 1.3929: opposite sides parallel, no keystone\n" + byDefault);
}

// The README's before/after: the sheet seen by a pinhole camera comes out in its own
// proportions, where the default size is 9 % too wide.
// FNV-1a of a raster's size and bytes.
std::uint64_t PixelDigest(const engine::Raster& raster) {
  std::uint64_t digest = 0xcbf29ce484222325u;
  const auto add = [&](std::uint8_t byte) { digest = (digest ^ byte) * 0x100000001b3u; };
  for (const int side : {raster.Width(), raster.Height()}) {
    for (int shift = 0; shift < 32; shift += 8) add(std::uint8_t(side >> shift));
  }
  for (const std::uint8_t byte : raster.Bytes()) add(byte);
  return digest;
}

// The Linux and the Windows builds write the same corrected picture from the same PNG or bitmap
// file: the two never run side by side, so both must give the digest the Linux build gave when
// this test was written. A difference in a decoder, the warp's arithmetic on either compiler or
// runtime, or the PNG writer shows here. The source is noise, in which every pixel counts.
TEST_F(CliTest, CorrectedPixelsAreTheSameOnEveryBuild) {
  const engine::Raster source = testing::NoiseRaster(320, 240, 11);
  platform::SaveCorrectedPng(source, Path("in.png"));
  simcad::WriteBitmapFile(source, Path("in.bmp"));
  const struct {
    bool bicubic;
    std::uint64_t digest;
  } cases[] = {
      {false, 0x34a490aae52bfb96u},
      {true, 0x68a08c0ebb29573eu},
  };
  for (const auto& c : cases) {
    for (const char* input : {"in.png", "in.bmp"}) {
      SCOPED_TRACE(std::string(c.bicubic ? "bicubic" : "nearest") + " from " + input);
      std::vector<std::string> args = {"correct", Path(input), Path("out.png"), "--quad",
                                       "31,17,301,40,288,229,12,211"};
      if (c.bicubic) args.push_back("--bicubic");
      ASSERT_EQ(Run(args), kExitOk) << err_.str();
      const engine::Raster corrected = platform::LoadSourceRaster(Path("out.png"));
      EXPECT_EQ(PixelDigest(corrected), c.digest) << std::hex << PixelDigest(corrected);
    }
  }
}

TEST_F(CliTest, CameraSamplePhotoComesOutInTheSheetsProportions) {
  const SamplePhoto sample = MakeSamplePhoto(MakeSamplePattern(), kCameraQuad);
  platform::SaveCorrectedPng(sample.photo, Path("photo.png"));
  const std::string quad = "301,233,952,316,891,693,381,562";
  ASSERT_EQ(Run({"correct", Path("photo.png"), Path("out.png"), "--quad", quad}), kExitOk);
  EXPECT_EQ(out_.str().substr(out_.str().rfind('\n', out_.str().size() - 2) + 1), "629 x 403\n");
  ASSERT_EQ(
      Run({"correct", Path("photo.png"), Path("out.png"), "--quad", quad, "--aspect", "auto"}),
      kExitOk);
  EXPECT_EQ(out_.str().substr(0, out_.str().find('\n')),
            "aspect 1.4259: camera model, focal length 1005 px");
  const engine::Raster out = platform::LoadSourceRaster(Path("out.png"));
  EXPECT_NEAR((out.Width() - 1.0) / (out.Height() - 1) / (799.0 / 559), 1, 0.005);

  // The same line in Japanese when asked for (English otherwise, whatever the system speaks: the
  // test binaries speak Japanese); a language it does not have is a usage error.
  ASSERT_EQ(Run({"correct", Path("photo.png"), Path("ja.png"), "--quad", quad, "--aspect", "auto",
                 "--language", "ja"}),
            kExitOk);
  EXPECT_EQ(out_.str().substr(0, out_.str().find('\n')),
            "縦横比 1.4259: カメラモデル, 焦点距離 1005 px");
  EXPECT_EQ(Run({"correct", Path("photo.png"), Path("fr.png"), "--quad", quad, "--language", "fr"}),
            kExitUsage);
  EXPECT_EQ(ErrLines(), std::vector<std::string>{"rectiq-cli: --language takes ja or en"});
  EXPECT_FALSE(fs::exists(Path("fr.png")));
}

TEST_F(CliTest, BadAspectIsAOneLineUsageErrorWithoutOutput) {
  platform::SaveCorrectedPng(engine::Raster(100, 80), Path("in.png"));
  for (const std::string value :
       {"", "0:1", "1:0", "-4:3", "4:-3", "inf:1", "1:nan", "nan", "4/3", "4:3:2", "1e3:1",
        "4:", ":3", " 4:3", "Auto", "1.5", "1e-300:1e300", "0x10:1"}) {
    SCOPED_TRACE("\"" + value + "\"");
    EXPECT_EQ(Run({"correct", Path("in.png"), Path("out.png"), "--quad", "0,0,9,0,9,9,0,9",
                   "--aspect", value}),
              kExitUsage);
    const auto lines = ErrLines();
    ASSERT_EQ(lines.size(), 1u) << err_.str();
    EXPECT_EQ(lines[0].rfind("rectiq-cli: --aspect takes auto or W:H", 0), 0u) << lines[0];
    EXPECT_FALSE(fs::exists(Path("out.png")));
  }
  // With --extent, in either order: a usage error, no output either.
  for (const auto& args : {std::vector<std::string>{"--aspect", "auto", "--extent", "9,9"},
                           std::vector<std::string>{"--extent", "9,9", "--aspect", "4:3"}}) {
    std::vector<std::string> all = {"correct", Path("in.png"), Path("out.png"), "--quad",
                                    "0,0,9,0,9,9,0,9"};
    all.insert(all.end(), args.begin(), args.end());
    EXPECT_EQ(Run(all), kExitUsage);
    EXPECT_EQ(ErrLines().at(0), "rectiq-cli: --aspect and --extent exclude each other");
    EXPECT_FALSE(fs::exists(Path("out.png")));
  }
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
  // Decoded while the warp runs: the decoder's error, and nothing of the warp's, is what shows.
  const std::string jpeg = testing::JpegBytes(testing::NoiseRaster(200, 160, 4), 90);
  platform::WriteBytes(Path("cut.jpg"), jpeg.substr(0, jpeg.size() * 2 / 3));
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* messagePart = "";
  } cases[] = {
      {"JPEG cut in its scan",
       {"correct", Path("cut.jpg"), Path("out.png"), "--quad", "0,0,199,0,199,159,0,159"},
       "cut.jpg"},
      {"JPEG cut in its scan, degenerate quad",
       {"correct", Path("cut.jpg"), Path("out.png"), "--quad", "5,5,5,5,5,5,5,5"},
       "cut.jpg"},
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
      {"absurd proportions",
       {"correct", Path("in.png"), Path("out.png"), "--quad", "0,0,99,0,99,79,0,79", "--aspect",
        "100000000:1"}},
      {"folder missing",
       {"correct", Path("in.png"), Path("no/such/out.png"), "--quad", "0,0,9,0,9,9,0,9"}},
      // The name is quoted in the message: its line break must not split it.
      {"line break in the name",
       {"correct", Path("no\nne.png"), Path("out.png"), "--quad", "0,0,9,0,9,9,0,9"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.args), kExitFailure) << c.name;
    const auto lines = ErrLines();
    ASSERT_EQ(lines.size(), 1u) << c.name << ": " << err_.str();
    EXPECT_EQ(lines[0].rfind("rectiq-cli: error: ", 0), 0u) << c.name << ": " << lines[0];
    EXPECT_NE(lines[0].find(c.messagePart), std::string::npos) << c.name << ": " << lines[0];
    if (std::string(c.messagePart) != "") {
      EXPECT_EQ(out_.str(), "") << c.name;
    }
    EXPECT_FALSE(fs::exists(Path("out.png"))) << c.name;
  }
  EXPECT_NE(err_.str().find("no\\x0ane.png"), std::string::npos) << err_.str();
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
      {"demo", "--language"},
      {"demo", "--language", "de"},
  };
  for (const auto& args : cases) EXPECT_EQ(Run(args), kExitUsage) << ::testing::PrintToString(args);
  EXPECT_EQ(Run({"--version"}), kExitOk);
  EXPECT_EQ(out_.str(), "rectiq-cli " RECTIQ_VERSION_TEXT "\n");
}

}  // namespace
}  // namespace rectiq::app
