// PNG files through libpng.
//
// Decoding supports every colour type and bit depth of the format: grey 1, 2, 4, 8 and 16 bits,
// grey with alpha, palette 1, 2, 4 and 8 bits (with or without tRNS), RGB and RGBA with 8 and 16
// bits, interlaced or not. Colours are taken as stored: no gamma, sRGB or ICC processing, since
// the corrected picture should keep the photo's pixel values. Alpha (and tRNS) is dropped, not
// composed onto a background. 16-bit samples keep their high byte, the usual reduction to 8
// bits (the low byte only refines the value within one 8-bit step).
// Animated PNG: the default picture only (libpng skips the animation chunks). Text, time and
// colour-profile chunks are not used.
// Encoding writes 8-bit RGB, not interlaced, with the settings of CorrectedPngEncoding.
//
// libpng reports errors by longjmp. The functions that call setjmp hold no object with a
// destructor and read nothing after the jump that they changed before it; every C++ object
// (the raster, the row table, the output buffer) lives in the caller, outside the jump.

#include "platform/posix/png_codec.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>

#include "engine/errors.h"
#include "platform/atomic_file.h"
#include "platform/image_codec.h"
#include "platform/read_file.h"

namespace rectiq::platform {

namespace {

// Ancillary chunks (text, profiles) beyond this are not read into memory; the pixel data is
// limited by the raster size check instead.
constexpr png_alloc_size_t kMaxChunkBytes = 8 * 1024 * 1024;

struct PngReader {
  std::FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  char message[256] = "";
  char lastWarning[200] = "";

  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;
  PngReader() = default;
  ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

struct PngWriter {
  std::vector<std::uint8_t>* out = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  char message[256] = "";

  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;
  PngWriter() = default;
  ~PngWriter() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

template <class Context>
void OnPngError(png_structp png, png_const_charp message) {
  auto* context = static_cast<Context*>(png_get_error_ptr(png));
  std::snprintf(context->message, sizeof context->message, "%s", message);
  if constexpr (requires { context->lastWarning; }) {
    // libpng names the exact fault of a header in a warning just before its general error
    // ("Image width is zero in IHDR", then "Invalid IHDR data").
    if (context->lastWarning[0] != '\0') {
      std::snprintf(context->message, sizeof context->message, "%s (last warning: %s)", message,
                    context->lastWarning);
    }
  }
  png_longjmp(png, 1);
}

// Warnings alone do not stop decoding: damaged ancillary chunks are skipped.
void OnPngReadWarning(png_structp png, png_const_charp message) {
  auto* reader = static_cast<PngReader*>(png_get_error_ptr(png));
  std::snprintf(reader->lastWarning, sizeof reader->lastWarning, "%s", message);
}

void OnPngWriteWarning(png_structp, png_const_charp) {}

// Our own reading function so that a short file is reported as such rather than as libpng's
// general "Read Error".
void ReadFromFile(png_structp png, png_bytep data, std::size_t length) {
  auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
  if (std::fread(data, 1, length, reader->file) != length) {
    png_error(png, std::ferror(reader->file) ? "the file cannot be read"
                                             : "the file ends early (truncated)");
  }
}

void WriteToMemory(png_structp png, png_bytep data, std::size_t length) {
  auto* writer = static_cast<PngWriter*>(png_get_io_ptr(png));
  bool outOfMemory = false;
  try {
    writer->out->insert(writer->out->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  }
  if (outOfMemory) png_error(png, "out of memory");  // outside the handler: it jumps
}

void FlushNothing(png_structp) {}

// Reads the header and sets the transformations that turn any PNG into 8-bit blue, green, red.
bool ReadHeader(PngReader& reader, png_uint_32& width, png_uint_32& height) {
  if (setjmp(png_jmpbuf(reader.png))) return false;
  const auto side = png_uint_32(engine::kMaxRasterSide);
  png_set_user_limits(reader.png, side, side);
  png_set_chunk_malloc_max(reader.png, kMaxChunkBytes);
  png_set_read_fn(reader.png, &reader, ReadFromFile);
  png_read_info(reader.png, reader.info);

  const int colourType = png_get_color_type(reader.png, reader.info);
  const int bitDepth = png_get_bit_depth(reader.png, reader.info);
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(reader.png);
  if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
    png_set_expand_gray_1_2_4_to_8(reader.png);
  }
  if (bitDepth == 16) png_set_strip_16(reader.png);  // keeps the high byte
  png_set_strip_alpha(reader.png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(reader.png);
  }
  png_set_bgr(reader.png);
  png_set_interlace_handling(reader.png);
  png_read_update_info(reader.png, reader.info);

  width = png_get_image_width(reader.png, reader.info);
  height = png_get_image_height(reader.png, reader.info);
  if (png_get_rowbytes(reader.png, reader.info) != std::size_t(width) * 3) {
    png_error(reader.png, "unexpected pixel layout after conversion");
  }
  return true;
}

bool ReadPixels(PngReader& reader, png_bytepp rows) {
  if (setjmp(png_jmpbuf(reader.png))) return false;
  png_read_image(reader.png, rows);
  png_read_end(reader.png, nullptr);
  return true;
}

bool WritePng(PngWriter& writer, const engine::Raster& raster, const PngEncoding& encoding) {
  if (setjmp(png_jmpbuf(writer.png))) return false;
  png_set_write_fn(writer.png, &writer, WriteToMemory, FlushNothing);
  png_set_IHDR(writer.png, writer.info, png_uint_32(raster.Width()), png_uint_32(raster.Height()),
               8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(writer.png, encoding.zlibLevel);
  png_set_compression_strategy(writer.png, encoding.strategy);
  png_set_filter(writer.png, PNG_FILTER_TYPE_BASE, encoding.filters);
  png_write_info(writer.png, writer.info);
  png_set_bgr(writer.png);  // the raster holds blue, green, red; the file red, green, blue
  for (int y = 0; y < raster.Height(); ++y) png_write_row(writer.png, raster.Row(y));
  png_write_end(writer.png, nullptr);
  return true;
}

}  // namespace

// Paeth prediction with zlib's run-length strategy. On a 12-megapixel corrected picture it
// takes about a sixth of the time of libpng's defaults (level 6, adaptive filters, Z_FILTERED)
// for a file about 12 % larger; on a noisy photograph under a third of the time for 3 % more.
// After prediction, interpolated or noisy pixels leave small residuals that rarely repeat as
// strings, so deflate's match search costs much and finds little. With Z_RLE the level only has
// to be non-zero. The figures are in docs/performance.md.
PngEncoding CorrectedPngEncoding() {
  return {1, PNG_FILTER_PAETH, Z_RLE};
}

engine::Raster DecodePngFile(const std::string& path) {
  const UniqueFile file = OpenForReading(path);
  PngReader reader;
  reader.file = file.get();
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, OnPngError<PngReader>,
                                      OnPngReadWarning);
  if (reader.png != nullptr) reader.info = png_create_info_struct(reader.png);
  if (reader.info == nullptr) throw CodecError(path + ": out of memory for the PNG decoder");

