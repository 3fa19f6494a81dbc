// Windows bitmap files, read by our own code so that every system decodes them alike.
//
// Supported:
// - the file header "BM" with the info headers BITMAPCOREHEADER (OS/2 1.x, 12 bytes),
//   BITMAPINFOHEADER (40), its V2 and V3 extensions (52, 56), BITMAPV4HEADER (108) and
//   BITMAPV5HEADER (124);
// - 1, 2, 4 and 8 bits per pixel through the palette (its size from biClrUsed, 0 meaning
//   2^bits); 16 bits (5-5-5 unless bit-field masks are given); 24 bits; 32 bits (blue, green,
//   red, unused unless bit-field masks are given); masks from BI_BITFIELDS and
//   BI_ALPHABITFIELDS, wherever the header version keeps them;
// - BI_RLE8 and BI_RLE4 with the end-of-line, end-of-bitmap and delta escapes and absolute runs;
// - rows stored bottom-up and top-down (negative height), each padded to 4 bytes.
// Not supported: embedded JPEG or PNG (BI_JPEG, BI_PNG), OS/2 2.x headers with their Huffman and
// RLE24 compressions. Colours are taken as stored (no colour profile), alpha is dropped.
// Refused: pixel data shorter than the header declares, bit-field masks that are all zero (the
// picture would be black whatever it holds), palette indices beyond the palette, RLE runs
// outside the picture, RLE pictures stored top-down, and RLE data far too short for a large
// picture (see CheckRunLengthDataSize). Everything is checked before the raster is allocated;
// RLE data is walked once without writing for that.
// From a file, only the headers and the bytes the pixels need are read (a row at a time when
// uncompressed), never a tail beyond them.

#include "platform/bmp_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "platform/image_codec.h"
#include "platform/read_file.h"

namespace rectiq::platform {

namespace {

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiJpeg = 4;
constexpr std::uint32_t kBiPng = 5;
constexpr std::uint32_t kBiAlphaBitfields = 6;

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kCoreHeaderSize = 12;
constexpr std::size_t kInfoHeaderSize = 40;

// Headers, bit-field masks and the largest palette (256 entries of 4 bytes) fit well within
// this; it is all ReadBitmapFile reads before it knows the layout.
constexpr std::size_t kHeaderBytes = 4096;

[[noreturn]] void Fail(const std::string& problem) {
  throw CodecError("bitmap " + problem);
}

std::uint16_t U16(const std::uint8_t* p) {
  return std::uint16_t(p[0] | (p[1] << 8));
}
std::uint32_t U32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

struct Bgr {
  std::uint8_t b = 0, g = 0, r = 0;
};

struct Palette {
  std::array<Bgr, 256> colours{};
  std::uint32_t count = 0;

  const Bgr& At(std::uint32_t index) const {
    if (index >= count) {
      Fail("pixel uses palette index " + std::to_string(index) + " beyond the palette of " +
           std::to_string(count) + " colours");
    }
    return colours[index];
  }
};

// One colour channel of a 16- or 32-bit pixel, given by its mask.
class Channel {
 public:
  Channel() = default;
  explicit Channel(std::uint32_t mask) : mask_(mask) {
    if (mask == 0) return;
    shift_ = std::countr_zero(mask);
    bits_ = std::popcount(mask);
    if (std::countl_zero(mask) + bits_ + shift_ != 32) {
      Fail("bit-field mask 0x" + Hex(mask) + " is not one run of bits");
    }
  }

  // Channels wider than 8 bits keep their top 8 bits; narrower ones are stretched to the full
  // 0..255 range with rounding (5 bits: 31 becomes 255, 16 becomes 132).
  std::uint8_t Extract(std::uint32_t pixel) const {
    if (bits_ == 0) return 0;
    const std::uint32_t value = (pixel & mask_) >> shift_;
    if (bits_ >= 8) return std::uint8_t(value >> (bits_ - 8));
    const std::uint32_t max = (std::uint32_t{1} << bits_) - 1;
    return std::uint8_t((value * 255 + max / 2) / max);
  }

 private:
  static std::string Hex(std::uint32_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(8, '0');
    for (int i = 7; i >= 0; --i, value >>= 4) text[std::size_t(i)] = kDigits[value & 15];
    return text;
  }

