#include "platform/exif_orientation.h"

#include <cmath>
#include <cstring>
#include <optional>

#include "engine/raster_orientation.h"
#include "platform/jpeg_segments.h"
#include "platform/read_file.h"

namespace rectiq::platform {

namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShortType = 3;
constexpr std::uint16_t kLongType = 4;
constexpr std::uint16_t kRationalType = 5;
constexpr std::uint16_t kExifDirectoryTag = 0x8769;
constexpr std::uint16_t kFocalLengthTag = 0x920A;
constexpr std::uint16_t kFocalPlaneXResolutionTag = 0xA20E;
constexpr std::uint16_t kFocalPlaneResolutionUnitTag = 0xA210;
constexpr std::uint16_t kFocalLength35mmTag = 0xA405;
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

// A TIFF structure (the Exif block after its "Exif\0\0" mark): its byte order and the entries
// of its image file directories. Nothing is trusted: a read past the block is no value.
class Tiff {
 public:
  explicit Tiff(std::span<const std::uint8_t> tiff)
      : numbers_(tiff, tiff.size() >= 2 && tiff[0] == 'I') {
    valid_ = tiff.size() >= 8 &&
             ((tiff[0] == 'I' && tiff[1] == 'I') || (tiff[0] == 'M' && tiff[1] == 'M')) &&
             numbers_.U16(2) == kTiffMagic;
  }
  bool Valid() const { return valid_; }
  std::optional<std::uint32_t> FirstDirectory() const { return numbers_.U32(4); }

  struct Entry {
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::uint64_t field = 0;  // where the value (or its offset) sits
  };
  // The entry of `tag` in the directory at `directory`; nothing when it has none or runs past the
  // block before it is found.
  std::optional<Entry> Find(std::uint32_t directory, std::uint16_t tag) const {
    const auto entries = numbers_.U16(directory);
    if (!entries) return std::nullopt;
    for (std::uint32_t i = 0; i < *entries; ++i) {
      const std::uint64_t entry = std::uint64_t(directory) + 2 + 12 * std::uint64_t(i);
      const auto found = numbers_.U16(entry);
      if (!found) return std::nullopt;
      if (*found != tag) continue;
      const auto type = numbers_.U16(entry + 2);
      const auto count = numbers_.U32(entry + 4);
      if (!type || !count) return std::nullopt;
      return Entry{*type, *count, entry + 8};
    }
    return std::nullopt;
  }
  // A single SHORT or LONG value, as it sits in the entry's field.
  std::optional<std::uint32_t> Whole(const Entry& e) const {
    if (e.count != 1) return std::nullopt;
    if (e.type == kShortType) return numbers_.U16(e.field);
    if (e.type == kLongType) return numbers_.U32(e.field);
    return std::nullopt;
  }
  // A single RATIONAL (two LONGs at the offset the field holds); nothing for a zero denominator.
  std::optional<double> Rational(const Entry& e) const {
    if (e.count != 1 || e.type != kRationalType) return std::nullopt;
    const auto offset = numbers_.U32(e.field);
    if (!offset) return std::nullopt;
    const auto numerator = numbers_.U32(*offset);
    const auto denominator = numbers_.U32(std::uint64_t(*offset) + 4);
    if (!numerator || !denominator || *denominator == 0) return std::nullopt;
    return double(*numerator) / *denominator;
  }

