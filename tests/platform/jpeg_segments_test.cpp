#include "platform/jpeg_segments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rectiq::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The markers of the segments NextJpegSegment finds, each payload skipped; "cut" when a payload
// runs past the bytes, "no start" when they do not start with SOI.
std::string Walk(const Bytes& file) {
  JpegSpanBytes bytes(file);
  if (!ReadJpegStart(bytes)) return "no start";
  std::string markers;
  while (const std::optional<JpegSegment> segment = NextJpegSegment(bytes)) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    if (!markers.empty()) markers += ' ';
    markers += {kHex[segment->marker >> 4], kHex[segment->marker & 15]};
    if (!bytes.Skip(segment->payloadLength)) return markers + " cut";
  }
  return markers;
}

TEST(JpegSegments, FindsTheSegmentsTheDecoderFinds) {
  // SOI, an APP0 and a comment of two payload bytes each, then the scan.
  const Bytes app0 = {0xFF, 0xE0, 0x00, 0x04, 'a', 'b'};
  const Bytes comment = {0xFF, 0xFE, 0x00, 0x04, 'c', 'd'};
  const Bytes scan = {0xFF, 0xDA, 0x00, 0x04, 0xFF, 0xE1};
  const auto file = [](std::initializer_list<Bytes> parts) {
    Bytes b = {0xFF, 0xD8};
    for (const Bytes& part : parts) b.insert(b.end(), part.begin(), part.end());
    return b;
  };
  const struct {
    const char* what;
    Bytes file;
    const char* markers;
  } cases[] = {
      {"plain", file({app0, comment, scan}), "E0 FE"},
      {"fill bytes before a marker", file({app0, {0xFF, 0xFF, 0xFF}, comment, scan}), "E0 FE"},
      // Some cameras pad between segments; libjpeg skips the bytes with a warning.
      {"stray bytes between segments", file({app0, {0x00, 0x12, 0x34}, comment, scan}), "E0 FE"},
      {"stray bytes right after the start", file({{0x00, 0x00}, app0, scan}), "E0"},
      // 0xFF 0x00 starts no segment: skipped as a whole, and the search goes on.
      {"0xFF 0x00 between segments", file({app0, {0xFF, 0x00, 0x00}, comment, scan}), "E0 FE"},
      {"restart and TEM markers have no length", file({{0xFF, 0xD0, 0xFF, 0x01}, app0, scan}),
       "E0"},
      {"end of image", file({app0, {0xFF, 0xD9}, comment}), "E0"},
      {"length below 2", file({app0, {0xFF, 0xFE, 0x00, 0x01}, comment}), "E0"},
      {"cut in a length", file({app0, {0xFF, 0xFE, 0x00}}), "E0"},
      {"cut in a payload", file({app0, {0xFF, 0xFE, 0x00, 0x09, 'e'}}), "E0 FE cut"},
      {"stray bytes to the end", file({app0, {0x00, 0x00}}), "E0"},
      {"no start of image", Bytes{0x00, 0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x02}, "no start"},
      {"empty", Bytes{}, "no start"},
  };
  for (const auto& c : cases) EXPECT_EQ(Walk(c.file), c.markers) << c.what;
}

}  // namespace
}  // namespace rectiq::platform
