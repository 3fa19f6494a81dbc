/*
 * Flattens a raster into three-byte samples, has the platform layer's encoder compress them in
 * memory and writes the result to disk.
 */
#include <fstream>

#include "tests/cli/jpeg_file.h"
#include "tests/platform/jpeg_writer.h"

namespace rectiq::testing {

void WriteJpeg(const engine::Raster& picture, const std::string& path, int quality) {
  platform::JpegRecipe recipe;
  recipe.width = picture.Width();
  recipe.height = picture.Height();
  recipe.quality = quality;
  recipe.samples.reserve(std::size_t(picture.Width()) * picture.Height() * 3);
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      const std::uint8_t* p = picture.Pixel(x, y);
      // The raster stores blue first, so the bytes are reversed: 10, 20, 30 goes in as 30, 20, 10.
      recipe.samples.insert(recipe.samples.end(), {p[2], p[1], p[0]});
    }
  }
  const platform::Bytes bytes = platform::EncodeJpeg(recipe);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace rectiq::testing
