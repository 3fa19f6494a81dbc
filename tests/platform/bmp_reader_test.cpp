#include "platform/bmp_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_error.h"
#include "platform/image_codec.h"
#include "tests/support/temp_folder.h"

namespace rectiq::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Bgr {
  std::uint8_t b, g, r;
};

// A tiny bitmap writer: every field is written as given, so that tests can also write lies.
struct Bmp {
  int headerSize = 40;  // 12 (OS/2 core), 40, 52, 56, 108, 124
  std::int32_t width = 0;
  std::int32_t height = 0;  // negative: rows stored top-down
  int bits = 24;
  std::uint32_t compression = 0;
  std::uint32_t coloursUsed = 0;
  std::vector<Bgr> palette;
  std::vector<std::uint32_t> masks;          // after a 40-byte header, inside the larger ones
  Bytes pixels;                              // as stored
  std::optional<std::uint32_t> pixelOffset;  // default: right after the palette
};

void Put16(Bytes& out, std::size_t at, std::uint32_t v) {
  out[at] = std::uint8_t(v);
  out[at + 1] = std::uint8_t(v >> 8);
}
void Put32(Bytes& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

Bytes Write(const Bmp& bmp) {
  Bytes out(14 + std::size_t(bmp.headerSize), 0);
  out[0] = 'B';
  out[1] = 'M';
  Put32(out, 14, std::uint32_t(bmp.headerSize));
  if (bmp.headerSize == 12) {
    Put16(out, 18, std::uint32_t(bmp.width));
    Put16(out, 20, std::uint32_t(bmp.height));
    Put16(out, 22, 1);
    Put16(out, 24, std::uint32_t(bmp.bits));
  } else {
    Put32(out, 18, std::uint32_t(bmp.width));
    Put32(out, 22, std::uint32_t(bmp.height));
    Put16(out, 26, 1);
    Put16(out, 28, std::uint32_t(bmp.bits));
    Put32(out, 30, bmp.compression);
    Put32(out, 46, bmp.coloursUsed);
    for (std::size_t i = 0; i < bmp.masks.size() && bmp.headerSize > 40; ++i) {
      Put32(out, 54 + 4 * i, bmp.masks[i]);
    }
  }
  if (bmp.headerSize == 40) {
    for (std::uint32_t mask : bmp.masks) {
      out.resize(out.size() + 4);
      Put32(out, out.size() - 4, mask);
    }
  }
  for (const Bgr& c : bmp.palette) {
    out.insert(out.end(), {c.b, c.g, c.r});
    if (bmp.headerSize != 12) out.push_back(0);
  }
  const std::uint32_t offset = bmp.pixelOffset.value_or(std::uint32_t(out.size()));
  out.resize(std::max<std::size_t>(out.size(), offset), 0xEE);  // a gap holds junk
  out.resize(offset);
  out.insert(out.end(), bmp.pixels.begin(), bmp.pixels.end());
  Put32(out, 2, std::uint32_t(out.size()));
  Put32(out, 10, offset);
  return out;
}

// Packs stored rows of pixel values (palette indices, or 16-, 24- or 32-bit values with blue
// in the low byte) as a bitmap stores them: leftmost pixel in the high bits, little-endian
// multi-byte values, rows padded to 4 bytes.
Bytes PackRows(const std::vector<std::vector<std::uint32_t>>& rows, int bits) {
  Bytes out;
  for (const auto& row : rows) {
    Bytes packed;
    if (bits < 8) {
      packed.assign((row.size() * std::size_t(bits) + 7) / 8, 0);
      for (std::size_t x = 0; x < row.size(); ++x) {
        const std::size_t bit = x * std::size_t(bits);
        packed[bit / 8] |= std::uint8_t(row[x] << (8 - bits - int(bit % 8)));
      }
    } else {
      for (std::uint32_t v : row) {
        for (int i = 0; i < bits / 8; ++i) packed.push_back(std::uint8_t(v >> (8 * i)));
      }
    }
    packed.resize((packed.size() + 3) / 4 * 4, 0);
    out.insert(out.end(), packed.begin(), packed.end());
  }
  return out;
}

std::vector<Bgr> TestPalette(int count) {
  std::vector<Bgr> palette;
  for (int i = 0; i < count; ++i) {
    palette.push_back(
        {std::uint8_t(10 * i + 1), std::uint8_t(255 - 10 * i), std::uint8_t(37 * i % 256)});
  }
  return palette;
}

// A picture given per pixel in raster coordinates (row 0 at the top) as a value for the file
// and the colour the reader must give for it.
struct Picture {
  int width, height;
  std::vector<std::vector<std::uint32_t>> values;  // [y][x]
  engine::Raster expected;
};

template <class Pixel>
Picture MakePicture(int width, int height, Pixel pixel) {
  Picture picture{width, height, {}, engine::Raster(width, height)};
  for (int y = 0; y < height; ++y) {
    picture.values.emplace_back();
    for (int x = 0; x < width; ++x) {
      const auto [value, colour] = pixel(x, y);
      picture.values.back().push_back(value);
      picture.expected.SetPixel(x, y, colour.b, colour.g, colour.r);
    }
  }
  return picture;
}

// The rows in the order the file stores them.
std::vector<std::vector<std::uint32_t>> StoredRows(const Picture& picture, bool topDown) {
  auto rows = picture.values;
  if (!topDown) std::reverse(rows.begin(), rows.end());
  return rows;
}

Picture PalettePicture(int width, int height, const std::vector<Bgr>& palette) {
  const auto n = std::uint32_t(palette.size());
  return MakePicture(width, height, [&](int x, int y) {
    const std::uint32_t index = std::uint32_t(x + 2 * y) % n;
    return std::pair{index, palette[index]};
  });
}

Picture DirectPicture(int width, int height) {
  return MakePicture(width, height, [](int x, int y) {
    const Bgr c{std::uint8_t(40 * x + 3), std::uint8_t(70 * y + 5),
                std::uint8_t(200 - 30 * x - 20 * y)};
    return std::pair{std::uint32_t(c.b | c.g << 8 | c.r << 16), c};
  });
}

// Channel values of narrow bit fields and the 8-bit values they stand for.
constexpr std::array<std::uint32_t, 4> k5Bit = {0, 1, 16, 31};
constexpr std::array<std::uint32_t, 4> k6Bit = {0, 1, 32, 63};
constexpr std::array<std::uint8_t, 4> k5BitAs8 = {0, 8, 132, 255};
constexpr std::array<std::uint8_t, 4> k6BitAs8 = {0, 4, 130, 255};

Picture SixteenBitPicture(bool green6) {
  return MakePicture(5, 3, [&](int x, int y) {
    const int r = x % 4, g = (x + y) % 4, b = (3 * y + x + 1) % 4;
    const std::uint32_t value = green6 ? (k5Bit[r] << 11 | k6Bit[g] << 5 | k5Bit[b])
                                       : (k5Bit[r] << 10 | k5Bit[g] << 5 | k5Bit[b]);
    return std::pair{value, Bgr{k5BitAs8[b], green6 ? k6BitAs8[g] : k5BitAs8[g], k5BitAs8[r]}};
  });
}

struct Case {
  std::string name;
  Bytes file;
  engine::Raster expected;
};

Case PaletteCase(const std::string& name, int bits, int paletteSize, bool topDown,
                 std::uint32_t coloursUsed, int headerSize = 40) {
  const auto palette = TestPalette(paletteSize);
  Picture picture = PalettePicture(5, 3, palette);
  Bmp bmp;
  bmp.headerSize = headerSize;
  bmp.width = 5;
  bmp.height = topDown ? -3 : 3;
  bmp.bits = bits;
  bmp.coloursUsed = coloursUsed;
  bmp.palette = palette;
  bmp.pixels = PackRows(StoredRows(picture, topDown), bits);
  return {name, Write(bmp), picture.expected};
}

Case DirectCase(const std::string& name, int bits, bool topDown, int headerSize = 40,
                std::uint32_t compression = 0, std::vector<std::uint32_t> masks = {},
                std::uint32_t extra = 0) {
  Picture picture = DirectPicture(5, 3);
  Bmp bmp;
  bmp.headerSize = headerSize;
  bmp.width = 5;
  bmp.height = topDown ? -3 : 3;
  bmp.bits = bits;
  bmp.compression = compression;
  bmp.masks = std::move(masks);
  auto rows = StoredRows(picture, topDown);
  for (auto& row : rows) {
    for (auto& v : row) v |= extra;
  }
  bmp.pixels = PackRows(rows, bits);
  return {name, Write(bmp), picture.expected};
}

Case SixteenBitCase(const std::string& name, bool green6, std::uint32_t compression,
                    std::vector<std::uint32_t> masks) {
  Picture picture = SixteenBitPicture(green6);
  Bmp bmp;
  bmp.width = 5;
  bmp.height = 3;
  bmp.bits = 16;
  bmp.compression = compression;
  bmp.masks = std::move(masks);
  bmp.pixels = PackRows(StoredRows(picture, false), 16);
  return {name, Write(bmp), picture.expected};
}

// 32 bits with 10 bits per channel (2:10:10:10): the reader keeps each channel's top 8 bits.
Case TenBitCase() {
  constexpr std::array<std::uint32_t, 3> k10Bit = {0x3FF, 0x200, 0x155};
  constexpr std::array<std::uint8_t, 3> k10BitAs8 = {255, 128, 85};
  Picture picture = MakePicture(3, 2, [&](int x, int y) {
    const int r = x, g = (x + y) % 3, b = (2 * x + y) % 3;
    return std::pair{k10Bit[r] << 20 | k10Bit[g] << 10 | k10Bit[b] | 0xC0000000u,
                     Bgr{k10BitAs8[b], k10BitAs8[g], k10BitAs8[r]}};
  });
  Bmp bmp;
  bmp.headerSize = 56;
  bmp.width = 3;
  bmp.height = 2;
  bmp.bits = 32;
  bmp.compression = 3;
  bmp.masks = {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000};
  bmp.pixels = PackRows(StoredRows(picture, false), 32);
  return {"32-bit 10-bit fields, V3 header", Write(bmp), picture.expected};
}

engine::Raster RasterFromIndices(const std::vector<std::vector<int>>& rows,
                                 const std::vector<Bgr>& palette) {
  engine::Raster raster(int(rows[0].size()), int(rows.size()));
  for (int y = 0; y < raster.Height(); ++y) {
    for (int x = 0; x < raster.Width(); ++x) {
      const Bgr& c = palette[std::size_t(rows[std::size_t(y)][std::size_t(x)])];
      raster.SetPixel(x, y, c.b, c.g, c.r);
    }
  }
  return raster;
}

// Runs, an odd absolute run (padded), a delta that skips pixels, end of line and an end of
// bitmap before the last row is full. Skipped pixels show palette index 0.
Case Rle8Case() {
  const auto palette = TestPalette(4);
  Bmp bmp;
  bmp.width = 6;
  bmp.height = 4;
  bmp.bits = 8;
  bmp.compression = 1;
  bmp.palette = palette;
  bmp.pixels = {
      3, 1, 0, 3, 2, 3, 1, 0,  // stored row 0: run of three 1s, absolute 2 3 1 + padding
      0, 0,                    // end of line
      2, 2, 0, 2, 2, 1,        // stored row 1: run of two 2s, delta 2 right and 1 down
      2, 3, 0, 0,              // stored row 2 from column 4: run of two 3s, end of line
      0, 4, 1, 2, 3, 1,        // stored row 3: absolute 1 2 3 1
      0, 1,                    // end of bitmap
  };
  const auto expected = RasterFromIndices({{1, 2, 3, 1, 0, 0},  // stored row 3 is the top
                                           {0, 0, 0, 0, 3, 3},
                                           {2, 2, 0, 0, 0, 0},
                                           {1, 1, 1, 2, 3, 1}},
                                          palette);
  return {"RLE8 with escapes", Write(bmp), expected};
}

Case Rle4Case() {
  const auto palette = TestPalette(4);
  Bmp bmp;
  bmp.width = 8;
  bmp.height = 3;
  bmp.bits = 4;
  bmp.compression = 2;
  bmp.coloursUsed = 4;
  bmp.palette = palette;
  // Absolute runs need at least 3 pixels (escapes 0 to 2 mean something else).
  bmp.pixels = {
      3, 0x12,                       // stored row 0: 1 2 1
      0, 5,    0x31, 0x20, 0x30, 0,  // absolute 3 1 2 0 3: three bytes and padding
      0, 0,                          // end of line
      0, 3,    0x23, 0x10,           // stored row 1: absolute 2 3 1, two bytes, no padding
      0, 2,    1,    1,              // delta 1 right and 1 down: to column 4 of stored row 2
      3, 0x30,                       // 3 0 3
      0, 1,                          // end of bitmap
  };
  const auto expected = RasterFromIndices(
      {{0, 0, 0, 0, 3, 0, 3, 0}, {2, 3, 1, 0, 0, 0, 0, 0}, {1, 2, 1, 3, 1, 2, 0, 3}}, palette);
  return {"RLE4 with escapes", Write(bmp), expected};
}

std::vector<Case> Cases() {
  std::vector<Case> cases = {
      PaletteCase("1-bit palette", 1, 2, false, 0),
      PaletteCase("2-bit palette", 2, 4, false, 0),
      PaletteCase("4-bit palette, biClrUsed 0", 4, 16, false, 0),
      PaletteCase("8-bit palette of 7 colours", 8, 7, false, 7),
      PaletteCase("8-bit palette, top-down", 8, 7, true, 7),
      PaletteCase("OS/2 core header, 4 bits", 4, 16, false, 0, 12),
      PaletteCase("OS/2 core header, short 8-bit palette", 8, 5, false, 0, 12),
      SixteenBitCase("16-bit default 5-5-5", false, 0, {}),
      SixteenBitCase("16-bit bit fields 5-6-5", true, 3, {0xF800, 0x07E0, 0x001F}),
      SixteenBitCase("16-bit bit fields 5-5-5", false, 3, {0x7C00, 0x03E0, 0x001F}),
      DirectCase("24-bit bottom-up", 24, false),
      DirectCase("24-bit top-down", 24, true),
      DirectCase("24-bit V5 header", 24, false, 124),
      DirectCase("24-bit OS/2 core header", 24, false, 12),
      DirectCase("32-bit default, fourth byte ignored", 32, false, 40, 0, {}, 0xAB000000),
      DirectCase("32-bit V4 header, masks ignored without BI_BITFIELDS", 32, true, 108, 0,
                 {0xFF, 0xFF00, 0xFF0000}),
      DirectCase("32-bit bit fields after the header", 32, false, 40, 3, {0xFF0000, 0xFF00, 0xFF}),
      DirectCase("32-bit alpha bit fields after the header", 32, false, 40, 6,
                 {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 0x7F000000),
      TenBitCase(),
      Rle8Case(),
      Rle4Case(),
  };
  // The same picture stored as red, green, blue, alpha bytes, masks in a V4 header.
  Picture rgba = DirectPicture(5, 3);
  Bmp bmp;
  bmp.headerSize = 108;
  bmp.width = 5;
  bmp.height = 3;
  bmp.bits = 32;
  bmp.compression = 3;
  bmp.masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};
  auto rows = StoredRows(rgba, false);
  for (auto& row : rows) {
    for (auto& v : row) v = (v >> 16 & 0xFF) | (v & 0xFF00) | (v & 0xFF) << 16 | 0x80000000;
  }
  bmp.pixels = PackRows(rows, 32);
  cases.push_back({"32-bit RGBA byte order, V4 masks", Write(bmp), rgba.expected});

  // A gap between the palette and the pixel data.
  Bmp gap;
  gap.width = 5;
  gap.height = 3;
  gap.bits = 24;
  gap.pixels = PackRows(StoredRows(DirectPicture(5, 3), false), 24);
  gap.pixelOffset = 14 + 40 + 6;
  cases.push_back(
      {"24-bit with a gap before the pixels", Write(gap), DirectPicture(5, 3).expected});
  return cases;
}

void ExpectSameRaster(const engine::Raster& actual, const engine::Raster& expected) {
  ASSERT_EQ(actual.Width(), expected.Width());
  ASSERT_EQ(actual.Height(), expected.Height());
  for (int y = 0; y < expected.Height(); ++y) {
    for (int x = 0; x < expected.Width(); ++x) {
      const std::uint8_t* a = actual.Pixel(x, y);
      const std::uint8_t* e = expected.Pixel(x, y);
      ASSERT_TRUE(a[0] == e[0] && a[1] == e[1] && a[2] == e[2])
          << "pixel (" << x << ", " << y << "): got BGR " << int(a[0]) << " " << int(a[1]) << " "
          << int(a[2]) << ", expected " << int(e[0]) << " " << int(e[1]) << " " << int(e[2]);
    }
  }
}

TEST(BitmapReader, DecodesEveryVariant) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    try {
      ExpectSameRaster(DecodeBitmap(c.file), c.expected);
    } catch (const CodecError& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

// Anchors the row order and channel order with bytes written out by hand: a 2 x 2 24-bit
// bitmap stored bottom-up, so its first stored pixel is the bottom-left one.
TEST(BitmapReader, BottomUpRowsAndBlueFirstBytes) {
  Bmp bmp;
  bmp.width = 2;
  bmp.height = 2;
  bmp.pixels = {0,   0, 255, 0, 255, 0, 0, 0,   // bottom row: red, green, padding
                255, 0, 0,   9, 9,   9, 0, 0};  // top row: blue, grey, padding
  const engine::Raster raster = DecodeBitmap(Write(bmp));
  const std::uint8_t* topLeft = raster.Pixel(0, 0);
  const std::uint8_t* bottomLeft = raster.Pixel(0, 1);
  EXPECT_EQ((std::array{topLeft[0], topLeft[1], topLeft[2]}),
            (std::array<std::uint8_t, 3>{255, 0, 0}));
  EXPECT_EQ((std::array{bottomLeft[0], bottomLeft[1], bottomLeft[2]}),
            (std::array<std::uint8_t, 3>{0, 0, 255}));
}

// Only the last row's padding may be missing: some writers leave it out.
TEST(BitmapReader, AcceptsMissingPaddingAfterTheLastRow) {
  Case c = DirectCase("24-bit", 24, false);
  c.file.pop_back();
  ExpectSameRaster(DecodeBitmap(c.file), c.expected);
}

struct CorruptCase {
  std::string name;
  Bytes file;
  std::string messagePart;
};

Bytes Patched(Bytes file, std::size_t at, std::uint32_t value, int bytes = 4) {
  if (bytes == 2) {
    Put16(file, at, value);
  } else {
    Put32(file, at, value);
  }
  return file;
}

Bytes Truncated(Bytes file, std::size_t size) {
  file.resize(size);
  return file;
}

Bytes Rle8(std::int32_t width, std::int32_t height, Bytes data) {
  Bmp bmp;
  bmp.width = width;
  bmp.height = height;
  bmp.bits = 8;
  bmp.compression = 1;
  bmp.palette = TestPalette(4);
  bmp.pixels = std::move(data);
  return Write(bmp);
}

TEST(BitmapReader, RefusesCorruptAndLyingFiles) {
  const Bytes good = DirectCase("24-bit", 24, false).file;  // 5 x 3, pixels at 54
  const Bytes palette8 = PaletteCase("8-bit", 8, 7, false, 7).file;
  Bytes outOfPalette = palette8;
  outOfPalette[outOfPalette.size() - 8] = 7;  // index 7 of a 7-colour palette, top-left pixel

  const std::vector<CorruptCase> cases = {
      {"empty file", {}, "truncated"},
      {"not a bitmap",
       {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0},
       "\"BM\""},
      {"truncated info header", Truncated(good, 30), "header is truncated"},
      {"truncated pixel data", Truncated(good, good.size() - 8), "truncated"},
      {"gigapixel header", Truncated(Patched(Patched(good, 18, 100000), 22, 100000), 60),
       "too large"},
      {"wider than the side limit", Patched(Patched(good, 18, 2000000), 22, 1), "too large"},
      {"too many pixels within the side limit", Patched(Patched(good, 18, 20000), 22, 20000),
       "too large"},
      {"zero width", Patched(good, 18, 0), "width"},
      {"negative width", Patched(good, 18, std::uint32_t(-5)), "width"},
      {"zero height", Patched(good, 22, 0), "height"},
      {"palette index beyond the palette", outOfPalette, "palette index 7"},
      {"pixel offset beyond the file", Patched(good, 10, 5000), "beyond the end"},
      {"pixel offset into the headers", Patched(good, 10, 20), "headers"},
      {"unknown header size", Patched(good, 14, 64), "not a supported version"},
      {"unsupported bit count", Patched(good, 28, 7, 2), "bits per pixel"},
      {"bit fields with 24 bits", Patched(good, 30, 3), "bit-field"},
      {"embedded JPEG", Patched(good, 30, 4), "JPEG"},
      {"RLE8 with 24 bits", Patched(good, 30, 1), "RLE8"},
      {"RLE run past the row", Rle8(6, 2, {7, 1, 0, 1}), "past the end of its row"},
      {"RLE absolute run past the row", Rle8(4, 2, {2, 1, 0, 3, 1, 1, 1, 0, 0, 1}),
       "past the end of its row"},
      {"RLE run past the image", Rle8(2, 2, {2, 1, 0, 0, 2, 1, 0, 0, 2, 1, 0, 1}),
       "past the last row"},
      {"RLE delta outside the picture", Rle8(4, 2, {0, 2, 1, 5, 0, 1}), "delta"},
      {"RLE without end of bitmap", Rle8(2, 2, {2, 1, 0, 0, 2, 1}), "truncated"},
      {"RLE absolute run cut short", Rle8(8, 1, {0, 6, 1, 2}), "truncated"},
      {"RLE palette index beyond the palette", Rle8(2, 1, {2, 9, 0, 1}), "palette index 9"},
      {"RLE stored top-down", Rle8(2, -1, {2, 1, 0, 1}), "top-down"},
      // 8 million pixels of background from the end-of-bitmap escape alone.
      {"RLE data far too short for its picture", Rle8(4096, 2048, {0, 1}), "too little"},
  };
  // A mask must be one run of bits.
  Bmp gappedMask;
  gappedMask.width = 1;
  gappedMask.height = 1;
  gappedMask.bits = 16;
  gappedMask.compression = 3;
  gappedMask.masks = {0xF00F, 0x00F0, 0x0F00};
  gappedMask.pixels = {0, 0, 0, 0};

  // Masks all zero would turn any picture black.
  Bmp zeroMasks = gappedMask;
  zeroMasks.bits = 32;
  zeroMasks.masks = {0, 0, 0};

  auto all = cases;
  all.push_back({"mask with a gap", Write(gappedMask), "one run of bits"});
  all.push_back({"32-bit masks all zero", Write(zeroMasks), "masks are all zero"});
  for (const CorruptCase& c : all) {
    SCOPED_TRACE(c.name);
    try {
      DecodeBitmap(c.file);
      ADD_FAILURE() << "decoded without complaint";
    } catch (const CodecError& e) {
      EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
    }
  }
}

// RLE data as encoders write it, runs across every row, decodes however large the picture; only
// data too short for that is refused, and only beyond a few MB of raster.
TEST(BitmapReader, RunLengthPicturesAsLargeAsTheirRunsCanFill) {
  // Rows of 4096 pixels in 16 runs of 255 and one of 16, each row ended: 36 bytes a row, 114
  // pixels a byte, 4.5 million pixels in all.
  const std::int32_t width = 4096, height = 1100;
  Bytes rows;
  for (int y = 0; y < height; ++y) {
    for (int run = 0; run < 16; ++run) rows.insert(rows.end(), {255, std::uint8_t(run % 4)});
    rows.insert(rows.end(), {16, 3, 0, 0});
  }
  rows.back() = 1;  // the last row ends the bitmap
  const engine::Raster picture = DecodeBitmap(Rle8(width, height, rows));
  ASSERT_EQ(picture.Width(), width);
  ASSERT_EQ(picture.Height(), height);
  const Bgr colour3 = TestPalette(4)[3];
  for (const int y : {0, height - 1}) {
    const std::uint8_t* row = picture.Row(y);
    EXPECT_EQ(row[3 * (width - 1)], colour3.b);
    EXPECT_EQ(row[3 * (width - 1) + 2], colour3.r);
  }

  // A picture of up to 4 Mi pixels may be all background, from a single escape.
  const engine::Raster blank = DecodeBitmap(Rle8(2048, 2048, {0, 1}));
  EXPECT_EQ(blank.Width(), 2048);
  // One pixel more, and the same data is refused.
  EXPECT_THROW(DecodeBitmap(Rle8(2049, 2048, {0, 1})), CodecError);
}

TEST(BitmapReader, ReadsFilesAndNamesThePathInErrors) {
  TempFolder folder;
  const Case c = DirectCase("24-bit", 24, false);
  const std::string path = folder.File("写真.bmp");
  WriteBytes(path, c.file);
  ExpectSameRaster(ReadBitmapFile(path), c.expected);

  const std::string broken = folder.File("broken.dib");
  WriteBytes(broken, Truncated(c.file, 20));
  try {
    ReadBitmapFile(broken);
    ADD_FAILURE() << "decoded a truncated file";
  } catch (const CodecError& e) {
    EXPECT_NE(std::string(e.what()).find(broken), std::string::npos) << e.what();
  }

  EXPECT_THROW(ReadBitmapFile(folder.File("missing.bmp")), FileError);
  EXPECT_THROW(ReadBitmapFile(Utf8FromPath(folder.Path())), FileError);
}

TEST(BitmapReader, FileReadsOnlyWhatThePixelsNeed) {
  // A small bitmap with a gigabyte of sparse tail decodes from its first bytes; the tail would
  // cost a gigabyte of memory if it were read. The same holds for RLE data.
  TempFolder folder;
  const struct {
    const char* name;
    Bytes file;
    engine::Raster expected;
  } cases[] = {
      {"uncompressed", DirectCase("24-bit", 24, false).file,
       DirectCase("24-bit", 24, false).expected},
      {"RLE8", Rle8(2, 1, {2, 1, 0, 1}), DecodeBitmap(Rle8(2, 1, {2, 1, 0, 1}))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.File(std::string(c.name) + ".bmp");
    WriteBytes(path, c.file);
    std::filesystem::resize_file(PathFromUtf8(path), std::uintmax_t{1} << 30);
    ExpectSameRaster(ReadBitmapFile(path), c.expected);
  }
  // Pixel data cut short is still refused when read from the file.
  const std::string truncated = folder.File("truncated.bmp");
  WriteBytes(truncated, Truncated(DirectCase("24-bit", 24, false).file, 60));
  EXPECT_THROW(ReadBitmapFile(truncated), CodecError);
}

}  // namespace
}  // namespace rectiq::platform
