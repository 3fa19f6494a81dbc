// The real proportions measured on camera photos: a textured rectangle of known proportions
// rendered through a known random pinhole camera, saved as a JPEG, corrected by rectiq-cli.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/cli/cli.h"
#include "engine/corner_matching.h"
#include "engine/outline_snap.h"
#include "engine/proportions.h"
#include "engine/size_estimate.h"
#include "platform/image_codec.h"
#include "platform/read_file.h"
#include "tests/support/jpeg_file.h"
#include "tests/support/pinhole_camera.h"
#include "tests/support/temp_folder.h"

namespace rectiq::app {
namespace {

namespace fs = std::filesystem;
using testing::Shot;

// The rectangle's face: square cells, six down, as many across as its proportions make, each
// cell coloured by its column and row so that a cell out of place or a turned result shows.
constexpr int kCellsDown = 6;

int CellsAcross(const Shot& s) {
  return std::max(1, int(std::lround(kCellsDown * s.ratio)));
}

struct Colour {
  int b, g, r;
};

Colour CellColour(int column, int row) {
  return {column % 2 ? 210 : 50, row % 2 ? 200 : 60, 30 + 90 * ((column + row) % 3)};
}

// The photo: the face where the rectangle is, a grey wall around it.
engine::Raster RenderPhoto(const Shot& s) {
  const testing::Matrix h = testing::ShotHomography(s);
  // From picture pixels back to the face's unit square, by the adjugate.
  testing::Matrix inv;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
      inv[r][c] = h[r1][c1] * h[r2][c2] - h[r1][c2] * h[r2][c1];
    }
  const int across = CellsAcross(s);
  engine::Raster photo(s.width, s.height);
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      const testing::Point uv = testing::Apply(inv, x, y);
      if (uv.x >= 0 && uv.x < 1 && uv.y >= 0 && uv.y < 1) {
        const Colour c = CellColour(int(uv.x * across), int(uv.y * kCellsDown));
        photo.SetPixel(x, y, std::uint8_t(c.b), std::uint8_t(c.g), std::uint8_t(c.r));
      } else {
        const auto grey = std::uint8_t(110 + 30 * y / s.height);
        photo.SetPixel(x, y, grey, grey, grey);
      }
    }
  }
  return photo;
}

