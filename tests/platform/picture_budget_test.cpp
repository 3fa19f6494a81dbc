#include "platform/picture_budget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_error.h"
#include "tests/support/temp_folder.h"

namespace rectiq::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes PngStart(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t type) {
  Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (std::uint32_t v : {width, height}) {
    for (int shift : {24, 16, 8, 0}) b.push_back(std::uint8_t(v >> shift));
  }
  b.insert(b.end(), {depth, type, 0, 0, 0});
  return b;
}

// SOI, an APP segment to walk over, then a frame header of three components with the given
// luma sampling (chroma 1 x 1).
Bytes JpegStart(int width, int height, std::uint8_t frameMarker, std::uint8_t lumaSampling) {
  return {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x06, 'E', 'x', 'i', 'f',
          // SOFn: length 17, precision 8, height, width, three components
          0xFF, frameMarker, 0x00, 17, 8, std::uint8_t(height >> 8), std::uint8_t(height),
          std::uint8_t(width >> 8), std::uint8_t(width), 3,
          // components: id, sampling, quantization table
          1, lumaSampling, 0, 2, 0x11, 1, 3, 0x11, 1};
}

// `stray` between the APP segment and the frame header, where some cameras pad and the decoder
// skips what is no marker.
Bytes WithStrayBytes(Bytes b, const Bytes& stray) {
  b.insert(b.begin() + 10, stray.begin(), stray.end());
  return b;
}

Bytes Padded(Bytes b, std::size_t size) {
  b.resize(size, 0);
  return b;
}

TEST(PictureBudget, RefusesHeadersTheFileCannotHold) {
  TempFolder folder;
  const struct {
    const char* name;
    Bytes bytes;
    SourceFormat format;
    bool refused;
  } cases[] = {
      // 1000 x 1000 RGB is 3 MB of pixels: deflate needs at least 2907 bytes for it.
      {"PNG within the ratio", Padded(PngStart(1000, 1000, 8, 2), 2907), SourceFormat::kPng, false},
      {"PNG beyond the ratio", Padded(PngStart(1000, 1000, 8, 2), 2906), SourceFormat::kPng, true},
      // One bit a pixel: an eighth of the bytes.
      {"1-bit grey PNG", Padded(PngStart(8000, 1000, 1, 0), 970), SourceFormat::kPng, false},
      {"gigapixel PNG of 60 bytes", Padded(PngStart(60000, 60000, 8, 6), 60), SourceFormat::kPng,
       true},
      // 4:2:0, 1600 x 1600: 40000 luma and 2 x 10000 chroma blocks, one bit each.
      {"JPEG within a bit a block", Padded(JpegStart(1600, 1600, 0xC0, 0x22), 7500),
       SourceFormat::kJpeg, false},
      {"JPEG beyond a bit a block", Padded(JpegStart(1600, 1600, 0xC0, 0x22), 7499),
       SourceFormat::kJpeg, true},
      {"progressive JPEG beyond", Padded(JpegStart(1600, 1600, 0xC2, 0x22), 7499),
       SourceFormat::kJpeg, true},
      // The decoder finds the frame after stray bytes and a 0xFF 0x00 pair: so does the check.
      {"JPEG beyond, stray bytes before its frame",
       Padded(WithStrayBytes(JpegStart(1600, 1600, 0xC0, 0x22), {0x00, 0x00, 0xFF, 0x00}), 7499),
       SourceFormat::kJpeg, true},
      {"JPEG within, stray bytes before its frame",
       Padded(WithStrayBytes(JpegStart(1600, 1600, 0xC0, 0x22), {0x00, 0x00, 0xFF, 0x00}), 7500),
       SourceFormat::kJpeg, false},
      // Arithmetic coding can take far less than a bit a block.
      {"arithmetic-coded JPEG", Padded(JpegStart(1600, 1600, 0xC9, 0x22), 100), SourceFormat::kJpeg,
       false},
      // No header found: the decoder says what is wrong.
      {"not a PNG", Bytes{'B', 'M', 0, 0}, SourceFormat::kPng, false},
      {"JPEG without a frame", Bytes{0xFF, 0xD8, 0xFF, 0xD9}, SourceFormat::kJpeg, false},
      {"bitmap", Padded(Bytes{'B', 'M'}, 10), SourceFormat::kBitmap, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.File("picture");
    WriteBytes(path, c.bytes);
    if (c.refused) {
      try {
        CheckFileCanHoldPicture(path, c.format);
        ADD_FAILURE() << "not refused";
      } catch (const CodecError& e) {
        EXPECT_NE(std::string(e.what()).find("can hold"), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).rfind(path, 0), 0u) << e.what();
      }
    } else {
      EXPECT_NO_THROW(CheckFileCanHoldPicture(path, c.format));
    }
  }
  EXPECT_THROW(CheckFileCanHoldPicture(folder.File("missing.png"), SourceFormat::kPng), FileError);
}

}  // namespace
}  // namespace rectiq::platform
