// JPEG files as the image-file route loads them (libjpeg-turbo on every system), and the Exif
// block the route reads from them (orientation, focal length), which our own code walks.

#include <cmath>
#include <cstdlib>
#include <span>

#include "fuzz/image_file_fuzzer.h"
#include "platform/exif_orientation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  const int orientation = rectiq::platform::JpegExifOrientation(file);
  if (orientation < 1 || orientation > 8) std::abort();
  if (const auto focal = rectiq::platform::JpegExifFocalLength(file, 1600, 1200)) {
    if (!(focal->pixels > 0) || !std::isfinite(focal->pixels)) std::abort();
  }
  return rectiq::fuzz::LoadImageFile("photo.jpg", data, size);
}
