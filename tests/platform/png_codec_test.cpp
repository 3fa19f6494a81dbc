#include "platform/posix/png_codec.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/file_error.h"
#include "platform/image_codec.h"
#include "tests/support/noise_raster.h"
#include "tests/support/temp_folder.h"

namespace rectiq::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Rgb = std::array<std::uint8_t, 3>;

using testing::NoiseRaster;

Rgb RgbAt(const engine::Raster& raster, int x, int y) {
  const std::uint8_t* p = raster.Pixel(x, y);
  return {p[2], p[1], p[0]};
}

// A PNG written by libpng exactly as described: samples per row (channels interleaved, 16-bit
// samples as numbers).
struct PngRecipe {
  int width = 0;
  int height = 0;
  int colourType = PNG_COLOR_TYPE_RGB;
  int bitDepth = 8;
  bool interlaced = false;
  std::vector<std::vector<std::uint16_t>> rows{};
};

// 8-bit samples as they are, 16-bit ones big-endian.
Bytes PackRow(const std::vector<std::uint16_t>& samples, int bitDepth) {
  Bytes out;
  for (std::uint16_t s : samples) {
    if (bitDepth == 16) out.push_back(std::uint8_t(s >> 8));
    out.push_back(std::uint8_t(s));
  }
  return out;
}

// No C++ object lives in this function, since libpng may longjmp back into it.
bool WritePngRows(std::FILE* file, const PngRecipe& recipe, png_bytepp rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(recipe.width), png_uint_32(recipe.height), recipe.bitDepth,
               recipe.colourType, recipe.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

void WritePng(const std::string& path, const PngRecipe& recipe) {
  std::vector<Bytes> packed;
  for (const auto& row : recipe.rows) packed.push_back(PackRow(row, recipe.bitDepth));
  std::vector<png_bytep> rows;
  for (Bytes& row : packed) rows.push_back(row.data());
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  const bool written = WritePngRows(file, recipe, rows.data());
  std::fclose(file);
  ASSERT_TRUE(written);
}

// Adam7 spreads the pixels over seven passes; 9 x 7 gives every pass some pixels.
TEST(PngDecoder, DecodesInterlacedPictures) {
  TempFolder folder;
  const engine::Raster source = NoiseRaster(9, 7, 7);
  PngRecipe rgb{.width = 9, .height = 7, .colourType = PNG_COLOR_TYPE_RGB, .interlaced = true};
  PngRecipe rgba16{.width = 9,
                   .height = 7,
                   .colourType = PNG_COLOR_TYPE_RGB_ALPHA,
                   .bitDepth = 16,
                   .interlaced = true};
  for (int y = 0; y < 7; ++y) {
    rgb.rows.emplace_back();
    rgba16.rows.emplace_back();
    for (int x = 0; x < 9; ++x) {
      for (std::uint8_t v : RgbAt(source, x, y)) {
        rgb.rows.back().push_back(v);
        rgba16.rows.back().push_back(std::uint16_t(v << 8 | (x * 31 + y) % 256));
      }
      rgba16.rows.back().push_back(std::uint16_t(x * 7000));
    }
  }
  for (const PngRecipe* recipe : {&rgb, &rgba16}) {
    const std::string path = folder.File("interlaced.png");
    WritePng(path, *recipe);
    EXPECT_EQ(DecodePngFile(path), source) << "bit depth " << recipe->bitDepth;
  }
}

// The round trip of the codec contract cannot see blue and red swapped in both directions; libpng's
// simplified reader, which shares no code with ours, can.
TEST(PngCodec, WritesEightBitRgbInRedGreenBlueOrder) {
  TempFolder folder;
  engine::Raster raster(3, 1);
  raster.SetPixel(0, 0, 0, 0, 255);   // red
  raster.SetPixel(1, 0, 0, 255, 0);   // green
  raster.SetPixel(2, 0, 200, 10, 1);  // mostly blue
  const std::string path = folder.File("order.png");
  SaveCorrectedPng(raster, path);

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
  EXPECT_EQ(image.format, png_uint_32(PNG_FORMAT_RGB));  // 8-bit colour, no alpha
  image.format = PNG_FORMAT_RGB;
  std::array<std::uint8_t, 9> pixels{};
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
  EXPECT_EQ(pixels, (std::array<std::uint8_t, 9>{255, 0, 0, 0, 255, 0, 1, 10, 200}));

  const std::string bytes = ReadBytes(path);
  ASSERT_GT(bytes.size(), 26u);
  EXPECT_EQ(bytes[24], 8);  // IHDR bit depth
  EXPECT_EQ(bytes[25], 2);  // IHDR colour type: RGB
}

TEST(PngCodec, EncoderRefusesAnEmptyRaster) {
  EXPECT_THROW(EncodePng(engine::Raster(), PngEncoding{}), CodecError);
}

// A chunk with its length and CRC, for hand-made files.
std::string Chunk(const std::string& type, const std::string& data) {
  auto be32 = [](std::uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  const std::string body = type + data;
  const auto crc =
      std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
  return be32(std::uint32_t(data.size())) + body + be32(crc);
}

std::string HandMadePng(std::uint32_t width, std::uint32_t height) {
  auto be32 = [](std::uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  const std::string ihdr = be32(width) + be32(height) + std::string{8, 2, 0, 0, 0};
  return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) +
         Chunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + Chunk("IEND", "");
}

// An 8-bit palette picture of one row with the given indices, over a palette of two colours.
std::string PalettePng(const std::string& indices) {
  auto be32 = [](std::uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  const std::string ihdr =
      be32(std::uint32_t(indices.size())) + be32(1) + std::string{8, 3, 0, 0, 0};
  const std::string raw = std::string(1, '\0') + indices;  // filter type none
  std::string deflated(compressBound(uLong(raw.size())), '\0');
  uLongf size = uLongf(deflated.size());
  compress(reinterpret_cast<Bytef*>(deflated.data()), &size,
           reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()));
  deflated.resize(size);
  return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) +
         Chunk("PLTE", std::string("\xff\x00\x00\x00\x00\xff", 6)) + Chunk("IDAT", deflated) +
         Chunk("IEND", "");
}

TEST(PngDecoder, LooksUpPaletteIndicesWithinThePalette) {
  TempFolder folder;
  const std::string path = folder.File("palette.png");
  WriteBytes(path, PalettePng(std::string("\0\1\1", 3)));
  const engine::Raster raster = DecodePngFile(path);
  ASSERT_EQ(raster.Width(), 3);
  EXPECT_EQ(raster.Pixel(0, 0)[2], 255);  // red
  EXPECT_EQ(raster.Pixel(2, 0)[0], 255);  // blue
}

TEST(PngDecoder, RefusesCorruptAndLyingFiles) {
  TempFolder folder;
  const std::string goodPath = folder.File("good.png");
  SaveCorrectedPng(NoiseRaster(40, 30, 1), goodPath);
  const std::string good = ReadBytes(goodPath);
  std::string badCrc = good;
  badCrc[29] ^= 1;  // last byte of the IHDR chunk's CRC

  const struct {
    std::string name;
    std::string bytes;
    std::string messagePart;
  } cases[] = {
      {"empty file", "", "truncated"},
      {"not a PNG", "BM this is something else entirely", "Not a PNG file"},
      {"truncated in the pixel data", good.substr(0, good.size() / 2), "truncated"},
      {"truncated before the end chunk", good.substr(0, good.size() - 12), "truncated"},
      {"damaged header checksum", badCrc, "CRC"},
      {"gigapixel header", HandMadePng(100000, 100000), "too large"},
      {"wider than any raster", HandMadePng(1u << 21, 1), "width"},
      {"zero width", HandMadePng(0, 10), "width"},
      {"header beyond what the data can hold", HandMadePng(16000, 16000), "can hold"},
      // A text chunk that claims 2 GB in a file of a few bytes: not read into memory.
      {"chunk length near 2^31", good.substr(0, 33) + std::string("\x7f\xff\xff\xf0tEXtabc", 11),
       "tEXt: out of memory"},
      {"palette index beyond the palette", PalettePng(std::string("\0\1\5", 3)),
       "palette index 5 beyond the palette of 2 colours"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.File("bad.png");
    WriteBytes(path, c.bytes);
    try {
      DecodePngFile(path);
      ADD_FAILURE() << "decoded without complaint";
    } catch (const CodecError& e) {
      EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
  }
}

// Limits the size of files this process may write, as a full disk would, for one scope.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit then fails with EFBIG
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, SIG_DFL);
  }

 private:
  rlimit saved_{};
};

