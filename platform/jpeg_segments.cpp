#include "platform/jpeg_segments.h"

namespace rectiq::platform {

namespace {

constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kStartOfScan = 0xDA;

bool IsStandaloneMarker(std::uint8_t marker) {
  return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);  // TEM, RSTn: no length
}

// The next marker, as libjpeg's next_marker finds it: anything before a 0xFF is skipped, then
// the 0xFF fill bytes; a 0xFF 0x00 pair is skipped as a whole and the search goes on.
std::optional<std::uint8_t> NextMarker(JpegByteSource& bytes) {
  while (true) {
    std::optional<std::uint8_t> byte = bytes.Next();
    while (byte && *byte != 0xFF) byte = bytes.Next();
    while (byte && *byte == 0xFF) byte = bytes.Next();
    if (!byte) return std::nullopt;
    if (*byte != 0x00) return byte;
  }
}

}  // namespace

bool ReadJpegStart(JpegByteSource& bytes) {
  return bytes.Next() == 0xFF && bytes.Next() == kStartOfImage;
}

std::optional<JpegSegment> NextJpegSegment(JpegByteSource& bytes) {
  while (true) {
    const std::optional<std::uint8_t> marker = NextMarker(bytes);
    if (!marker || *marker == kStartOfScan || *marker == kEndOfImage) return std::nullopt;
    if (IsStandaloneMarker(*marker)) continue;
    const std::optional<std::uint8_t> high = bytes.Next();
    const std::optional<std::uint8_t> low = bytes.Next();
    if (!high || !low) return std::nullopt;
    const std::size_t length = std::size_t(*high) << 8 | *low;
    if (length < 2) return std::nullopt;
    return JpegSegment{*marker, length - 2};
  }
}

}  // namespace rectiq::platform