 private:
  TiffNumbers numbers_;
  bool valid_ = false;
};

int OrientationInTiff(std::span<const std::uint8_t> block) {
  const Tiff tiff(block);
  const auto directory = tiff.FirstDirectory();
  if (!tiff.Valid() || !directory) return kOrientationAsStored;
  const auto entry = tiff.Find(*directory, kOrientationTag);
  if (!entry || entry->type != kShortType) return kOrientationAsStored;
  const auto value = tiff.Whole(*entry);
  if (!value || *value < 1 || *value > 8) return kOrientationAsStored;
  return int(*value);
}

// The camera's focal length in pixels of a picture of width x height, from the Exif directory:
// the 35 mm equivalent (matched on the diagonal, 43.27 mm for the 36 x 24 mm frame) first, as
// phones write it; else the focal length over the focal plane's resolution, which cameras write
// for their full-size pictures.
std::optional<ExifFocalLength> FocalLengthInTiff(std::span<const std::uint8_t> block, int width,
                                                 int height) {
  const Tiff tiff(block);
  const auto first = tiff.FirstDirectory();
  if (!tiff.Valid() || !first || width <= 0 || height <= 0) return std::nullopt;
  const auto pointer = tiff.Find(*first, kExifDirectoryTag);
  const auto exif = pointer ? tiff.Whole(*pointer) : std::nullopt;
  if (!exif) return std::nullopt;
  if (const auto equivalent = tiff.Find(*exif, kFocalLength35mmTag)) {
    const auto mm = tiff.Whole(*equivalent);
    if (mm && *mm > 0) {
      constexpr double kFullFrameDiagonalMm = 43.266615305567875;  // hypot(36, 24)
      const double diagonal = std::hypot(double(width), double(height));
      return ExifFocalLength{*mm * diagonal / kFullFrameDiagonalMm, double(*mm),
                             ExifFocalLength::Source::k35mmEquivalent};
    }
  }
  const auto focal = tiff.Find(*exif, kFocalLengthTag);
  const auto resolution = tiff.Find(*exif, kFocalPlaneXResolutionTag);
  const auto unit = tiff.Find(*exif, kFocalPlaneResolutionUnitTag);
  const auto mm = focal ? tiff.Rational(*focal) : std::nullopt;
  const auto perUnit = resolution ? tiff.Rational(*resolution) : std::nullopt;
  const auto unitCode = unit ? tiff.Whole(*unit) : std::optional<std::uint32_t>(2);  // inches
  if (!mm || !perUnit || !unitCode || !(*mm > 0) || !(*perUnit > 0)) return std::nullopt;
  double unitMm = 0;
  switch (*unitCode) {
    case 2:
      unitMm = 25.4;
      break;
    case 3:
      unitMm = 10;
      break;
    case 4:
      unitMm = 1;
      break;
    default:
      return std::nullopt;
  }
  return ExifFocalLength{*mm * *perUnit / unitMm, *mm, ExifFocalLength::Source::kFocalPlane};
}

// The Exif block (its TIFF structure) of a JPEG file's bytes; empty when it has none.
std::span<const std::uint8_t> JpegExifBlock(std::span<const std::uint8_t> file) {
  JpegSpanBytes bytes(file);
  if (!ReadJpegStart(bytes)) return {};
  // The picture data (or the file's end) comes after every segment that could say more.
  while (const std::optional<JpegSegment> segment = NextJpegSegment(bytes)) {
    const std::size_t at = bytes.Position();
    if (!bytes.Skip(segment->payloadLength)) return {};
    const std::span<const std::uint8_t> payload = file.subspan(at, segment->payloadLength);
    static constexpr char kExifMark[] = {'E', 'x', 'i', 'f', 0, 0};
    if (segment->marker == 0xE1 && payload.size() >= sizeof kExifMark &&
        std::memcmp(payload.data(), kExifMark, sizeof kExifMark) == 0) {
      return payload.subspan(sizeof kExifMark);
    }
  }
  return {};
}

// The turn that shows a picture stored in `orientation` as it is viewed (transpose, mirrorX,
// mirrorY).
engine::RasterOrientation ViewingOrientation(int orientation) {
  switch (orientation) {
    case 2:
      return {false, true, false};
    case 3:
      return {false, true, true};
    case 4:
      return {false, false, true};
    case 5:
      return {true, false, false};
    case 6:
      return {true, false, true};
    case 7:
      return {true, true, true};
    case 8:
      return {true, true, false};
    default:  // as stored, and any value outside 1 to 8
      return {};
  }
}

}  // namespace

int JpegExifOrientation(std::span<const std::uint8_t> file) {
  return OrientationInTiff(JpegExifBlock(file));
}

std::optional<ExifFocalLength> JpegExifFocalLength(std::span<const std::uint8_t> file, int width,
                                                   int height) {
  return FocalLengthInTiff(JpegExifBlock(file), width, height);
}

std::optional<ExifFocalLength> JpegFileExifFocalLength(const std::string& path, int width,
                                                       int height) {
  return JpegExifFocalLength(ReadFileBytes(path, kHeadBytes), width, height);
}

int JpegFileExifOrientation(const std::string& path) {
  return JpegExifOrientation(ReadFileBytes(path, kHeadBytes));
}

engine::Raster OrientedRaster(const engine::Raster& stored, int orientation) {
  return engine::Reoriented(stored, ViewingOrientation(orientation));
}

}  // namespace rectiq::platform
