#include "platform/jpeg_scan_check.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/image_codec.h"
#include "tests/support/posix/jpeg_writer.h"

namespace rectiq::platform {
namespace {

TEST(JpegScanCheck, WholeFilesPassAndDamagedOnesAreRefused) {
  const struct {
    const char* name;
    JpegRecipe recipe;
    bool codesChecked;  // sequential Huffman: damage inside the codes is found too
  } cases[] = {
      {"baseline 4:4:4", {.width = 96, .height = 64}, true},
      {"baseline 4:2:0, odd size", {.width = 101, .height = 37, .subsampled = true}, true},
      {"restart markers", {.width = 96, .height = 64, .subsampled = true, .restartRows = 1}, true},
      {"grey", {.width = 64, .height = 40, .input = JCS_GRAYSCALE, .components = 1}, true},
      {"progressive", {.width = 96, .height = 64, .progressive = true}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes good = EncodeNoisyJpeg(c.recipe);
    EXPECT_NO_THROW(CheckJpegScans(good));

    const std::size_t scan = FirstScanData(good);
    ASSERT_NE(scan, 0u);
    const std::size_t middle = scan + (good.size() - scan) / 2;
    Bytes cutWithEnd(good.begin(), good.begin() + long(middle));
    cutWithEnd.insert(cutWithEnd.end(), {0xFF, 0xD9});
    Bytes strayMarker = good;
    strayMarker[scan + 30] = 0xFF;
    strayMarker[scan + 31] = 0xC4;
    Bytes stray(good.begin(), good.end() - 2);
    stray.insert(stray.end(), {0, 0, 0, 0xFF, 0xD9});  // bytes before the end marker: harmless
    EXPECT_NO_THROW(CheckJpegScans(stray));

    EXPECT_THROW(CheckJpegScans(Bytes(good.begin(), good.begin() + long(middle))), CodecError);
    EXPECT_THROW(CheckJpegScans(Bytes(good.begin(), good.end() - 2)), CodecError);
    EXPECT_THROW(CheckJpegScans(strayMarker), CodecError);
    if (c.codesChecked) {
      EXPECT_THROW(CheckJpegScans(cutWithEnd), CodecError);
      // Ones where the codes allow none: the standard tables hold no code of sixteen 1 bits, and
      // 48 of them leave sixteen to some code whatever field they begin in.
      Bytes ones = good;
      for (std::size_t i = scan + 10; i < scan + 22; i += 2) {
        ones[i] = 0xFF;
        ones[i + 1] = 0x00;
      }
      EXPECT_THROW(CheckJpegScans(ones), CodecError);
    }
  }
}

}  // namespace
}  // namespace rectiq::platform
