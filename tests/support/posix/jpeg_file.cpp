/*
 * Turns a raster into JPEG bytes in memory by filling a recipe with tightly packed samples and
 * handing it to EncodeJpeg.
 */
#include "tests/support/jpeg_file.h"

#include "tests/support/posix/jpeg_writer.h"

namespace rectiq::testing {

std::string JpegBytes(const engine::Raster& picture, int quality) {
  platform::JpegRecipe recipe;
  recipe.width = picture.Width();
  recipe.height = picture.Height();
  recipe.quality = quality;
  recipe.samples.reserve(std::size_t(picture.Width()) * std::size_t(picture.Height()) * 3);
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      const std::uint8_t* p = picture.Pixel(x, y);
      // The raster keeps blue, green, red, while the recipe's default JCS_RGB wants red first, so
      // each pixel is reversed.
      recipe.samples.insert(recipe.samples.end(), {p[2], p[1], p[0]});
    }
  }
  const platform::Bytes bytes = platform::EncodeJpeg(recipe);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace rectiq::testing
