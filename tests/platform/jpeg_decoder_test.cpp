#include "platform/jpeg_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/image_codec.h"
#include "tests/support/posix/jpeg_writer.h"
#include "tests/support/temp_folder.h"

namespace rectiq::platform {
namespace {

engine::Raster Decode(const Bytes& jpeg) {
  TempFolder folder;
  const std::string path = folder.File("test.jpg");
  WriteBytes(path, jpeg);
  return DecodeJpegFile(path);
}

// A colour picture with distinct ramps in red and green and a constant blue, so that swapped
// channels or rows show.
JpegRecipe ColourRamp() {
  JpegRecipe recipe{.width = 32, .height = 16};
  for (int y = 0; y < recipe.height; ++y) {
    for (int x = 0; x < recipe.width; ++x) {
      recipe.samples.insert(recipe.samples.end(),
                            {std::uint8_t(x * 8), std::uint8_t(y * 16), std::uint8_t(160)});
    }
  }
  return recipe;
}

void ExpectColourRamp(const engine::Raster& raster, int tolerance) {
  ASSERT_EQ(raster.Width(), 32);
  ASSERT_EQ(raster.Height(), 16);
  int worst = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 32; ++x) {
      const std::uint8_t* p = raster.Pixel(x, y);
      worst =
          std::max({worst, std::abs(p[2] - x * 8), std::abs(p[1] - y * 16), std::abs(p[0] - 160)});
    }
  }
  EXPECT_LE(worst, tolerance);
}

TEST(JpegDecoder, DecodesColourWithinASmallTolerance) {
  ExpectColourRamp(Decode(EncodeJpeg(ColourRamp())), 4);
  JpegRecipe progressive = ColourRamp();
  progressive.progressive = true;
  ExpectColourRamp(Decode(EncodeJpeg(progressive)), 4);
}

TEST(JpegDecoder, DecodesFlatGreyExactly) {
  JpegRecipe recipe{.width = 24, .height = 16, .input = JCS_GRAYSCALE, .components = 1};
  recipe.samples.assign(24 * 16, 77);
  const engine::Raster raster = Decode(EncodeJpeg(recipe));
  engine::Raster expected(24, 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 24; ++x) expected.SetPixel(x, y, 77, 77, 77);
  }
  EXPECT_EQ(raster, expected);
}

// Four flat 8 x 8 blocks of ink, left to right: red (magenta + yellow), blue (cyan + magenta),
// half black, no ink. Samples are written as the file should store them.
JpegRecipe InkBlocks(bool inverted, J_COLOR_SPACE stored, bool adobeMarker) {
  constexpr std::array<std::array<std::uint8_t, 4>, 4> kInk = {
      {{0, 255, 255, 0}, {255, 255, 0, 0}, {0, 0, 0, 128}, {0, 0, 0, 0}}};
  JpegRecipe recipe{.width = 32,
                    .height = 8,
                    .input = JCS_CMYK,
                    .components = 4,
                    .stored = stored,
                    .adobeMarker = adobeMarker,
                    .quality = 100};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 32; ++x) {
      for (std::uint8_t ink : kInk[std::size_t(x / 8)]) {
        recipe.samples.push_back(inverted ? std::uint8_t(255 - ink) : ink);
      }
    }
  }
  return recipe;
}

TEST(JpegDecoder, ConvertsCmykToRgb) {
  const struct {
    const char* name;
    JpegRecipe recipe;
  } cases[] = {
      {"Adobe CMYK, stored inverted", InkBlocks(true, JCS_CMYK, true)},
      {"Adobe YCCK, stored inverted", InkBlocks(true, JCS_YCCK, true)},
      {"CMYK without the Adobe marker, stored plainly", InkBlocks(false, JCS_CMYK, false)},
  };
  // Red, green, blue of each block: what is left of full light after the inks.
  constexpr std::array<std::array<int, 3>, 4> kExpected = {
      {{255, 0, 0}, {0, 0, 255}, {127, 127, 127}, {255, 255, 255}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const engine::Raster raster = Decode(EncodeJpeg(c.recipe));
    ASSERT_EQ(raster.Width(), 32);
    ASSERT_EQ(raster.Height(), 8);
    for (int block = 0; block < 4; ++block) {
      const std::uint8_t* p = raster.Pixel(block * 8 + 3, 4);
      const auto& e = kExpected[std::size_t(block)];
      EXPECT_NEAR(p[2], e[0], 3) << "block " << block;
      EXPECT_NEAR(p[1], e[1], 3) << "block " << block;
      EXPECT_NEAR(p[0], e[2], 3) << "block " << block;
    }
  }
}

// An EXIF block saying "rotate 90 degrees" (orientation 6) must not turn the picture: the CAD
// application places the stored pixels.
TEST(JpegDecoder, IgnoresExifOrientation) {
  JpegRecipe recipe = ColourRamp();
  recipe.exif = {'E',  'x',  'i', 'f', 0, 0,                    // APP1 identifier
                 'M',  'M',  0,   42,  0, 0, 0, 8,              // big-endian TIFF header
                 0,    1,                                       // one entry
                 0x01, 0x12, 0,   3,   0, 0, 0, 1, 0, 6, 0, 0,  // Orientation = 6
                 0,    0,    0,   0};                           // no further directory
  ExpectColourRamp(Decode(EncodeJpeg(recipe)), 4);
}

// Offset of the frame header's height in a baseline file written by libjpeg.
std::size_t FrameHeightOffset(const Bytes& jpeg) {
  for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) return i + 5;
  }
  return 0;
}