TEST(PngCodec, FailedSaveKeepsTheOldFileAndLeavesNoTemporaryFile) {
  TempFolder folder;
  const std::string path = folder.File("240315142530.png");
  WriteBytes(path, std::string("the picture of an earlier request"));
  const engine::Raster noisy = NoiseRaster(300, 200, 3);  // about 180 kB as PNG
  {
    FileSizeLimit diskFull(4096);
    EXPECT_THROW(SaveCorrectedPng(noisy, path), FileError);
  }
  EXPECT_THROW(SaveCorrectedPng(engine::Raster(), path), CodecError);
  EXPECT_EQ(ReadBytes(path), "the picture of an earlier request");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"240315142530.png"});

  // Once the disk has room again the same call replaces the old file.
  SaveCorrectedPng(noisy, path);
  EXPECT_EQ(LoadSourceRaster(path), noisy);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"240315142530.png"});
}

TEST(PngCodec, SaveIntoAReadOnlyFolderFails) {
  TempFolder folder;
  std::filesystem::create_directory(folder.Path() / "IMAGE");
  std::filesystem::permissions(folder.Path() / "IMAGE", std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::owner_exec);
  if (access(folder.File("IMAGE").c_str(), W_OK) == 0) {
    GTEST_SKIP() << "this user may write into read-only folders (root)";
  }
  EXPECT_THROW(SaveCorrectedPng(NoiseRaster(5, 5, 5), folder.File("IMAGE/out.png")), FileError);
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path() / "IMAGE"));
}

}  // namespace
}  // namespace rectiq::platform