  png_uint_32 width = 0;
  png_uint_32 height = 0;
  if (!ReadHeader(reader, width, height)) {
    throw CodecError(path + ": not a readable PNG file: " + reader.message);
  }
  try {
    engine::CheckRasterSize(width, height);
  } catch (const engine::SizeError& e) {
    throw CodecError(path + ": PNG header asks for too large a picture: " + e.what());
  }

  engine::Raster raster{int(width), int(height)};
  std::vector<png_bytep> rows(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = raster.Row(int(y));
  if (!ReadPixels(reader, rows.data())) {
    throw CodecError(path + ": not a readable PNG file: " + reader.message);
  }
  return raster;
}

std::vector<std::uint8_t> EncodePng(const engine::Raster& raster, const PngEncoding& encoding) {
  if (raster.Empty()) throw CodecError("cannot encode an empty picture as PNG");
  std::vector<std::uint8_t> out;
  out.reserve(raster.Bytes().size() / 2);
  PngWriter writer;
  writer.out = &out;
  writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer, OnPngError<PngWriter>,
                                       OnPngWriteWarning);
  if (writer.png != nullptr) writer.info = png_create_info_struct(writer.png);
  if (writer.info == nullptr) throw CodecError("out of memory for the PNG encoder");
  if (!WritePng(writer, raster, encoding)) {
    throw CodecError(std::string("cannot encode PNG: ") + writer.message);
  }
  return out;
}

void SaveCorrectedPng(const engine::Raster& raster, const std::string& path) {
  const std::vector<std::uint8_t> png = EncodePng(raster, CorrectedPngEncoding());
  WriteFileAtomically(path, png);
}

}  // namespace rectiq::platform
