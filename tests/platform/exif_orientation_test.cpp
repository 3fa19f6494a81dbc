// The EXIF orientation of JPEG files, and a raster turned as it says.

#include "platform/exif_orientation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/jpeg_file.h"
#include "tests/support/temp_folder.h"

namespace rectiq::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ExifSegment(int orientation, bool littleEndian, int type = 3, std::uint32_t count = 1) {
  const std::string segment =
      testing::ExifOrientationSegment(orientation, littleEndian, type, count);
  return Bytes(segment.begin(), segment.end());
}

// A real JPEG file of the platform's encoder with `segments` after its start marker.
Bytes JpegWith(const std::vector<Bytes>& segments) {
  std::string inserted;
  for (const Bytes& s : segments) inserted.append(s.begin(), s.end());
  const std::string file =
      testing::WithSegmentsAfterStart(testing::JpegBytes(engine::Raster(4, 2)), inserted);
  return Bytes(file.begin(), file.end());
}

TEST(ExifOrientationTest, ReadsTheTagInEitherByteOrderAfterOtherSegments) {
  const Bytes xmp = {0xFF, 0xE1, 0, 8, 'h', 't', 't', 'p', ':', '/'};  // APP1, not Exif
  const Bytes comment = {0xFF, 0xFE, 0, 4, 'h', 'i'};
  for (const bool little : {true, false}) {
    for (std::uint16_t value = 1; value <= 8; ++value) {
      SCOPED_TRACE(std::to_string(value) + (little ? " II" : " MM"));
      EXPECT_EQ(JpegExifOrientation(JpegWith({ExifSegment(value, little)})), value);
      EXPECT_EQ(JpegExifOrientation(JpegWith({comment, xmp, ExifSegment(value, little)})), value);
      // Bytes between segments that are no marker, skipped as the decoder skips them.
      EXPECT_EQ(JpegExifOrientation(
                    JpegWith({comment, {0x00, 0x17, 0xFF, 0x00}, ExifSegment(value, little)})),
                value);
    }
  }
  // Nothing to say, or nothing valid: as stored.
  const std::vector<Bytes> asStored = {
      JpegWith({}),
      JpegWith({ExifSegment(0, true)}),
      JpegWith({ExifSegment(9, false)}),
      JpegWith({ExifSegment(6, true, /*type=*/4)}),
      JpegWith({ExifSegment(6, true, 3, /*count=*/2)}),
      Bytes{0x89, 'P', 'N', 'G'},
      Bytes{},
  };
  for (const Bytes& file : asStored) EXPECT_EQ(JpegExifOrientation(file), 1);
}

// Every prefix of the file, and the Exif block with its offsets and counts pointing anywhere:
// never a read outside the bytes (the sanitizer builds see it), and an orientation only from a
// segment that is there whole.
TEST(ExifOrientationTest, CutShortOrLyingDataGivesAsStored) {
  const Bytes whole = JpegWith({ExifSegment(6, false)});
  const std::size_t segmentEnd = 2 + ExifSegment(6, false).size();
  for (std::size_t size = 0; size <= whole.size(); ++size) {
    const int orientation = JpegExifOrientation(std::span(whole.data(), size));
    EXPECT_EQ(orientation, size >= segmentEnd ? 6 : 1) << size;
  }
  // The directory offset (bytes 14 to 17 of the segment, from the file's start 16 to 19), the
  // entry count (20, 21) and the segment length (4, 5), each set to extreme values.
  for (const std::size_t at : {4u, 5u, 16u, 17u, 18u, 19u, 20u, 21u}) {
    for (const std::uint8_t value : {0x00, 0x01, 0x7F, 0xFF}) {
      Bytes lying = whole;
      lying[at] = value;
      const int orientation = JpegExifOrientation(lying);
      EXPECT_TRUE(orientation == 1 || orientation == 6) << at << " " << int(value);
    }
  }
}

