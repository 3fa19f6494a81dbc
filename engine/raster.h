#pragma once
// A 24-bit raster: three bytes per pixel, blue first, rows top to bottom, no row padding.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rectiq::engine {

// Largest raster we agree to allocate. A keystone size estimate from a nearly degenerate
// quadrilateral, or a lying image header, can ask for billions of pixels; we refuse those
// before allocating. 2^28 pixels (768 MiB of pixel data) covers any photograph with room to
// spare; the side limit keeps row tables small however thin the raster.
inline constexpr std::int64_t kMaxRasterPixels = std::int64_t{1} << 28;
inline constexpr std::int64_t kMaxRasterSide = std::int64_t{1} << 20;

// Throws SizeError unless a raster of width x height can be allocated under the limits above.
void CheckRasterSize(std::int64_t width, std::int64_t height);

// Large rasters (a photograph: tens of megabytes) are allocated aligned to 2 MiB, and the
// advice set here, if any, is called with each such block before its bytes are first touched.
// Platform code sets it once at start to ask the system for huge pages: touching fresh memory
// page by page cost more than decoding the photograph on a virtual machine.
inline constexpr std::size_t kLargeRasterBytes = std::size_t{4} << 20;
inline constexpr std::size_t kLargeRasterAlignment = std::size_t{2} << 20;
using LargeRasterAdvice = void (*)(void* block, std::size_t bytes);
void SetLargeRasterAdvice(LargeRasterAdvice advice);
void* AllocateRasterBytes(std::size_t bytes);
void FreeRasterBytes(void* block, std::size_t bytes) noexcept;

// The allocator of raster bytes: std::allocator, except for large blocks (see above).
template <class T>
struct RasterAllocator {
  using value_type = T;
  RasterAllocator() = default;
  template <class U>
  RasterAllocator(const RasterAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(AllocateRasterBytes(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { FreeRasterBytes(p, n * sizeof(T)); }
  friend bool operator==(const RasterAllocator&, const RasterAllocator&) = default;
};

class Raster {
 public:
  Raster() = default;
  // Black raster; throws SizeError for a size the limits refuse.
  Raster(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  std::size_t Stride() const { return std::size_t(width_) * 3; }

  // Gives the raster a new size; the pixels become black.
  void Resize(int width, int height);

  std::uint8_t* Row(int y) { return data_.data() + Stride() * std::size_t(y); }
  const std::uint8_t* Row(int y) const { return data_.data() + Stride() * std::size_t(y); }
  std::uint8_t* Pixel(int x, int y) { return Row(y) + 3 * std::size_t(x); }
  const std::uint8_t* Pixel(int x, int y) const { return Row(y) + 3 * std::size_t(x); }

  void SetPixel(int x, int y, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    std::uint8_t* p = Pixel(x, y);
    p[0] = b;
    p[1] = g;
    p[2] = r;
  }

  using Storage = std::vector<std::uint8_t, RasterAllocator<std::uint8_t>>;
  const Storage& Bytes() const { return data_; }

  friend bool operator==(const Raster&, const Raster&) = default;

 private:
  int width_ = 0;
  int height_ = 0;
  Storage data_;
};

}  // namespace rectiq::engine
