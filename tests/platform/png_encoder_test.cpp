/*
 * Encodes generated pictures with EncodeRgbPng and checks the result by two independent routes.
 * One walks the chunks, joins the IDAT data and inflates it to check its size and the filter byte
 * of each row; the other has libpng decode the file and compares the pixels with the source
 * raster. The streaming form is fed to a collecting sink and to one that throws.
 */
#include "platform/png_encoder.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/image_codec.h"

namespace rectiq::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The casts keep the shifts unsigned: a byte promoted to int would turn negative at 24 bits once
// it is 0x80 or more.
std::uint32_t BigEndian32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// Walks the file as a strict reader would: signature, IHDR first, the IDAT chunks in one run,
// IEND last with nothing after it, every CRC right. Returns the IDAT data joined.
Bytes CheckedImageData(const Bytes& file, int width, int height) {
  static const std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  EXPECT_GE(file.size(), 8u);
  EXPECT_EQ(std::memcmp(file.data(), kSignature, 8), 0);
  std::vector<std::string> types;
  Bytes idat;
  std::size_t at = 8;
  // Twelve bytes are the least a chunk takes: length, type and CRC of four bytes each.
  while (at + 12 <= file.size()) {
    const std::uint32_t length = BigEndian32(&file[at]);
    // Stopping here leaves `at` short of the file size, so a cut chunk fails the check after the
    // loop.
    if (at + 12 + length > file.size()) break;
    const std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
    // The CRC covers type and data but not the length field, hence 4 + length bytes from at + 4.
    const uLong crc = crc32(0, &file[at + 4], uInt(4 + length));
    EXPECT_EQ(BigEndian32(&file[at + 8 + length]), crc) << type << " chunk " << types.size();
    if (type == "IHDR") {
      EXPECT_EQ(length, 13u);
      EXPECT_EQ(BigEndian32(&file[at + 8]), std::uint32_t(width));
      EXPECT_EQ(BigEndian32(&file[at + 12]), std::uint32_t(height));
      EXPECT_EQ(Bytes(&file[at + 16], &file[at + 21]), (Bytes{8, 2, 0, 0, 0}));
    }
    if (type == "IDAT") idat.insert(idat.end(), &file[at + 8], &file[at + 8 + length]);
    // Neighbours of the same type collapse into one entry, so many IDAT chunks in a row count
    // once, while a second, separate run would add another entry and fail the comparison below.
    if (types.empty() || types.back() != type) types.push_back(type);
    at += 12 + length;
  }
  EXPECT_EQ(at, file.size()) << "bytes after the last whole chunk";
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  return idat;
}

// zlib's inflate checks the stream's structure and its Adler-32.
Bytes Inflated(const Bytes& zlibStream, std::size_t expectedSize) {
  // The spare byte exposes a stream that is too long: one extra byte changes the returned size,
  // and more than one keeps inflate from reaching Z_STREAM_END.
  Bytes out(expectedSize + 1);
  z_stream stream{};
  EXPECT_EQ(inflateInit(&stream), Z_OK);
  stream.next_in = const_cast<Bytef*>(zlibStream.data());
  stream.avail_in = uInt(zlibStream.size());
  stream.next_out = out.data();
  stream.avail_out = uInt(out.size());
  EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END) << (stream.msg ? stream.msg : "");
  EXPECT_EQ(stream.avail_in, 0u) << "bytes after the end of the zlib stream";
  out.resize(stream.total_out);
  inflateEnd(&stream);
  return out;
}

// libpng's simplified reader, which shares nothing with the writer.
engine::Raster ReadWithLibpng(const Bytes& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  EXPECT_TRUE(png_image_begin_read_from_memory(&image, file.data(), file.size())) << image.message;
  // BGR is the raster's own channel order, and the row stride of 0 below means tightly packed
  // rows, so libpng can write straight into the raster.
  image.format = PNG_FORMAT_BGR;
  engine::Raster raster(int(image.width), int(image.height));
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, raster.Row(0), 0, nullptr)) << image.message;
  return raster;
}

enum class Content { kNoise, kFlat, kTwoLevel, kGradient };

