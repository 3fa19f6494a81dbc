#include "engine/raster.h"

#include <atomic>
#include <new>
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

namespace {
std::atomic<LargeRasterAdvice> largeRasterAdvice{nullptr};
}  // namespace

void SetLargeRasterAdvice(LargeRasterAdvice advice) {
  largeRasterAdvice = advice;
}

void* AllocateRasterBytes(std::size_t bytes) {
  if (bytes < kLargeRasterBytes) return ::operator new(bytes);
  void* block = ::operator new (bytes, std::align_val_t{kLargeRasterAlignment});
  if (const LargeRasterAdvice advice = largeRasterAdvice.load()) advice(block, bytes);
  return block;
}

void FreeRasterBytes(void* block, std::size_t bytes) noexcept {
  // The unsized forms: clang declares the sized ones only with -fsized-deallocation.
  if (bytes < kLargeRasterBytes) {
    ::operator delete(block);
  } else {
    ::operator delete (block, std::align_val_t{kLargeRasterAlignment});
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