// Share of cells whose centre in the corrected picture has the cell's colour.
double CellsInPlace(const engine::Raster& out, const Shot& s) {
  const int across = CellsAcross(s);
  int good = 0;
  for (int row = 0; row < kCellsDown; ++row) {
    for (int column = 0; column < across; ++column) {
      const int x = int((column + 0.5) / across * (out.Width() - 1));
      const int y = int((row + 0.5) / kCellsDown * (out.Height() - 1));
      const std::uint8_t* p = out.Pixel(x, y);
      const Colour c = CellColour(column, row);
      good += std::abs(p[0] - c.b) < 40 && std::abs(p[1] - c.g) < 40 && std::abs(p[2] - c.r) < 40;
    }
  }
  return double(good) / (across * kCellsDown);
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

std::string Percent(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f %%", 100 * v);
  return text;
}

std::string QuadArgument(const engine::PixelQuad& q) {
  std::ostringstream quad;
  for (int k = 0; k < 4; ++k) quad << (k ? "," : "") << q[k].x << ',' << q[k].y;
  return quad.str();
}

// Width over height of a corrected picture.
double OutputRatio(const std::string& path) {
  const engine::Raster upright = platform::LoadSourceRaster(path);
  return double(upright.Width() - 1) / (upright.Height() - 1);
}

TEST(CameraPhotos, AspectAutoFindsTheRealProportions) {
  const platform::TempFolder folder;
  const fs::path& dir = folder.Path();
  const std::string photoPath = (dir / "photo.jpg").string();
  const std::string outPath = (dir / "upright.png").string();

  constexpr int kCameras = 40;
  testing::RandomShots shots(20261215, 1600, 1200);
  std::vector<double> autoErrors, defaultErrors;
  for (int i = 0; i < kCameras; ++i) {
    const Shot s = shots.Next();
    SCOPED_TRACE("camera " + std::to_string(i) + ": ratio " + std::to_string(s.ratio) + ", focal " +
                 std::to_string(s.focal) + ", pitch " + std::to_string(s.pitch) + ", yaw " +
                 std::to_string(s.yaw));
    testing::WriteJpeg(RenderPhoto(s), photoPath, 90);
    const engine::PixelQuad q = testing::TracedQuad(s);
    std::ostringstream out, err;
    ASSERT_EQ(RunCli({"correct", photoPath, outPath, "--quad", QuadArgument(q), "--aspect", "auto"},
                     out, err, false),
              kExitOk)
        << err.str();
    const engine::Raster upright = platform::LoadSourceRaster(outPath);
    const double ratio = double(upright.Width() - 1) / (upright.Height() - 1);
    autoErrors.push_back(std::abs(ratio / s.ratio - 1));
    EXPECT_GE(CellsInPlace(upright, s), 0.95);

    const engine::OutputExtent byDefault =
        engine::DefaultExtent(engine::MatchRasterCorners(q, s.width, s.height).corners);
    defaultErrors.push_back(std::abs(double(byDefault.W) / byDefault.H / s.ratio - 1));
  }

  // The figures of the table in docs/performance.md.
  std::cout << "| proportions error over " << kCameras << " cameras | median | 90th percentile "
            << "| worst |\n"
            << "| default rule | " << Percent(Percentile(defaultErrors, 0.5)) << " | "
            << Percent(Percentile(defaultErrors, 0.9)) << " | "
            << Percent(Percentile(defaultErrors, 1)) << " |\n"
            << "| --aspect auto | " << Percent(Percentile(autoErrors, 0.5)) << " | "
            << Percent(Percentile(autoErrors, 0.9)) << " | " << Percent(Percentile(autoErrors, 1))
            << " |\n";
  EXPECT_LE(Percentile(autoErrors, 0.5), 0.005);
  EXPECT_LE(Percentile(autoErrors, 0.9), 0.02);
}

// Photos that record their camera's focal length as phones do (the 35 mm equivalent): the
// recorded length, where the corners confirm it, makes the proportions no worse; a cropped
// photo's (the centred crop to 60 % records the whole picture's) changes nothing; the output says
// which was used.
TEST(CameraPhotos, RecordedFocalLengthIsUsedWhereTheCornersConfirmIt) {
  const platform::TempFolder folder;
  const fs::path& dir = folder.Path();
  const std::string photoPath = (dir / "photo.jpg").string();
  const std::string outPath = (dir / "upright.png").string();
  constexpr double kFullFrameDiagonal = 43.266615305567875;

  constexpr int kCameras = 12;
  testing::RandomShots shots(20261218, 1600, 1200);
  std::vector<double> without, recorded;
  int used = 0;
  for (int i = 0; i < kCameras; ++i) {
    const Shot s = shots.Next();
    SCOPED_TRACE("camera " + std::to_string(i));
    const std::string jpeg = testing::JpegBytes(RenderPhoto(s), 90);
    const double equivalent = s.focal * kFullFrameDiagonal / std::hypot(1600.0, 1200.0);
    const std::string quad = QuadArgument(testing::TracedQuad(s));
    struct Run {
      std::string exif;
      std::string out = {};
      double error = 0;
    } runs[3] = {
        {""},
        {testing::ExifFocalLengthSegment(std::uint32_t(std::lround(equivalent)), 0, 0)},
        {testing::ExifFocalLengthSegment(std::uint32_t(std::lround(0.6 * equivalent)), 0, 0)}};
    for (Run& run : runs) {
      platform::WriteBytes(photoPath, testing::WithSegmentsAfterStart(jpeg, run.exif));
      std::ostringstream out, err;
      ASSERT_EQ(RunCli({"correct", photoPath, outPath, "--quad", quad, "--aspect", "auto"}, out,
                       err, false),
                kExitOk)
          << err.str();
      run.out = out.str();
      run.error = std::abs(OutputRatio(outPath) / s.ratio - 1);
    }
    EXPECT_EQ(runs[0].out.find("EXIF"), std::string::npos);
    EXPECT_NE(runs[1].out.find("EXIF focal length"), std::string::npos) << runs[1].out;
    if (runs[1].out.find(": used") != std::string::npos) ++used;
    // The cropped photo's record is never used: the picture is as without it.
    EXPECT_EQ(runs[2].error, runs[0].error) << runs[2].out;
    without.push_back(runs[0].error);
    recorded.push_back(runs[1].error);
  }
  std::cout << "| recorded focal length, " << kCameras << " cameras | median | 90th percentile |\n"
            << "| --aspect auto | " << Percent(Percentile(without, 0.5)) << " | "
            << Percent(Percentile(without, 0.9)) << " |\n"
            << "| with the camera's EXIF | " << Percent(Percentile(recorded, 0.5)) << " | "
            << Percent(Percentile(recorded, 0.9)) << " |\n"
            << "used in " << used << " of " << kCameras << "\n";
  EXPECT_LE(Percentile(recorded, 0.5), Percentile(without, 0.5));
  EXPECT_LE(Percentile(recorded, 0.9), Percentile(without, 0.9));
  EXPECT_GT(used, 0);
}

// Corners traced by a hand that misses by up to three pixels each way: the snap finds the
// object's edges again, and the proportions with them.
TEST(CameraPhotos, SnapFindsTheCornersOfAQuicklyTracedOutline) {
  const platform::TempFolder folder;
  const std::string photoPath = (folder.Path() / "photo.jpg").string();
  const std::string outPath = (folder.Path() / "upright.png").string();

  constexpr int kCameras = 40;
  constexpr int kMiss = 3;
  testing::RandomShots shots(20261216, 1600, 1200);
  std::mt19937 hand(77);
  std::vector<double> tracedErrors, snappedErrors, cornerErrors;
  for (int i = 0; i < kCameras; ++i) {
    const Shot s = shots.Next();
    SCOPED_TRACE("camera " + std::to_string(i));
    const engine::Raster photo = RenderPhoto(s);
    testing::WriteJpeg(photo, photoPath, 90);
    engine::PixelQuad q = testing::TracedQuad(s);
    for (engine::PixelPoint& p : q) {
      p.x += std::int32_t(hand() % (2 * kMiss + 1)) - kMiss;
      p.y += std::int32_t(hand() % (2 * kMiss + 1)) - kMiss;
    }
    tracedErrors.push_back(
        std::abs(engine::EstimateProportions(q, s.width, s.height).widthOverHeight / s.ratio - 1));

    std::ostringstream out, err;
    ASSERT_EQ(RunCli({"correct", photoPath, outPath, "--quad", QuadArgument(q), "--snap",
                      "--aspect", "auto"},
                     out, err, false),
              kExitOk)
        << err.str();
    snappedErrors.push_back(std::abs(OutputRatio(outPath) / s.ratio - 1));
    EXPECT_NE(out.str().find("snap side 0-1: moved"), std::string::npos) << out.str();

    // The corners themselves, from the picture as the file holds it.
    const engine::SnappedOutline snap =
        engine::SnapOutline(platform::LoadSourceRaster(photoPath), q);
    const std::array<testing::Point, 4> truth = testing::ShotCorners(s);
    for (int k = 0; k < 4; ++k) {
      const bool clear = snap.sides[k].outcome == engine::SideSnap::kMoved &&
                         snap.sides[(k + 3) % 4].outcome == engine::SideSnap::kMoved;
      EXPECT_TRUE(clear) << "corner " << k;
      const double e = std::hypot(snap.corners[k].x - truth[k].x, snap.corners[k].y - truth[k].y);
      cornerErrors.push_back(e);
      EXPECT_LE(e, 0.5) << "corner " << k;
    }
  }

  // The figures of the table in docs/performance.md.
  std::cout << "| corners off by up to " << kMiss << " px, " << kCameras << " cameras | median | "
            << "90th percentile | worst |\n"
            << "| --aspect auto | " << Percent(Percentile(tracedErrors, 0.5)) << " | "
            << Percent(Percentile(tracedErrors, 0.9)) << " | "
            << Percent(Percentile(tracedErrors, 1)) << " |\n"
            << "| --snap --aspect auto | " << Percent(Percentile(snappedErrors, 0.5)) << " | "
            << Percent(Percentile(snappedErrors, 0.9)) << " | "
            << Percent(Percentile(snappedErrors, 1)) << " |\n"
            << "| snapped corner off (px) | " << Percentile(cornerErrors, 0.5) << " | "
            << Percentile(cornerErrors, 0.9) << " | " << Percentile(cornerErrors, 1) << " |\n";
  EXPECT_LE(Percentile(snappedErrors, 0.5), 0.005);
  EXPECT_LE(Percentile(snappedErrors, 0.9), 0.02);
}

}  // namespace
}  // namespace rectiq::app
