// What every backend of the image codecs promises (platform/image_codec.h), run against the one
// this program is built with: libpng and libjpeg on Linux, WIC and libjpeg on Windows. What only
// one backend does is tested beside it (png_codec_test, jpeg_decoder_test, win32/wic_codec_test).
//
// The PNG files the decoders are tested on are written byte by byte here (stored deflate blocks),
// so they depend on neither backend's encoder; the JPEG files come from the platform's own encoder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/raster.h"
#include "platform/file_error.h"
#include "platform/image_codec.h"
#include "tests/support/jpeg_file.h"
#include "tests/support/noise_raster.h"
#include "tests/support/temp_folder.h"

namespace rectiq::platform {
namespace {

using Names = std::vector<std::string>;

// --- PNG files written by hand -------------------------------------------------------------

std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    crc ^= std::uint8_t(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PutU32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += char(value >> shift & 0xFF);
}

void PutChunk(std::string& out, const char* type, const std::string& data) {
  PutU32(out, std::uint32_t(data.size()));
  const std::string body = type + data;
  out += body;
  PutU32(out, Crc32(body));
}

std::string Header(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType) {
  std::string header;
  PutU32(header, width);
  PutU32(header, height);
  header += char(bitDepth);
  header += char(colourType);
  header += std::string(3, '\0');  // deflate, adaptive filtering, not interlaced
  return header;
}

// zlib stream of stored (uncompressed) deflate blocks.
std::string StoredZlib(const std::string& data) {
  std::string out = "\x78\x01";
  std::size_t pos = 0;
  do {
    const std::size_t length = std::min<std::size_t>(data.size() - pos, 65535);
    const bool last = pos + length == data.size();
    out += char(last ? 1 : 0);
    out += char(length & 0xFF);
    out += char(length >> 8);
    out += char(~length & 0xFF);
    out += char(~length >> 8 & 0xFF);
    out.append(data, pos, length);
    pos += length;
  } while (pos < data.size());
  std::uint32_t a = 1, b = 0;
  for (const char c : data) {
    a = (a + std::uint8_t(c)) % 65521;
    b = (b + a) % 65521;
  }
  PutU32(out, b << 16 | a);
  return out;
}

enum ColourType { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6 };

struct PngRecipe {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bitDepth = 8;
  ColourType colourType = kRgb;
  std::vector<std::vector<std::uint16_t>> rows{};  // samples, channels interleaved
  std::string palette{};                           // PLTE: red, green, blue per entry
  std::string transparency{};                      // tRNS
  std::string gamma{};                             // gAMA
};

PngRecipe Png(std::uint32_t width, std::uint32_t height, int bitDepth, ColourType colourType,
              std::vector<std::vector<std::uint16_t>> rows, std::string palette = "",
              std::string transparency = "", std::string gamma = "") {
  PngRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.bitDepth = bitDepth;
  recipe.colourType = colourType;
  recipe.rows = std::move(rows);
  recipe.palette = std::move(palette);
  recipe.transparency = std::move(transparency);
  recipe.gamma = std::move(gamma);
  return recipe;
}

// Samples packed for the bit depth: several to a byte below 8 bits, big-endian at 16.
std::string PackRow(const std::vector<std::uint16_t>& samples, int bitDepth) {
  std::string out;
  if (bitDepth < 8) {
    out.assign((samples.size() * std::size_t(bitDepth) + 7) / 8, '\0');
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const std::size_t bit = i * std::size_t(bitDepth);
      out[bit / 8] = char(out[bit / 8] | samples[i] << (8 - bitDepth - int(bit % 8)));
    }
    return out;
  }
  for (const std::uint16_t sample : samples) {
    if (bitDepth == 16) out += char(sample >> 8);
    out += char(sample & 0xFF);
  }
  return out;
}

std::string PngBytes(const PngRecipe& recipe) {
  std::string out = "\x89PNG\r\n\x1A\n";
  PutChunk(out, "IHDR",
           Header(recipe.width, recipe.height, recipe.bitDepth, int(recipe.colourType)));
  if (!recipe.gamma.empty()) PutChunk(out, "gAMA", recipe.gamma);
  if (!recipe.palette.empty()) PutChunk(out, "PLTE", recipe.palette);
  if (!recipe.transparency.empty()) PutChunk(out, "tRNS", recipe.transparency);
  // Without rows (a header that only has to be read) each row is just its filter byte.
  std::string filtered;
  for (std::uint32_t y = 0; y < recipe.height; ++y) {
    filtered += '\0';  // filter type None
    if (y < recipe.rows.size()) filtered += PackRow(recipe.rows[y], recipe.bitDepth);
  }
  PutChunk(out, "IDAT", StoredZlib(filtered));
  PutChunk(out, "IEND", "");
  return out;
}

// A black 1-bit grey picture of any size in a small file: its zlib data is one zero byte and then
// copies of the byte before, 258 at a time (deflate with the fixed Huffman codes).
std::string BlackPngBytes(std::uint32_t width, std::uint32_t height) {
  const std::uint64_t total = std::uint64_t(height) * (1 + (width + 7) / 8);  // filter byte + row
  std::string deflate;
  std::uint32_t bits = 0;
  int count = 0;
  auto put = [&](std::uint32_t value, int length) {  // LSB first
    bits |= value << count;
    count += length;
    for (; count >= 8; count -= 8, bits >>= 8) deflate += char(bits & 0xFF);
  };
  auto putCode = [&](std::uint32_t code, int length) {  // Huffman codes go MSB first
    for (int i = length - 1; i >= 0; --i) put(code >> i & 1, 1);
  };
  put(1, 1);         // last block
  put(1, 2);         // fixed Huffman codes
  putCode(0x30, 8);  // literal 0
  std::uint64_t written = 1;
  for (; total - written >= 258; written += 258) {
    putCode(0xC5, 8);  // length 258
    putCode(0, 5);     // distance 1
  }
  for (; written < total; ++written) putCode(0x30, 8);
  putCode(0, 7);  // end of block
  if (count > 0) deflate += char(bits & 0xFF);

  std::string zlib = "\x78\x01" + deflate;
  PutU32(zlib, std::uint32_t(total % 65521) << 16 | 1);  // Adler-32 of zeros
  std::string out = "\x89PNG\r\n\x1A\n";
  PutChunk(out, "IHDR", Header(width, height, 1, kGrey));
  PutChunk(out, "IDAT", zlib);
  PutChunk(out, "IEND", "");
  return out;
}

// --- Rasters -----------------------------------------------------------------------------------

using testing::NoiseRaster;

engine::Raster Flat(int width, int height, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
  engine::Raster raster(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) raster.SetPixel(x, y, b, g, r);
  }
  return raster;
}

