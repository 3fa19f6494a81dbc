#include "engine/raster.h"

#include <string>

#include "engine/errors.h"

namespace rectiq::engine {

void CheckRasterSize(std::int64_t width, std::int64_t height) {
  if (width < 0 || height < 0 || width > kMaxRasterSide || height > kMaxRasterSide ||
      width * height > kMaxRasterPixels) {
    throw SizeError("raster of " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels is beyond the limit of " + std::to_string(kMaxRasterPixels) +
                    " pixels (" + std::to_string(kMaxRasterSide) + " per side)");
  }
}

Raster::Raster(int width, int height) {
  Resize(width, height);
}

void Raster::Resize(int width, int height) {
  CheckRasterSize(width, height);
  data_.assign(std::size_t(width) * std::size_t(height) * 3, 0);
  width_ = width;
  height_ = height;
}

}  // namespace rectiq::engine