  std::uint32_t mask_ = 0;
  int shift_ = 0;
  int bits_ = 0;
};

struct Layout {
  std::int64_t width = 0;
  std::int64_t height = 0;  // always positive; topDown tells the row order
  bool topDown = false;
  int bits = 0;
  std::uint32_t compression = kBiRgb;
  std::uint32_t coloursUsed = 0;  // 0: 2^bits
  std::size_t paletteStart = 0;
  std::size_t paletteEntrySize = 4;
  std::size_t pixelOffset = 0;
  std::array<std::uint32_t, 3> masks{};  // red, green, blue; for 16 and 32 bits
};

bool IsIn(int value, std::initializer_list<int> allowed) {
  return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

// `file` holds at least the headers and the palette (the whole file, or its first kHeaderBytes);
// `fileSize` is the size of the whole file.
Layout ReadLayout(std::span<const std::uint8_t> file, std::uint64_t fileSize) {
  if (file.size() < kFileHeaderSize + 4) Fail("file header is truncated");
  if (file[0] != 'B' || file[1] != 'M') Fail("file does not start with \"BM\"");
  Layout layout;
  layout.pixelOffset = U32(&file[10]);
  const std::size_t headerSize = U32(&file[14]);
  const std::uint8_t* h = &file[kFileHeaderSize];

  if (headerSize == kCoreHeaderSize) {
    if (file.size() < kFileHeaderSize + kCoreHeaderSize) Fail("info header is truncated");
    layout.width = U16(h + 4);
    layout.height = U16(h + 6);
    layout.bits = U16(h + 10);
    layout.paletteEntrySize = 3;
    layout.paletteStart = kFileHeaderSize + kCoreHeaderSize;
  } else if (IsIn(int(headerSize), {40, 52, 56, 108, 124})) {
    if (file.size() < kFileHeaderSize + headerSize) Fail("info header is truncated");
    layout.width = std::int32_t(U32(h + 4));
    const std::int32_t height = std::int32_t(U32(h + 8));
    layout.topDown = height < 0;
    layout.height = height < 0 ? -std::int64_t{height} : height;
    layout.bits = U16(h + 14);
    layout.compression = U32(h + 16);
    layout.coloursUsed = U32(h + 32);
    layout.paletteStart = kFileHeaderSize + headerSize;
    if (layout.compression == kBiBitfields || layout.compression == kBiAlphaBitfields) {
      // The plain info header keeps the masks after itself (three, or four with alpha); the
      // later versions hold them inside the header.
      const std::uint8_t* masks = h + kInfoHeaderSize;
      if (headerSize == kInfoHeaderSize) {
        const std::size_t maskBytes = layout.compression == kBiBitfields ? 12 : 16;
        if (file.size() < layout.paletteStart + maskBytes) Fail("bit-field masks are truncated");
        layout.paletteStart += maskBytes;
      }
      layout.masks = {U32(masks), U32(masks + 4), U32(masks + 8)};
      if (layout.masks == std::array<std::uint32_t, 3>{}) {
        Fail("bit-field masks are all zero: no pixel would have a colour");
      }
    }
  } else {
    Fail("info header of " + std::to_string(headerSize) + " bytes is not a supported version");
  }

  if (layout.width <= 0) Fail("width " + std::to_string(layout.width) + " is not positive");
  if (layout.height == 0) Fail("height is zero");
  try {
    engine::CheckRasterSize(layout.width, layout.height);
  } catch (const engine::SizeError& e) {
    Fail(std::string("header asks for too large a picture: ") + e.what());
  }

  const int bits = layout.bits;
  switch (layout.compression) {
    case kBiRgb:
      if (!IsIn(bits, {1, 2, 4, 8, 16, 24, 32})) {
        Fail("with " + std::to_string(bits) + " bits per pixel is not supported");
      }
      if (bits == 16) layout.masks = {0x7C00, 0x03E0, 0x001F};
      if (bits == 32) layout.masks = {0xFF0000, 0x00FF00, 0x0000FF};
      break;
    case kBiRle8:
      if (bits != 8) Fail("RLE8 compression needs 8 bits per pixel, not " + std::to_string(bits));
      break;
    case kBiRle4:
      if (bits != 4) Fail("RLE4 compression needs 4 bits per pixel, not " + std::to_string(bits));
      break;
    case kBiBitfields:
    case kBiAlphaBitfields:
      if (bits != 16 && bits != 32) {
        Fail("bit-field masks need 16 or 32 bits per pixel, not " + std::to_string(bits));
      }
      break;
    case kBiJpeg:
    case kBiPng:
      Fail("with embedded JPEG or PNG data is not supported");
    default:
      Fail("compression " + std::to_string(layout.compression) + " is not supported");
  }

  // The format keeps compressed rows bottom-up only; the system's own decoder refuses the rest.
  if (layout.topDown && (layout.compression == kBiRle8 || layout.compression == kBiRle4)) {
    Fail("RLE data is stored top-down (negative height), which compressed bitmaps cannot be");
  }

  if (layout.pixelOffset > fileSize) {
    Fail("pixel data offset " + std::to_string(layout.pixelOffset) +
         " lies beyond the end of the file (" + std::to_string(fileSize) + " bytes)");
  }
  if (layout.pixelOffset < layout.paletteStart) {
    Fail("pixel data offset " + std::to_string(layout.pixelOffset) + " points into the headers");
  }
  return layout;
}

// The palette holds biClrUsed entries (2^bits when 0, at most 2^bits), but never reaches into
// the pixel data: a writer that states 0 and stores fewer entries gets the ones it stored.
Palette ReadPalette(std::span<const std::uint8_t> file, const Layout& layout) {
  Palette palette;
  if (layout.bits > 8) return palette;
  const std::uint32_t full = std::uint32_t{1} << layout.bits;
  const std::uint32_t declared =
      layout.coloursUsed == 0 ? full : std::min(layout.coloursUsed, full);
  const std::size_t room = (layout.pixelOffset - layout.paletteStart) / layout.paletteEntrySize;
  palette.count = std::uint32_t(std::min<std::size_t>(declared, room));
  for (std::uint32_t i = 0; i < palette.count; ++i) {
    const std::uint8_t* entry = &file[layout.paletteStart + i * layout.paletteEntrySize];
    palette.colours[i] = {entry[0], entry[1], entry[2]};
  }
  return palette;
}

int RasterRow(const Layout& layout, std::int64_t storedRow) {
  return int(layout.topDown ? storedRow : layout.height - 1 - storedRow);
}

std::uint64_t RowStride(const Layout& layout) {
  return (std::uint64_t(layout.width) * std::uint64_t(layout.bits) + 31) / 32 * 4;
}

// Refuses a header that claims more pixel data than the file holds, before the raster for it
// is allocated.
void CheckPixelDataSize(std::uint64_t fileSize, const Layout& layout) {
  const std::uint64_t stride = RowStride(layout);
  // The last row's padding may be left out.
  const std::uint64_t lastRowBytes =
      (std::uint64_t(layout.width) * std::uint64_t(layout.bits) + 7) / 8;
  const std::uint64_t needed = stride * std::uint64_t(layout.height - 1) + lastRowBytes;
  const std::uint64_t available = fileSize - layout.pixelOffset;
  if (available < needed) {
    Fail("pixel data is truncated: " + std::to_string(layout.width) + " x " +
         std::to_string(layout.height) + " pixels need " + std::to_string(needed) +
         " bytes, the file holds " + std::to_string(available));
  }
}

// Decodes one stored row of uncompressed pixels into a raster row.
class RowDecoder {
 public:
  RowDecoder(const Layout& layout, const Palette& palette)
      : layout_(layout),
        palette_(palette),
        red_(layout.masks[0]),
        green_(layout.masks[1]),
        blue_(layout.masks[2]),
        plainBgrx_(layout.bits == 32 && layout.masks[0] == 0xFF0000 &&
                   layout.masks[1] == 0x00FF00 && layout.masks[2] == 0x0000FF) {}

  void Decode(const std::uint8_t* src, std::uint8_t* dst) const {
    const int width = int(layout_.width);
    switch (layout_.bits) {
      case 1:
      case 2:
      case 4:
      case 8: {
        const int bits = layout_.bits;
        const int perByte = 8 / bits;
        const unsigned mask = (1u << bits) - 1;
        for (int x = 0; x < width; ++x) {
          // The leftmost pixel sits in the byte's highest bits.
          const int shift = 8 - bits * (x % perByte + 1);
          const Bgr& c = palette_.At((src[x / perByte] >> shift) & mask);
          dst[3 * x] = c.b;
          dst[3 * x + 1] = c.g;
          dst[3 * x + 2] = c.r;
        }
        break;
      }
      case 16:
        for (int x = 0; x < width; ++x) {
          const std::uint32_t pixel = U16(src + 2 * x);
          dst[3 * x] = blue_.Extract(pixel);
          dst[3 * x + 1] = green_.Extract(pixel);
          dst[3 * x + 2] = red_.Extract(pixel);
        }
        break;
      case 24:
        std::memcpy(dst, src, std::size_t(width) * 3);  // stored as blue, green, red already
        break;
      case 32:
        if (plainBgrx_) {
          for (int x = 0; x < width; ++x) std::memcpy(dst + 3 * x, src + 4 * x, 3);
        } else {
          for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = U32(src + 4 * x);
            dst[3 * x] = blue_.Extract(pixel);
            dst[3 * x + 1] = green_.Extract(pixel);
            dst[3 * x + 2] = red_.Extract(pixel);
          }
        }
        break;
    }
  }

 private:
  const Layout& layout_;
  const Palette& palette_;
  const Channel red_, green_, blue_;
  const bool plainBgrx_;
};

// Run-length encoded pixels, 8 or 4 bits. Pixels that the data skips (by a delta, an early end
// of line or an early end of bitmap) keep the colour of palette index 0, the colour a
// bitmap's background has before anything is drawn on it; black when the palette is empty.
// `data` starts at the pixel data. Without a raster the data is only checked: every fault is
// found before the raster is allocated.
void DecodeRunLength(std::span<const std::uint8_t> data, const Layout& layout,
                     const Palette& palette, engine::Raster* raster) {
  const Bgr background = palette.count > 0 ? palette.colours[0] : Bgr{};
  for (int y = 0; raster != nullptr && y < raster->Height(); ++y) {
    for (int x = 0; x < raster->Width(); ++x) {
      raster->SetPixel(x, y, background.b, background.g, background.r);
    }
  }
  const std::span<const std::uint8_t> file = data;

  const bool rle4 = layout.compression == kBiRle4;
  const std::int64_t width = layout.width;
  const std::int64_t height = layout.height;
  std::size_t pos = 0;
  std::int64_t x = 0;
  std::int64_t stored = 0;  // row in stored order
  auto need = [&](std::size_t bytes) {
    if (file.size() - pos < bytes) Fail("RLE data is truncated before its end-of-bitmap marker");
  };
  // Checked once per run, so the pixel loops below stay inside the raster.
  auto checkRun = [&](std::int64_t count) {
    if (stored >= height) Fail("RLE data runs past the last row of the picture");
    if (x + count > width) {
      Fail("RLE run of " + std::to_string(count) + " pixels at column " + std::to_string(x) +
           " runs past the end of its row (" + std::to_string(width) + " pixels)");
    }
  };
  auto put = [&](std::uint32_t index) {
    const Bgr& c = palette.At(index);
    if (raster != nullptr) raster->SetPixel(int(x), RasterRow(layout, stored), c.b, c.g, c.r);
    ++x;
  };

  for (;;) {
    need(2);
    const std::uint8_t count = file[pos];
    const std::uint8_t value = file[pos + 1];
    pos += 2;
    if (count > 0) {  // a run of one index, or for RLE4 two alternating ones
      checkRun(count);
      for (int i = 0; i < count; ++i) put(rle4 ? (i % 2 == 0 ? value >> 4 : value & 15) : value);
      continue;
    }
    switch (value) {
      case 0:  // end of line
        x = 0;
        ++stored;
        break;
      case 1:  // end of bitmap
        return;
      case 2: {  // delta: move right and down (down is toward the last stored row)
        need(2);
        x += file[pos];
        stored += file[pos + 1];
        pos += 2;
        if (x > width || stored > height) Fail("RLE delta moves outside the picture");
        break;
      }
      default: {  // absolute run: `value` indices stored one by one, padded to 16 bits
        const std::size_t bytes = rle4 ? (value + 1u) / 2 : value;
        need(bytes + bytes % 2);
        checkRun(value);
        for (int i = 0; i < value; ++i) {
          put(rle4 ? (i % 2 == 0 ? file[pos + i / 2] >> 4 : file[pos + i / 2] & 15)
                   : file[pos + i]);
        }
        pos += bytes + bytes % 2;
        break;
      }
    }
  }
}

bool IsRunLength(const Layout& layout) {
  return layout.compression == kBiRle8 || layout.compression == kBiRle4;
}

// RLE data that covers every pixel with runs of one takes two bytes a pixel, plus an end of
// line a row and the end of the bitmap; real files are far smaller. Nothing beyond is read.
std::uint64_t MaxRunLengthBytes(const Layout& layout) {
  return 2 * std::uint64_t(layout.width) * std::uint64_t(layout.height) +
         2 * std::uint64_t(layout.height) + 2 + kHeaderBytes;
}

// A run codes at most 255 pixels in two bytes, so data that covers its picture with runs, as
// encoders write it, holds at least a byte for every 128 pixels. The escapes could skip the rest
// of a row or of the picture in two bytes, which would let a file of a few bytes declare a
// picture of hundreds of MB, all background: beyond a few MB of raster such data is refused.
constexpr std::uint64_t kRunLengthPixelsPerByte = 128;
constexpr std::uint64_t kRunLengthFreePixels = std::uint64_t{1} << 22;

void CheckRunLengthDataSize(std::uint64_t dataBytes, const Layout& layout) {
  const std::uint64_t pixels = std::uint64_t(layout.width) * std::uint64_t(layout.height);
  if (pixels > kRunLengthFreePixels && pixels > dataBytes * kRunLengthPixelsPerByte) {
    Fail("RLE data of " + std::to_string(dataBytes) + " bytes is too little for " +
         std::to_string(layout.width) + " x " + std::to_string(layout.height) +
         " pixels (runs fill at most " + std::to_string(kRunLengthPixelsPerByte) +
         " pixels a byte)");
  }
}

engine::Raster DecodeRunLengthChecked(std::span<const std::uint8_t> data, const Layout& layout,
                                      const Palette& palette) {
  CheckRunLengthDataSize(data.size(), layout);
  DecodeRunLength(data, layout, palette, nullptr);
  engine::Raster raster(int(layout.width), int(layout.height));
  DecodeRunLength(data, layout, palette, &raster);
  return raster;
}

}  // namespace

engine::Raster DecodeBitmap(std::span<const std::uint8_t> file) {
  const Layout layout = ReadLayout(file, file.size());
  const Palette palette = ReadPalette(file, layout);
  const std::span<const std::uint8_t> pixels = file.subspan(layout.pixelOffset);
  if (IsRunLength(layout)) return DecodeRunLengthChecked(pixels, layout, palette);
  CheckPixelDataSize(file.size(), layout);
  engine::Raster raster(int(layout.width), int(layout.height));
  const RowDecoder decoder(layout, palette);
  const std::uint64_t stride = RowStride(layout);
  for (std::int64_t stored = 0; stored < layout.height; ++stored) {
    decoder.Decode(&pixels[std::size_t(stored * stride)], raster.Row(RasterRow(layout, stored)));
  }
  return raster;
}

engine::Raster ReadBitmapFile(const std::string& path) {
  try {
    const UniqueFile file = OpenForReading(path);
    const std::uint64_t fileSize = SizeOfOpenFile(file.get(), path);
    std::vector<std::uint8_t> headers(std::size_t(std::min<std::uint64_t>(fileSize, kHeaderBytes)));
    ReadExactly(file.get(), headers.data(), headers.size(), path);
    const Layout layout = ReadLayout(headers, fileSize);
    const Palette palette = ReadPalette(headers, layout);
    SeekTo(file.get(), layout.pixelOffset, path);

    if (IsRunLength(layout)) {
      std::vector<std::uint8_t> data(
          std::size_t(std::min(fileSize - layout.pixelOffset, MaxRunLengthBytes(layout))));
      ReadExactly(file.get(), data.data(), data.size(), path);
      return DecodeRunLengthChecked(data, layout, palette);
    }
    CheckPixelDataSize(fileSize, layout);
    engine::Raster raster(int(layout.width), int(layout.height));
    const RowDecoder decoder(layout, palette);
    const std::uint64_t stride = RowStride(layout);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(stride));
    for (std::int64_t stored = 0; stored < layout.height; ++stored) {
      // The last row's padding may be missing from the file.
      const std::uint64_t left = fileSize - layout.pixelOffset - std::uint64_t(stored) * stride;
      ReadExactly(file.get(), row.data(), std::size_t(std::min(stride, left)), path);
      decoder.Decode(row.data(), raster.Row(RasterRow(layout, stored)));
    }
    return raster;
  } catch (const CodecError& e) {
    throw CodecError(path + ": " + e.what());
  }
}

}  // namespace rectiq::platform
