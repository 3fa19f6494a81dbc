#pragma once
// JPEG files for the tests, from the platform's own encoder (libjpeg on Linux, WIC on Windows):
// nothing in the tool writes JPEG.

#include <cstdint>
#include <string>

#include "engine/raster.h"
#include "tests/support/temp_folder.h"

namespace rectiq::testing {

// The bytes of a baseline JPEG file of `picture` at `quality` (1 to 100). Throws
// std::runtime_error when the encoder refuses.
std::string JpegBytes(const engine::Raster& picture, int quality = 95);

// An APP1 "Exif" segment whose first directory holds the camera's make and then the orientation
// tag, of `type` (3: SHORT) with `count` values, in either TIFF byte order.
inline std::string ExifOrientationSegment(int orientation, bool littleEndian = false, int type = 3,
                                          std::uint32_t count = 1) {
  std::string tiff;
  const auto u16 = [&](std::uint32_t v) {
    const char high = char(v >> 8 & 0xFF), low = char(v & 0xFF);
    tiff += littleEndian ? std::string{low, high} : std::string{high, low};
  };
  const auto u32 = [&](std::uint32_t v) {
    u16(littleEndian ? v & 0xFFFF : v >> 16);
    u16(littleEndian ? v >> 16 : v & 0xFFFF);
  };
  tiff += littleEndian ? "II" : "MM";
  u16(42);
  u32(8);       // the first directory, right after this header
  u16(2);       // two entries
  u16(0x010F);  // Make, ASCII, 4 bytes in the field: "AAA"
  u16(2);
  u32(4);
  u32(littleEndian ? 0x00414141 : 0x41414100);
  u16(0x0112);  // Orientation
  u16(std::uint32_t(type));
  u32(count);
  u16(std::uint32_t(orientation));
  u16(0);
  u32(0);  // no next directory
  const std::string payload = std::string("Exif\0\0", 6) + tiff;
  const std::size_t length = payload.size() + 2;
  return std::string{'\xFF', '\xE1', char(length >> 8), char(length & 0xFF)} + payload;
}

// `jpeg` with `segments` inserted right after its start marker.
inline std::string WithSegmentsAfterStart(std::string jpeg, const std::string& segments) {
  return jpeg.insert(2, segments);
}

inline void WriteJpeg(const engine::Raster& picture, const std::string& path, int quality = 95) {
  platform::WriteBytes(path, JpegBytes(picture, quality));
}

}  // namespace rectiq::testing