// Largest difference of one channel between two rasters of the same size.
int MaxDifference(const engine::Raster& a, const engine::Raster& b) {
  int worst = 0;
  for (std::size_t i = 0; i < a.Bytes().size(); ++i) {
    worst = std::max(worst, std::abs(int(a.Bytes()[i]) - int(b.Bytes()[i])));
  }
  return worst;
}

// Pixels given as 0xRRGGBB, rows top to bottom.
engine::Raster FromRgb(int width, int height, const std::vector<std::uint32_t>& rgb) {
  engine::Raster raster(width, height);
  for (int i = 0; i < width * height; ++i) {
    raster.SetPixel(i % width, i / width, std::uint8_t(rgb[std::size_t(i)]),
                    std::uint8_t(rgb[std::size_t(i)] >> 8),
                    std::uint8_t(rgb[std::size_t(i)] >> 16));
  }
  return raster;
}

// What a decoder refusing `path` must throw: `Error`, naming the file and with `messagePart` in
// its message.
// Loading begun in the background refuses it alike: at its start or when finished, and rows
// that the decoder never reached are refused too.
template <class Error>
void ExpectRefused(const std::string& path, const std::string& messagePart) {
  const auto expectMessage = [&](const Error& e) {
    EXPECT_NE(std::string(e.what()).find(messagePart), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  };
  try {
    LoadSourceRaster(path);
    ADD_FAILURE() << "decoded without complaint";
  } catch (const Error& e) {
    expectMessage(e);
  }
  try {
    const std::unique_ptr<SourceLoading> loading = StartLoadingSourceRaster(path);
    EXPECT_THROW(loading->AwaitRows(loading->Picture().Height()), Error);
    loading->Finish();
    ADD_FAILURE() << "decoded in the background without complaint";
  } catch (const Error& e) {
    expectMessage(e);
  }
}

// --- Saving ------------------------------------------------------------------------------------

TEST(ImageCodec, SavedPngDecodesToTheSamePixels) {
  TempFolder folder;
  struct Case {
    int width, height;
    const char* name;
  };
  // Odd widths: 3 bytes per pixel leave rows of a length that is no multiple of 4.
  const Case cases[] = {{1, 1, "one.PNG"},    {7, 5, "seven.png"}, {13, 3, "写真 1.png"},
                        {301, 2, "wide.Png"}, {33, 2, "odd.png"},  {2, 40, "tall.png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const engine::Raster raster =
        NoiseRaster(c.width, c.height, unsigned(c.width * 100 + c.height));
    const std::string path = folder.File(c.name);
    SaveCorrectedPng(raster, path);
    EXPECT_EQ(ReadBytes(path).substr(0, 8), "\x89PNG\r\n\x1A\n");
    EXPECT_EQ(LoadSourceRaster(path), raster);
  }
  // Saving again replaces the file and leaves nothing else beside it.
  const engine::Raster second = NoiseRaster(4, 9, 49);
  SaveCorrectedPng(second, folder.File("seven.png"));
  EXPECT_EQ(LoadSourceRaster(folder.File("seven.png")), second);
  EXPECT_EQ(folder.Names(),
            (Names{"odd.png", "one.PNG", "seven.png", "tall.png", "wide.Png", "写真 1.png"}));
}

TEST(ImageCodec, AFailedSaveLeavesNoFileAndTheOldOneWhole) {
  TempFolder folder;
  const engine::Raster raster = NoiseRaster(5, 4, 5);
  EXPECT_THROW(SaveCorrectedPng(raster, folder.File("missing folder/out.png")), FileError);

  // A folder stands where the file should go: the rename fails after the data was written.
  std::filesystem::create_directory(folder.Path() / "taken.png");
  EXPECT_THROW(SaveCorrectedPng(raster, folder.File("taken.png")), FileError);

  SaveCorrectedPng(raster, folder.File("old.png"));
  const std::string old = ReadBytes(folder.File("old.png"));
  EXPECT_THROW(SaveCorrectedPng(engine::Raster(), folder.File("old.png")), CodecError);
  EXPECT_EQ(ReadBytes(folder.File("old.png")), old);

  EXPECT_EQ(folder.Names(), (Names{"old.png", "taken.png"}));
  EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / "taken.png"));
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path() / "taken.png"));
}

