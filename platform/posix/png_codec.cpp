// PNG files through libpng.
//
// Decoding supports every colour type and bit depth of the format: grey 1, 2, 4, 8 and 16 bits,
// grey with alpha, palette 1, 2, 4 and 8 bits (with or without tRNS), RGB and RGBA with 8 and 16
// bits, interlaced or not. A palette index beyond the palette is refused, as the bitmap reader
// refuses it (libpng would give black and only warn).
// Untrusted sizes: ancillary chunks beyond kMaxChunkBytes are skipped, libpng's own memory is
// capped at kMaxDecoderBytes, and a header that declares more pixels than the file's deflate
// data can expand to is refused before the raster is allocated. Colours are taken as stored: no
// gamma, sRGB or ICC processing, since the corrected picture should keep the photo's pixel values.
// Alpha (and tRNS) is dropped, not composed onto a background. 16-bit samples keep their high byte,
// the usual reduction to 8 bits (the low byte only refines the value within one 8-bit step).
// Animated PNG: the default picture only (libpng skips the animation chunks). Text, time and
// colour-profile chunks are not used.
// EncodePng writes 8-bit RGB, not interlaced, with the zlib and filter settings given; the
// corrected pictures are written by png_encoder.cpp.
//
// libpng reports errors by longjmp. The functions that call setjmp hold no object with a
// destructor and read nothing after the jump that they changed before it; every C++ object
// (the raster, the row table, the output buffer) lives in the caller, outside the jump.

#include "platform/posix/png_codec.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/errors.h"
#include "platform/image_codec.h"
#include "platform/picture_budget.h"
#include "platform/png_encoder.h"
#include "platform/read_file.h"

namespace rectiq::platform {

namespace {

// Ancillary chunks (text, profiles) beyond this are not read into memory; the pixel data is
// limited by the raster size check instead.
constexpr png_alloc_size_t kMaxChunkBytes = 8 * 1024 * 1024;
// libpng's own memory: row buffers (two rows of at most 2^20 RGBA pixels of 16 bits), the
// inflate state and one chunk. The raster is ours and not counted.
constexpr std::size_t kMaxDecoderBytes = 64 * 1024 * 1024;

// libpng's allocations for one decoder, counted against kMaxDecoderBytes. Each block carries its
// size in front, aligned for any type.
struct DecoderMemory {
  std::size_t inUse = 0;
};
constexpr std::size_t kBlockHeader = alignof(std::max_align_t);

png_voidp AllocateCounted(png_structp png, png_alloc_size_t size) {
  auto* memory = static_cast<DecoderMemory*>(png_get_mem_ptr(png));
  if (size > kMaxDecoderBytes - memory->inUse) return nullptr;  // libpng reports it
  auto* block = static_cast<unsigned char*>(std::malloc(kBlockHeader + size));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &size, sizeof size);
  memory->inUse += size;
  return block + kBlockHeader;
}

void FreeCounted(png_structp png, png_voidp pointer) {
  if (pointer == nullptr) return;
  auto* memory = static_cast<DecoderMemory*>(png_get_mem_ptr(png));
  auto* block = static_cast<unsigned char*>(pointer) - kBlockHeader;
  std::size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  memory->inUse -= size;
  std::free(block);
}

struct PngReader {
  DecoderMemory memory;  // outlives `png`, which frees into it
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
// `header` gets the stored bit depth and colour type, which fix the size of the image data.
bool ReadHeader(PngReader& reader, PngHeader& header) {
  if (setjmp(png_jmpbuf(reader.png))) return false;
  const auto side = png_uint_32(engine::kMaxRasterSide);
  png_set_user_limits(reader.png, side, side);
  png_set_chunk_malloc_max(reader.png, kMaxChunkBytes);
  png_set_read_fn(reader.png, &reader, ReadFromFile);
  png_read_info(reader.png, reader.info);

  const int colourType = png_get_color_type(reader.png, reader.info);
  const int bitDepth = png_get_bit_depth(reader.png, reader.info);
  // Palette pictures come as one index a byte and are looked up by ExpandPalette, which checks
  // every index against the palette.
  const bool palette = colourType == PNG_COLOR_TYPE_PALETTE;
  if (palette && bitDepth < 8) png_set_packing(reader.png);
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

  header = {png_get_image_width(reader.png, reader.info),
            png_get_image_height(reader.png, reader.info), bitDepth, colourType};
  if (png_get_rowbytes(reader.png, reader.info) != std::size_t(header.width) * (palette ? 1 : 3)) {
    png_error(reader.png, "unexpected pixel layout after conversion");
  }
  return true;
}

// Turns rows of one-byte palette indices, each at the start of its raster row, into blue, green,
// red in place (from the right, so no index is overwritten before it is read).
bool ExpandPalette(PngReader& reader, engine::Raster& raster) {
  png_colorp colours = nullptr;
  int count = 0;
  if (!png_get_PLTE(reader.png, reader.info, &colours, &count)) {
    std::snprintf(reader.message, sizeof reader.message, "palette picture without a palette");
    return false;
  }
  for (int y = 0; y < raster.Height(); ++y) {
    std::uint8_t* row = raster.Row(y);
    for (int x = raster.Width() - 1; x >= 0; --x) {
      const int index = row[x];
      if (index >= count) {
        std::snprintf(reader.message, sizeof reader.message,
                      "pixel uses palette index %d beyond the palette of %d colours", index, count);
        return false;
      }
      row[3 * x] = colours[index].blue;
      row[3 * x + 1] = colours[index].green;
      row[3 * x + 2] = colours[index].red;
    }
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

engine::Raster DecodePngFile(const std::string& path) {
  const UniqueFile file = OpenForReading(path);
  PngReader reader;
  reader.file = file.get();
  reader.png =
      png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &reader, OnPngError<PngReader>,
                               OnPngReadWarning, &reader.memory, AllocateCounted, FreeCounted);
  if (reader.png != nullptr) reader.info = png_create_info_struct(reader.png);
  if (reader.info == nullptr) throw CodecError(path + ": out of memory for the PNG decoder");

  PngHeader header;
  if (!ReadHeader(reader, header)) {
    throw CodecError(path + ": not a readable PNG file: " + reader.message);
  }
  try {
    engine::CheckRasterSize(header.width, header.height);
  } catch (const engine::SizeError& e) {
    throw CodecError(path + ": PNG header asks for too large a picture: " + e.what());
  }
  try {
    CheckPngDataSize(header, SizeOfOpenFile(file.get(), path));
  } catch (const CodecError& e) {
    throw CodecError(path + ": " + e.what());
  }

  engine::Raster raster{int(header.width), int(header.height)};
  std::vector<png_bytep> rows(header.height);
  for (png_uint_32 y = 0; y < header.height; ++y) rows[y] = raster.Row(int(y));
  if (!ReadPixels(reader, rows.data()) ||
      (header.colourType == PNG_COLOR_TYPE_PALETTE && !ExpandPalette(reader, raster))) {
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

}  // namespace rectiq::platform
