// Source pictures on Linux: PNG through libpng, JPEG through libjpeg-turbo, everything else
// through our own bitmap reader.

#include "platform/bmp_reader.h"
#include "platform/image_codec.h"
#include "platform/jpeg_decoder.h"
#include "platform/posix/png_codec.h"

namespace rectiq::platform {

engine::Raster LoadSourceRaster(const std::string& path) {
  switch (SourceFormatOf(path)) {
    case SourceFormat::kPng:
      return DecodePngFile(path);
    case SourceFormat::kJpeg:
      return DecodeJpegFile(path);
    case SourceFormat::kBitmap:
      break;
  }
  return ReadBitmapFile(path);
}

}  // namespace rectiq::platform