// --- Loading -----------------------------------------------------------------------------------

std::string PaletteOf(int count) {
  std::string palette;
  for (int i = 0; i < count; ++i) {
    palette += {char(3 * i + 1), char(250 - i), char(i * 97 % 256)};
  }
  return palette;
}

std::uint32_t PaletteRgb(int index) {
  return std::uint32_t(3 * index + 1) << 16 | std::uint32_t(250 - index) << 8 |
         std::uint32_t(index * 97 % 256);
}

std::uint32_t Grey(std::uint32_t value) {
  return value * 0x010101u;
}

TEST(ImageCodec, DecodesEveryColourTypeAndBitDepthOfPng) {
  struct Case {
    const char* what;
    PngRecipe recipe;
    std::vector<std::uint32_t> rgb;  // expected pixels, 0xRRGGBB, rows top to bottom
    int tolerance;
  };
  // 16-bit samples: the 8-bit value is the high byte, give or take a converter's rounding.
  const Case cases[] = {
      {"grey 1 bit, an odd width",
       Png(5, 2, 1, kGrey, {{1, 0, 1, 1, 0}, {0, 1, 0, 0, 1}}),
       {Grey(255), Grey(0), Grey(255), Grey(255), Grey(0), Grey(0), Grey(255), Grey(0), Grey(0),
        Grey(255)},
       0},
      {"grey 2 bits",
       Png(4, 1, 2, kGrey, {{0, 1, 2, 3}}),
       {Grey(0), Grey(85), Grey(170), Grey(255)},
       0},
      {"grey 4 bits",
       Png(4, 1, 4, kGrey, {{0, 5, 15, 8}}),
       {Grey(0), Grey(85), Grey(255), Grey(136)},
       0},
      {"grey 8 bits",
       Png(3, 2, 8, kGrey, {{0x00, 0x40, 0xFF}, {0x11, 0x80, 0xFE}}),
       {Grey(0x00), Grey(0x40), Grey(0xFF), Grey(0x11), Grey(0x80), Grey(0xFE)},
       0},
      {"grey 16 bits",
       Png(4, 1, 16, kGrey, {{0x12AB, 0xFF00, 0x00FF, 0x80FF}}),
       {Grey(0x12), Grey(0xFF), Grey(0x00), Grey(0x80)},
       1},
      // Transparent pixels keep their stored colour: alpha is dropped, never composed.
      {"grey 8 bits with a transparent grey",
       Png(4, 1, 8, kGrey, {{77, 78, 0, 77}}, "", std::string("\x00\x4D", 2)),
       {Grey(77), Grey(78), Grey(0), Grey(77)},
       0},
      {"grey and alpha 8 bits",
       Png(4, 1, 8, kGreyAlpha, {{10, 0, 200, 255, 77, 128, 1, 1}}),
       {Grey(10), Grey(200), Grey(77), Grey(1)},
       0},
      {"grey and alpha 16 bits",
       Png(4, 1, 16, kGreyAlpha, {{0x1000, 0, 0xC8FF, 0xFFFF, 0x4D01, 0x8000, 0x0101, 0x0101}}),
       {Grey(0x10), Grey(0xC8), Grey(0x4D), Grey(0x01)},
       1},
      {"palette 1 bit",
       Png(4, 1, 1, kPalette, {{1, 0, 0, 1}}, PaletteOf(2)),
       {PaletteRgb(1), PaletteRgb(0), PaletteRgb(0), PaletteRgb(1)},
       0},
      {"palette 2 bits with tRNS",
       Png(4, 1, 2, kPalette, {{3, 2, 1, 0}}, PaletteOf(4), std::string("\x00\x80", 2)),
       {PaletteRgb(3), PaletteRgb(2), PaletteRgb(1), PaletteRgb(0)},
       0},
      // An odd width: 3 pixels take one and a half bytes per row.
      {"palette 4 bits with tRNS",
       Png(3, 2, 4, kPalette, {{0, 15, 7}, {9, 9, 1}}, PaletteOf(16),
           std::string(9, '\0') + "\x0A"),
       {PaletteRgb(0), PaletteRgb(15), PaletteRgb(7), PaletteRgb(9), PaletteRgb(9), PaletteRgb(1)},
       0},
      {"palette 8 bits",
       Png(4, 1, 8, kPalette, {{199, 0, 100, 57}}, PaletteOf(200)),
       {PaletteRgb(199), PaletteRgb(0), PaletteRgb(100), PaletteRgb(57)},
       0},
      {"RGB 8 bits with a gamma chunk, colours as stored",
       Png(4, 1, 8, kRgb, {{255, 0, 0, 0, 255, 0, 0, 0, 255, 128, 64, 32}}, "", "",
           std::string("\x00\x01\x86\xA0", 4)),
       {0xFF0000, 0x00FF00, 0x0000FF, 0x804020},
       0},
      {"RGB 8 bits with a transparent colour",
       Png(4, 1, 8, kRgb, {{1, 2, 3, 4, 5, 6, 1, 2, 3, 9, 9, 9}}, "",
           std::string("\x00\x01\x00\x02\x00\x03", 6)),
       {0x010203, 0x040506, 0x010203, 0x090909},
       0},
      {"RGB 16 bits",
       Png(4, 1, 16, kRgb,
           {{0x1234, 0xABCD, 0xFF01, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0x00FF, 0x0100, 0x7F80}}),
       {0x12ABFF, 0x000000, 0xFFFFFF, 0x00017F},
       1},
      {"RGBA 8 bits",
       Png(4, 1, 8, kRgba, {{200, 100, 50, 0, 1, 2, 3, 255, 10, 20, 30, 128, 0, 0, 0, 0}}),
       {0xC86432, 0x010203, 0x0A141E, 0x000000},
       0},
      {"RGBA 16 bits",
       Png(4, 1, 16, kRgba,
           {{0xC800, 0x6400, 0x3200, 0, 0x0100, 0x0200, 0x0300, 0xFFFF, 0x0AFF, 0x14FF, 0x1EFF,
             0x8000, 0, 0, 0, 0}}),
       {0xC86432, 0x010203, 0x0A141E, 0x000000},
       1},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder.File("variant.png");
    WriteBytes(path, PngBytes(c.recipe));
    const int width = int(c.recipe.width), height = int(c.recipe.height);
    const engine::Raster decoded = LoadSourceRaster(path);
    ASSERT_EQ(decoded.Width(), width);
    ASSERT_EQ(decoded.Height(), height);
    EXPECT_LE(MaxDifference(decoded, FromRgb(width, height, c.rgb)), c.tolerance);
  }
}