// The focal length as phones record it (35 mm equivalent, scaled by the picture's diagonal) and
// as cameras do (lens focal length over the focal plane's resolution), the equivalent first.
TEST(ExifFocalLengthTest, ReadsBothRecordsInEitherByteOrder) {
  const auto segment = [](std::uint32_t equivalent, double lens, double plane, bool little) {
    const std::string s = testing::ExifFocalLengthSegment(equivalent, lens, plane, little);
    return Bytes(s.begin(), s.end());
  };
  constexpr double kDiagonal = 2000;  // a 1600 x 1200 picture
  for (const bool little : {true, false}) {
    SCOPED_TRACE(little ? "II" : "MM");
    const auto phone = JpegExifFocalLength(JpegWith({segment(26, 0, 0, little)}), 1600, 1200);
    ASSERT_TRUE(phone);
    EXPECT_EQ(phone->source, ExifFocalLength::Source::k35mmEquivalent);
    EXPECT_DOUBLE_EQ(phone->millimetres, 26);
    EXPECT_NEAR(phone->pixels, 26 * kDiagonal / std::hypot(36.0, 24.0), 1e-9);

    // 4.25 mm at 250 pixels a millimetre: 1062.5 pixels.
    const auto camera = JpegExifFocalLength(JpegWith({segment(0, 4.25, 250, little)}), 1600, 1200);
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->source, ExifFocalLength::Source::kFocalPlane);
    EXPECT_NEAR(camera->pixels, 1062.5, 1e-9);

    const auto both = JpegExifFocalLength(JpegWith({segment(26, 4.25, 250, little)}), 1600, 1200);
    ASSERT_TRUE(both);
    EXPECT_EQ(both->source, ExifFocalLength::Source::k35mmEquivalent);
  }
  // Nothing recorded: no Exif at all, only an orientation, a picture without size.
  EXPECT_FALSE(JpegExifFocalLength(JpegWith({}), 1600, 1200));
  EXPECT_FALSE(JpegExifFocalLength(JpegWith({ExifSegment(6, true)}), 1600, 1200));
  EXPECT_FALSE(JpegExifFocalLength(JpegWith({segment(26, 0, 0, true)}), 0, 1200));
}

// Every prefix of the file and every byte of the Exif block set to extreme values: never a read
// outside the bytes (the sanitizer builds see it), and a focal length only from a whole record.
TEST(ExifFocalLengthTest, CutShortOrLyingDataGivesNothingOrAPositiveLength) {
  const std::string segment = testing::ExifFocalLengthSegment(26, 4.25, 250, false);
  const Bytes whole = JpegWith({Bytes(segment.begin(), segment.end())});
  const std::size_t segmentEnd = 2 + segment.size();
  for (std::size_t size = 0; size <= whole.size(); ++size) {
    const auto focal = JpegExifFocalLength(std::span(whole.data(), size), 1600, 1200);
    EXPECT_EQ(focal.has_value(), size >= segmentEnd) << size;
  }
  for (std::size_t at = 2; at < segmentEnd; ++at) {
    for (const std::uint8_t value : {0x00, 0x01, 0x7F, 0xFF}) {
      Bytes lying = whole;
      lying[at] = value;
      const auto focal = JpegExifFocalLength(lying, 1600, 1200);
      if (focal) {
        EXPECT_GT(focal->pixels, 0) << at << " " << int(value);
      }
    }
  }
}

TEST(ExifOrientationTest, ReadsTheFile) {
  const TempFolder folder;
  const Bytes file = JpegWith({ExifSegment(8, true)});
  WriteBytes(folder.File("p.jpg"), std::string(file.begin(), file.end()));
  EXPECT_EQ(JpegFileExifOrientation(folder.File("p.jpg")), 8);
}

// Each orientation places the stored picture's corners where the EXIF standard says they are
// seen: which stored pixel shows at the viewed top-left and top-right, and the viewed size.
TEST(ExifOrientationTest, OrientedRasterTurnsAsTheTagSays) {
  constexpr int w = 3, h = 2;
  engine::Raster stored(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) stored.SetPixel(x, y, std::uint8_t(x), std::uint8_t(y), 7);
  }
  struct Case {
    int orientation;
    int viewedWidth;
    int topLeftX, topLeftY, topRightX, topRightY;  // in the stored picture
  };
  const Case cases[] = {
      {1, w, 0, 0, w - 1, 0},         {2, w, w - 1, 0, 0, 0},
      {3, w, w - 1, h - 1, 0, h - 1}, {4, w, 0, h - 1, w - 1, h - 1},
      {5, h, 0, 0, 0, h - 1},         {6, h, 0, h - 1, 0, 0},
      {7, h, w - 1, h - 1, w - 1, 0}, {8, h, w - 1, 0, w - 1, h - 1},
      {0, w, 0, 0, w - 1, 0},         {9, w, 0, 0, w - 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    const engine::Raster viewed = OrientedRaster(stored, c.orientation);
    ASSERT_EQ(viewed.Width(), c.viewedWidth);
    ASSERT_EQ(viewed.Height(), w * h / c.viewedWidth);
    const std::uint8_t* topLeft = viewed.Pixel(0, 0);
    const std::uint8_t* topRight = viewed.Pixel(viewed.Width() - 1, 0);
    EXPECT_EQ(topLeft[0], c.topLeftX);
    EXPECT_EQ(topLeft[1], c.topLeftY);
    EXPECT_EQ(topRight[0], c.topRightX);
    EXPECT_EQ(topRight[1], c.topRightY);
    // Every stored pixel shows once.
    int seen[w][h] = {};
    for (int y = 0; y < viewed.Height(); ++y) {
      for (int x = 0; x < viewed.Width(); ++x) ++seen[viewed.Pixel(x, y)[0]][viewed.Pixel(x, y)[1]];
    }
    for (const auto& column : seen) {
      for (const int n : column) EXPECT_EQ(n, 1);
    }
  }
}

}  // namespace
}  // namespace rectiq::platform