engine::Raster Picture(int width, int height, Content content) {
  // Seeding from the size gives the same noise for every band size and thread count; 7 x 5 seeds
  // with 7005.
  std::mt19937 random(unsigned(width * 1000 + height));
  engine::Raster raster(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      switch (content) {
        case Content::kNoise:
          raster.SetPixel(x, y, std::uint8_t(random()), std::uint8_t(random()),
                          std::uint8_t(random()));
          break;
        case Content::kFlat:
          raster.SetPixel(x, y, 200, 30, 7);
          break;
        case Content::kTwoLevel:
          raster.SetPixel(x, y, (x / 3 + y) % 2 ? 255 : 0, 128, (x + y / 2) % 2 ? 0 : 255);
          break;
        case Content::kGradient:
          // The casts wrap modulo 256: x = 37, y = 0 gives 259, stored as 3, and x - y = -1 is
          // stored as 255.
          raster.SetPixel(x, y, std::uint8_t(x * 7 + y), std::uint8_t(y * 5), std::uint8_t(x - y));
          break;
      }
    }
  }
  return raster;
}

// Sizes with odd widths and single rows and columns, pictures the Paeth predictor takes each of
// its three branches on, bands of a single row up to the whole picture, one to three threads.
// The bytes themselves may differ between runs (see png_encoder.h); the pixels may not.
TEST(PngEncoder, WritesValidFilesOfThePixelsForEverySizeBandAndThreadCount) {
  const std::pair<int, int> sizes[] = {{1, 1}, {2, 1},  {1, 2},  {3, 3},
                                       {7, 5}, {33, 2}, {2, 40}, {101, 37}};
  const Content contents[] = {Content::kNoise, Content::kFlat, Content::kTwoLevel,
                              Content::kGradient};
  // A 3 x 3 picture has 30 filtered bytes, fewer than 50; 101 x 37 has 11248, more than 4096.
  const std::size_t bandSizes[] = {1, 50, 4096, PngBandOptions{}.bandBytes};
  for (const auto& [width, height] : sizes) {
    for (const Content content : contents) {
      const engine::Raster raster = Picture(width, height, content);
      for (const std::size_t bandBytes : bandSizes) {
        for (int threads = 1; threads <= 3; ++threads) {
          SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + ", content " +
                       std::to_string(int(content)) + ", bands of " + std::to_string(bandBytes) +
                       " bytes, " + std::to_string(threads) + " threads");
          const Bytes file = EncodeRgbPng(raster, {threads, bandBytes});
          const Bytes idat = CheckedImageData(file, width, height);
          // Three bytes a pixel plus the leading filter byte: 304 for a width of 101.
          const std::size_t rowBytes = std::size_t(width) * 3 + 1;
          const Bytes filtered = Inflated(idat, rowBytes * std::size_t(height));
          // Must stop the test on a mismatch, since the loop below indexes by the expected size.
          ASSERT_EQ(filtered.size(), rowBytes * std::size_t(height));
          // Filter type 4 is Paeth.
          for (int y = 0; y < height; ++y) EXPECT_EQ(filtered[std::size_t(y) * rowBytes], 4);
          EXPECT_EQ(ReadWithLibpng(file), raster);
          // The helpers' checks do not end the test, so this stops at the first failing
          // combination instead of repeating it over up to 384.
          if (HasFailure()) return;
        }
      }
    }
  }
}

TEST(PngEncoder, StreamsChunkByChunkAndPassesOnTheSinksError) {
  const engine::Raster raster = Picture(64, 48, Content::kGradient);
  // A filtered row is 64 * 3 + 1 = 193 bytes, so 200 holds one row but not two.
  const PngBandOptions options{2, 200};
  Bytes streamed;
  int calls = 0;
  // The sink appends without a lock, so it relies on calls coming one at a time and in file order,
  // even with two threads.
  EncodeRgbPng(raster, options, [&](std::span<const std::uint8_t> bytes) {
    streamed.insert(streamed.end(), bytes.begin(), bytes.end());
    ++calls;
  });
  EXPECT_EQ(ReadWithLibpng(streamed), raster);
  EXPECT_GT(calls, 10);  // band by band, not the whole file at the end

  int seen = 0;
  const auto failing = [&](std::span<const std::uint8_t>) {
    // Throws on the sixth call only; later calls would succeed, so the error has to be carried out
    // of the encoder from that one call.
    if (++seen == 6) throw std::runtime_error("disk full");
  };
  EXPECT_THROW(EncodeRgbPng(raster, options, failing), std::runtime_error);
  // The count is already past six here, so the CodecError comes from the encoder refusing the
  // empty raster.
  EXPECT_THROW(EncodeRgbPng(engine::Raster(), options, failing), CodecError);
}

}  // namespace
}  // namespace rectiq::platform