// A 2 x 1 bitmap, 24 bits: a blue pixel and a red one.
std::string TinyBitmap() {
  std::string bmp = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
                     40,  0,   0,  0, 2, 0, 0, 0, 1, 0, 0,  0, 1, 0, 24, 0};
  bmp.resize(54, 0);
  bmp += std::string{'\xFF', 0, 0, 0, 0, '\xFF', 0, 0};  // blue, red, padding
  return bmp;
}

TEST(ImageCodec, DecodesByTheExtensionInAnyLetterCase) {
  TempFolder folder;
  const engine::Raster tiny = FromRgb(2, 1, {0x0000FF, 0xFF0000});
  SaveCorrectedPng(tiny, folder.File("made.png"));
  const std::string png = ReadBytes(folder.File("made.png"));
  // A flat colour, which survives JPEG almost exactly.
  const engine::Raster flat = Flat(16, 8, 200, 120, 40);
  const std::string jpeg = testing::JpegBytes(flat);
  for (const char* name : {"a.PNG", "b.Png", "c.png"}) {
    WriteBytes(folder.File(name), png);
    EXPECT_EQ(LoadSourceRaster(folder.File(name)), tiny) << name;
  }
  for (const char* name : {"a.JPG", "b.jpg", "c.Jpeg", "d.JPEG"}) {
    WriteBytes(folder.File(name), jpeg);
    const engine::Raster decoded = LoadSourceRaster(folder.File(name));
    ASSERT_EQ(decoded.Width(), 16) << name;
    ASSERT_EQ(decoded.Height(), 8) << name;
    EXPECT_LE(MaxDifference(decoded, flat), 3) << name;
  }
  for (const char* name : {"a.bmp", "b.BMP", "c.dib", "d.xyz", "e"}) {
    WriteBytes(folder.File(name), TinyBitmap());
    EXPECT_EQ(LoadSourceRaster(folder.File(name)), tiny) << name;
  }
}