TEST(JpegDecoder, RefusesCorruptAndLyingFiles) {
  const Bytes good = EncodeJpeg(ColourRamp());
  const std::size_t frame = FrameHeightOffset(good);
  ASSERT_NE(frame, 0u);
  auto withSize = [&](int width, int height) {
    Bytes bytes = good;
    bytes[frame] = std::uint8_t(height >> 8);
    bytes[frame + 1] = std::uint8_t(height);
    bytes[frame + 2] = std::uint8_t(width >> 8);
    bytes[frame + 3] = std::uint8_t(width);
    return bytes;
  };
  const struct {
    std::string name;
    Bytes bytes;
    std::string messagePart;
  } cases[] = {
      {"empty file", {}, "Empty input file"},
      {"not a JPEG", {'B', 'M', 1, 2, 3, 4, 5, 6}, "Not a JPEG file"},
      {"truncated in the scan", Bytes(good.begin(), good.begin() + long(good.size() / 2)),
       "Premature end"},
      {"truncated in the header", Bytes(good.begin(), good.begin() + 40), "Premature end"},
      {"gigapixel header", withSize(60000, 60000), "too large"},
      {"header beyond what the data can hold", withSize(16000, 16000), "can hold"},
      {"zero height", withSize(32, 0), "Empty JPEG image"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      Decode(c.bytes);
      ADD_FAILURE() << "decoded without complaint";
    } catch (const CodecError& e) {
      EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
    }
  }
}

// A noisy colour picture: its scan is long and every block codes many coefficients.
Bytes NoisyJpeg(bool progressive) {
  return EncodeNoisyJpeg({.width = 96, .height = 64, .progressive = progressive, .quality = 90});
}

Bytes Spliced(const Bytes& jpeg, std::size_t at, const Bytes& inserted) {
  Bytes out(jpeg.begin(), jpeg.begin() + long(at));
  out.insert(out.end(), inserted.begin(), inserted.end());
  out.insert(out.end(), jpeg.begin() + long(at), jpeg.end());
  return out;
}

TEST(JpegDecoder, CorruptScanDataIsAnError) {
  for (const bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "progressive" : "baseline");
    const Bytes good = NoisyJpeg(progressive);
    const std::size_t scan = FirstScanData(good);
    ASSERT_NE(scan, 0u);
    const std::size_t middle = scan + (good.size() - scan) / 2;
    // Cut in the middle of its data, with the end marker a repair tool would append.
    Bytes cut(good.begin(), good.begin() + long(middle));
    cut.insert(cut.end(), {0xFF, 0xD9});
    // A run of bytes in the first scan overwritten: codes no table holds, or a stray marker.
    Bytes damaged = good;
    for (std::size_t i = scan + 20; i < scan + 60; ++i) damaged[i] = 0xFF;
    damaged[scan + 60] = 0xC4;
    const struct {
      const char* name;
      Bytes bytes;
    } cases[] = {{"cut in the scan, end marker appended", cut},
                 {"damaged scan data", damaged},
                 {"cut in the scan", Bytes(good.begin(), good.begin() + long(middle))}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      try {
        Decode(c.bytes);
        ADD_FAILURE() << "decoded without complaint";
      } catch (const CodecError& e) {
        EXPECT_NE(std::string(e.what()).find("not a readable JPEG file"), std::string::npos)
            << e.what();
      }
    }
  }
}

TEST(JpegDecoder, StrayBytesBeforeAMarkerStillDecode) {
  // Some cameras pad between segments; libjpeg skips the bytes with a warning and loses nothing.
  const Bytes good = NoisyJpeg(false);
  const engine::Raster expected = Decode(good);
  const std::size_t scan = FirstScanData(good);
  std::size_t sos = scan;
  while (!(good[sos] == 0xFF && good[sos + 1] == 0xDA)) --sos;
  const Bytes padded =
      Spliced(Spliced(good, good.size() - 2, {0x00, 0x00, 0x00}), sos, {0x00, 0x00});
  EXPECT_EQ(Decode(padded), expected);
}

}  // namespace
}  // namespace rectiq::platform
