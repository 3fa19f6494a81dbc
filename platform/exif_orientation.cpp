#include "platform/exif_orientation.h"

#include <cstring>
#include <optional>

#include "platform/read_file.h"

namespace rectiq::platform {

namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShortType = 3;
constexpr std::uint16_t kTiffMagic = 42;

// The Exif standard puts its segment right after the start of the file (after a JFIF segment at
// most); the first megabyte holds it with room for colour profiles before it.
constexpr std::size_t kHeadBytes = std::size_t{1} << 20;

// Numbers of a TIFF structure in its byte order; nothing for a read past its end. Offsets come
// from the file and are trusted for nothing: every read is checked against the size.
class TiffNumbers {
 public:
  TiffNumbers(std::span<const std::uint8_t> bytes, bool littleEndian)
      : bytes_(bytes), little_(littleEndian) {}

  std::optional<std::uint16_t> U16(std::uint64_t at) const {
    if (at > bytes_.size() || bytes_.size() - at < 2) return std::nullopt;
    const std::uint8_t* p = bytes_.data() + at;
    return little_ ? std::uint16_t(p[0] | p[1] << 8) : std::uint16_t(p[0] << 8 | p[1]);
  }
  std::optional<std::uint32_t> U32(std::uint64_t at) const {
    const auto first = U16(at);
    const auto second = U16(at + 2);
    if (!first || !second) return std::nullopt;
    return little_ ? std::uint32_t(*second) << 16 | *first : std::uint32_t(*first) << 16 | *second;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  bool little_;
};

// The orientation in the first image file directory of a TIFF structure (the Exif block after
// its "Exif\0\0" mark).
int OrientationInTiff(std::span<const std::uint8_t> tiff) {
  if (tiff.size() < 8) return kOrientationAsStored;
  bool little = false;
  if (tiff[0] == 'I' && tiff[1] == 'I') {
    little = true;
  } else if (!(tiff[0] == 'M' && tiff[1] == 'M')) {
    return kOrientationAsStored;
  }
  const TiffNumbers numbers(tiff, little);
  const auto directory = numbers.U32(4);
  if (numbers.U16(2) != kTiffMagic || !directory) return kOrientationAsStored;
  const auto entries = numbers.U16(*directory);
  if (!entries) return kOrientationAsStored;
  for (std::uint32_t i = 0; i < *entries; ++i) {
    const std::uint64_t entry = std::uint64_t(*directory) + 2 + 12 * std::uint64_t(i);
    const auto tag = numbers.U16(entry);
    if (!tag) return kOrientationAsStored;  // the directory runs past the block
    if (*tag != kOrientationTag) continue;
    const auto type = numbers.U16(entry + 2);
    const auto count = numbers.U32(entry + 4);
    const auto value = numbers.U16(entry + 8);  // a single SHORT sits at the start of the field
    if (type != kShortType || count != 1u || !value || *value < 1 || *value > 8) {
      return kOrientationAsStored;
    }
    return *value;
  }
  return kOrientationAsStored;
}

bool IsStandaloneMarker(std::uint8_t marker) {
  return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);  // TEM, RSTn: no length
}

}  // namespace

int JpegExifOrientation(std::span<const std::uint8_t> file) {
  if (file.size() < 2 || file[0] != 0xFF || file[1] != 0xD8) return kOrientationAsStored;
  std::size_t at = 2;
  while (true) {
    // Stray bytes before a marker are skipped, as decoders skip them; then its fill bytes.
    while (at < file.size() && file[at] != 0xFF) ++at;
    while (at < file.size() && file[at] == 0xFF) ++at;
    if (at >= file.size()) return kOrientationAsStored;
    const std::uint8_t marker = file[at++];
    if (IsStandaloneMarker(marker)) continue;
    // The picture data (or the file's end) comes after every segment that could say more.
    if (marker == 0xDA || marker == 0xD9 || marker == 0x00) return kOrientationAsStored;
    if (file.size() - at < 2) return kOrientationAsStored;
    const std::size_t length = std::size_t(file[at]) << 8 | file[at + 1];
    if (length < 2 || length > file.size() - at) return kOrientationAsStored;
    const std::span<const std::uint8_t> payload = file.subspan(at + 2, length - 2);
    static constexpr char kExifMark[] = {'E', 'x', 'i', 'f', 0, 0};
    if (marker == 0xE1 && payload.size() >= sizeof kExifMark &&
        std::memcmp(payload.data(), kExifMark, sizeof kExifMark) == 0) {
      return OrientationInTiff(payload.subspan(sizeof kExifMark));
    }
    at += length;
  }
}

int JpegFileExifOrientation(const std::string& path) {
  return JpegExifOrientation(ReadFileBytes(path, kHeadBytes));
}

engine::Raster OrientedRaster(const engine::Raster& stored, int orientation) {
  if (orientation < 2 || orientation > 8 || stored.Empty()) return stored;
  const int w = stored.Width();
  const int h = stored.Height();
  const bool transposes = OrientationTransposes(orientation);
  engine::Raster viewed(transposes ? h : w, transposes ? w : h);
  // The stored pixel each viewed pixel (x, y) shows.
  const auto source = [&](int x, int y) -> const std::uint8_t* {
    switch (orientation) {
      case 2:
        return stored.Pixel(w - 1 - x, y);
      case 3:
        return stored.Pixel(w - 1 - x, h - 1 - y);
      case 4:
        return stored.Pixel(x, h - 1 - y);
      case 5:
        return stored.Pixel(y, x);
      case 6:
        return stored.Pixel(y, h - 1 - x);
      case 7:
        return stored.Pixel(w - 1 - y, h - 1 - x);
      default:  // 8
        return stored.Pixel(w - 1 - y, x);
    }
  };
  for (int y = 0; y < viewed.Height(); ++y) {
    for (int x = 0; x < viewed.Width(); ++x) std::memcpy(viewed.Pixel(x, y), source(x, y), 3);
  }
  return viewed;
}

}  // namespace rectiq::platform