// The extension chooses the decoder, not the contents; each decoder names its format in its
// messages, so a wrongly chosen decoder shows.
TEST(ImageCodec, WrongContentForTheExtensionIsACodecError) {
  TempFolder folder;
  const std::string jpeg = testing::JpegBytes(Flat(16, 8, 90, 90, 90));
  const std::string png = PngBytes(Png(2, 1, 8, kRgb, {{1, 2, 3, 4, 5, 6}}));
  const struct {
    const char* name;
    std::string bytes;
    const char* messagePart;
  } cases[] = {
      {"jpeg.png", jpeg, "PNG"},
      {"bitmap.png", TinyBitmap(), "PNG"},
      {"bitmap.jpg", TinyBitmap(), "JPEG"},
      {"png.JPG", png, "JPEG"},
      {"png.jpeg", png, "JPEG"},
      {"png.bmp", png, "bitmap"},
      {"png.dib", png, "bitmap"},
      {"png", png, "bitmap"},
      {"jpeg.bmp", jpeg, "bitmap"},
      {"jpeg.tif", jpeg, "bitmap"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(folder.File(c.name), c.bytes);
    ExpectRefused<CodecError>(folder.File(c.name), c.messagePart);
  }
}

// A PNG cut before its end chunk but with all its pixels is refused by libpng and read by WIC;
// png_codec_test has it.
TEST(ImageCodec, DamagedOrOversizedFilesAreCodecErrors) {
  TempFolder folder;
  SaveCorrectedPng(NoiseRaster(40, 30, 1), folder.File("good.png"));
  const std::string png = ReadBytes(folder.File("good.png"));
  // A noisy picture: its scan is long and every block codes many coefficients.
  const std::string jpeg = testing::JpegBytes(NoiseRaster(96, 64, 2), 90);
  const std::size_t sos = jpeg.find("\xFF\xDA");
  ASSERT_NE(sos, std::string::npos);
  const std::size_t scan =
      sos + 2 + (std::uint8_t(jpeg[sos + 2]) << 8 | std::uint8_t(jpeg[sos + 3]));
  const std::size_t middle = scan + (jpeg.size() - scan) / 2;
  // A run of bytes in the scan overwritten: codes no table holds, or a stray marker.
  std::string damaged = jpeg;
  for (std::size_t i = scan + 20; i < scan + 60; ++i) damaged[i] = '\xFF';
  damaged[scan + 60] = '\xC4';
  const struct {
    const char* what;
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty file", "empty.png", ""},
      {"signature only", "signature.png", png.substr(0, 8)},
      {"truncated in the pixel data", "half.png", png.substr(0, png.size() / 2)},
      // A header that asks for 10^10 pixels must be refused before the raster is allocated.
      {"gigapixel header", "giga.png", PngBytes(Png(100000, 100000, 8, kRgb, {}))},
      // A valid picture just over the raster limit of 2^28 pixels.
      {"16385 x 16385 pixels", "large.png", BlackPngBytes(16385, 16385)},
      {"empty JPEG", "empty.jpg", ""},
      // Cut in the middle of its data, with the end marker a repair tool would append.
      {"cut in the scan, end marker appended", "cut-ended.jpg",
       jpeg.substr(0, middle) + "\xFF\xD9"},
      {"damaged scan data", "damaged.jpg", damaged},
      {"cut in the scan", "cut.jpg", jpeg.substr(0, middle)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(folder.File(c.name), c.bytes);
    ExpectRefused<CodecError>(folder.File(c.name), "");
  }
  // Stray bytes before the end marker, as some cameras write them, lose nothing.
  const std::string padded = folder.File("padded.jpg");
  WriteBytes(padded, jpeg.substr(0, jpeg.size() - 2) + std::string(3, '\0') + "\xFF\xD9");
  WriteBytes(folder.File("whole.jpg"), jpeg);
  EXPECT_EQ(LoadSourceRaster(padded), LoadSourceRaster(folder.File("whole.jpg")));
}

// Rows awaited are final at once; the whole picture is LoadSourceRaster's. A loading dropped
// before its end stops its decoder.
TEST(ImageCodec, LoadingInTheBackgroundGivesTheSamePicture) {
  TempFolder folder;
  const engine::Raster picture = NoiseRaster(300, 200, 3);
  SaveCorrectedPng(picture, folder.File("a.png"));
  testing::WriteJpeg(picture, folder.File("a.jpg"), 90);
  WriteBytes(folder.File("a.bmp"), TinyBitmap());
  for (const char* name : {"a.png", "a.jpg", "a.bmp"}) {
    SCOPED_TRACE(name);
    const std::string path = folder.File(name);
    const engine::Raster whole = LoadSourceRaster(path);
    const std::unique_ptr<SourceLoading> loading = StartLoadingSourceRaster(path);
    ASSERT_EQ(loading->Picture().Width(), whole.Width());
    ASSERT_EQ(loading->Picture().Height(), whole.Height());
    for (const int rows : {1, whole.Height() / 2, whole.Height()}) {
      loading->AwaitRows(rows);
      for (int y = 0; y < rows; ++y) {
        ASSERT_TRUE(
            std::equal(whole.Row(y), whole.Row(y) + whole.Stride(), loading->Picture().Row(y)))
            << "row " << y << " of " << rows << " awaited";
      }
    }
    loading->AwaitRows(whole.Height() + 10);
    loading->Finish();
    EXPECT_EQ(loading->Picture(), whole);
    StartLoadingSourceRaster(path).reset();
  }
}

// The warp's workers wait for different rows at once: each returns only once its own rows are
// there, though the rows another waits for may wake it earlier.
TEST(ImageCodec, SeveralWaitersEachGetTheirRows) {
  TempFolder folder;
  const engine::Raster picture = NoiseRaster(640, 960, 5);
  const std::string path = folder.File("tall.jpg");
  testing::WriteJpeg(picture, path, 90);
  const engine::Raster whole = LoadSourceRaster(path);
  for (int round = 0; round < 5; ++round) {
    const std::unique_ptr<SourceLoading> loading = StartLoadingSourceRaster(path);
    const int height = whole.Height();
    const std::vector<int> wanted = {height, 1, height / 3, height - 1, 2 * height / 3};
    std::vector<int> seenRows(wanted.size(), -1);
    {
      std::vector<std::thread> waiters;
      for (std::size_t i = 0; i < wanted.size(); ++i) {
        waiters.emplace_back([&, i] {
          loading->AwaitRows(wanted[i]);
          int same = 0;
          while (same < wanted[i] && std::equal(whole.Row(same), whole.Row(same) + whole.Stride(),
                                                loading->Picture().Row(same))) {
            ++same;
          }
          seenRows[i] = same;
        });
      }
      for (std::thread& waiter : waiters) waiter.join();
    }
    loading->Finish();
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      EXPECT_EQ(seenRows[i], wanted[i]) << "round " << round << ", waiter for " << wanted[i];
    }
  }
}

TEST(ImageCodec, AFileThatCannotBeOpenedIsAFileError) {
  TempFolder folder;
  for (const char* name : {"missing.png", "missing.jpg", "missing.JPEG", "missing.bmp"}) {
    SCOPED_TRACE(name);
    ExpectRefused<FileError>(folder.File(name), "cannot open");
  }
  std::filesystem::create_directory(folder.Path() / "folder.png");
  for (const char* name : {"folder.png", "no folder/x.jpeg"}) {
    EXPECT_THROW(LoadSourceRaster(folder.File(name)), FileError) << name;
  }
}

}  // namespace
}  // namespace rectiq::platform
