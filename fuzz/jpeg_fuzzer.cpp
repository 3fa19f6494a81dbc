// JPEG files as the image-file route loads them (libjpeg here, WIC on Windows).

#include "fuzz/image_file_fuzzer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return rectiq::fuzz::LoadImageFile("photo.jpg", data, size);
}
