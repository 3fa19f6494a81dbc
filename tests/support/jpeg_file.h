#pragma once
// JPEG files for the tests, from the platform's own encoder (libjpeg on Linux, WIC on Windows):
// nothing in the tool writes JPEG.

#include <cmath>
#include <cstdint>
#include <string>

#include "engine/raster.h"
#include "tests/support/temp_folder.h"

namespace rectiq::testing {

// Numbers of a TIFF structure appended to `bytes` in its byte order.
struct TiffWriter {
  std::string& bytes;
  bool littleEndian;
  void U16(std::uint32_t v) const {
    const char high = char(v >> 8 & 0xFF), low = char(v & 0xFF);
    bytes += littleEndian ? std::string{low, high} : std::string{high, low};
  }
  void U32(std::uint32_t v) const {
    U16(littleEndian ? v & 0xFFFF : v >> 16);
    U16(littleEndian ? v >> 16 : v & 0xFFFF);
  }
};

// The bytes of a baseline JPEG file of `picture` at `quality` (1 to 100). Throws
// std::runtime_error when the encoder refuses.
std::string JpegBytes(const engine::Raster& picture, int quality = 95);

// An APP1 "Exif" segment whose first directory holds the camera's make and then the orientation
// tag, of `type` (3: SHORT) with `count` values, in either TIFF byte order.
inline std::string ExifOrientationSegment(int orientation, bool littleEndian = false, int type = 3,
                                          std::uint32_t count = 1) {
  std::string tiff;
  const TiffWriter w{tiff, littleEndian};
  const auto u16 = [&](std::uint32_t v) { w.U16(v); };
  const auto u32 = [&](std::uint32_t v) { w.U32(v); };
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

// An APP1 Exif segment recording the camera's focal length as a phone does (the 35 mm equivalent,
// `equivalentMm`, when not 0) and as a camera does (the lens's `lensMm` with the focal plane's
// `planePixelsPerMm`, when not 0): IFD0 points to the Exif directory, whose rationals follow it.
inline std::string ExifFocalLengthSegment(std::uint32_t equivalentMm, double lensMm,
                                          double planePixelsPerMm, bool littleEndian = false) {
  std::string tiff;
  const TiffWriter w{tiff, littleEndian};
  const auto u16 = [&](std::uint32_t v) { w.U16(v); };
  const auto u32 = [&](std::uint32_t v) { w.U32(v); };
  const bool lens = lensMm > 0 && planePixelsPerMm > 0;
  const std::uint32_t entries = (equivalentMm ? 1 : 0) + (lens ? 3 : 0);
  const std::uint32_t exifAt = 8 + 2 + 12 + 4;  // IFD0 holds the one pointer
  const std::uint32_t rationalsAt = exifAt + 2 + 12 * entries + 4;
  tiff += littleEndian ? "II" : "MM";
  u16(42);
  u32(8);
  u16(1);
  u16(0x8769);  // the Exif directory
  u16(4);
  u32(1);
  u32(exifAt);
  u32(0);
  u16(entries);
  if (lens) {
    u16(0x920A);  // FocalLength, RATIONAL in hundredths of a millimetre
    u16(5);
    u32(1);
    u32(rationalsAt);
    u16(0xA20E);  // FocalPlaneXResolution, RATIONAL in pixels per centimetre
    u16(5);
    u32(1);
    u32(rationalsAt + 8);
    u16(0xA210);  // FocalPlaneResolutionUnit: 3, centimetres
    u16(3);
    u32(1);
    u16(3);
    u16(0);
  }
  if (equivalentMm) {
    u16(0xA405);  // FocalLengthIn35mmFilm, SHORT
    u16(3);
    u32(1);
    u16(equivalentMm);
    u16(0);
  }
  u32(0);
  if (lens) {
    u32(std::uint32_t(std::lround(lensMm * 100)));
    u32(100);
    u32(std::uint32_t(std::lround(planePixelsPerMm * 10 * 1000)));
    u32(1000);
  }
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
