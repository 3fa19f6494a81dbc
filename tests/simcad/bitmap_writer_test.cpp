/*
 * Encodes small rasters as bitmap files and decodes them again, expecting identical pixels.
 */
#include "simcad/bitmap_writer.h"

#include <gtest/gtest.h>

#include "platform/bmp_reader.h"

namespace simcad {
namespace {

using rectiq::engine::Raster;

TEST(BitmapWriterTest, DecodesToTheSamePixelsWhateverTheRowPadding) {
  // Widths 1 to 4 need 1, 2, 3 and 0 bytes of padding per row.
  for (const int width : {1, 2, 3, 4, 7}) {
    SCOPED_TRACE(width);
    Raster raster(width, 3);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < width; ++x)
        raster.SetPixel(x, y, std::uint8_t(x * 30), std::uint8_t(y * 80), 7);
    }
    const std::vector<std::uint8_t> file = EncodeBitmap(raster);
    // 54 bytes of headers, then three rows rounded up to four bytes: width 3 needs 9, stored as
    // 12, so 90 in all.
    EXPECT_EQ(file.size(), 54 + 3 * std::size_t((width * 3 + 3) / 4 * 4));
    EXPECT_EQ(rectiq::platform::DecodeBitmap(file), raster);
  }
}

}  // namespace
}  // namespace simcad
