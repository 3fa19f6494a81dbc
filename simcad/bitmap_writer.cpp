#include "simcad/bitmap_writer.h"

#include <stdexcept>

#include "platform/atomic_file.h"

namespace simcad {

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::int32_t kPixelsPerMetre = 3780;  // 96 dpi, as a screen

void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(std::uint8_t(value));
  out.push_back(std::uint8_t(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

}  // namespace

std::vector<std::uint8_t> EncodeBitmap(const rectiq::engine::Raster& raster) {
  if (raster.Empty()) throw BitmapError("a bitmap has at least one pixel");
  const std::uint64_t rowSize = (std::uint64_t(raster.Width()) * 3 + 3) / 4 * 4;
  const std::uint64_t imageSize = rowSize * std::uint64_t(raster.Height());
  const std::uint64_t fileSize = kFileHeaderSize + kInfoHeaderSize + imageSize;
  if (fileSize > 0xFFFFFFFFu) throw BitmapError("too large for a bitmap file");

  std::vector<std::uint8_t> out;
  out.reserve(std::size_t(fileSize));
  // BITMAPFILEHEADER
  out.push_back('B');
  out.push_back('M');
  Put32(out, std::uint32_t(fileSize));
  Put32(out, 0);
  Put32(out, kFileHeaderSize + kInfoHeaderSize);
  // BITMAPINFOHEADER: positive height, so rows go bottom-up.
  Put32(out, kInfoHeaderSize);
  Put32(out, std::uint32_t(raster.Width()));
  Put32(out, std::uint32_t(raster.Height()));
  Put16(out, 1);   // planes
  Put16(out, 24);  // bits per pixel
  Put32(out, 0);   // BI_RGB
  Put32(out, std::uint32_t(imageSize));
  Put32(out, kPixelsPerMetre);
  Put32(out, kPixelsPerMetre);
  Put32(out, 0);
  Put32(out, 0);

  const std::size_t padding = std::size_t(rowSize) - raster.Stride();
  for (int y = raster.Height() - 1; y >= 0; --y) {
    const std::uint8_t* row = raster.Row(y);
    out.insert(out.end(), row, row + raster.Stride());
    out.insert(out.end(), padding, 0);
  }
  return out;
}

void WriteBitmapFile(const rectiq::engine::Raster& raster, const std::string& path) {
  rectiq::platform::WriteFileAtomically(path, EncodeBitmap(raster));
}

}  // namespace simcad
