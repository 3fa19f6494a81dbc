/*
 * Writes the input under the given name into a folder kept for the whole process, loads it back as
 * a picture and reads each row's last pixel; codec and file errors are accepted outcomes, an empty
 * picture aborts.
 */
#include "fuzz/image_file_fuzzer.h"

#include "engine/raster.h"
#include "fuzz/scratch_folder.h"
#include "platform/file_error.h"
#include "platform/image_codec.h"

namespace rectiq::fuzz {

int LoadImageFile(std::string_view fileName, const std::uint8_t* data, std::size_t size) {
  static const ScratchFolder folder;
  const std::string path = folder.Write(fileName, data, size);
  try {
    const engine::Raster raster = platform::LoadSourceRaster(path);
    if (raster.Width() <= 0 || raster.Height() <= 0) Broken("empty picture decoded");
    unsigned sum = 0;
    for (int y = 0; y < raster.Height(); ++y) sum += raster.Pixel(raster.Width() - 1, y)[2];
    (void)sum;
  } catch (const platform::CodecError&) {
  } catch (const platform::FileError&) {
  }
  return 0;
}

}  // namespace rectiq::fuzz
