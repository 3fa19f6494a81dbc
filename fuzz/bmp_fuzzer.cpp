// Windows bitmap files as the image-file route reads them: our own reader, from memory.

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/raster.h"
#include "fuzz/scratch_folder.h"
#include "platform/bmp_reader.h"
#include "platform/image_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const rectiq::engine::Raster raster = rectiq::platform::DecodeBitmap({data, size});
    // A decoded picture is never empty, and every row of it can be read.
    if (raster.Width() <= 0 || raster.Height() <= 0) rectiq::fuzz::Broken("empty bitmap decoded");
    unsigned sum = 0;
    for (int y = 0; y < raster.Height(); ++y) sum += raster.Pixel(raster.Width() - 1, y)[2];
    (void)sum;
  } catch (const rectiq::platform::CodecError&) {
  }
  return 0;
}
