// JPEG files through libjpeg-turbo.
//
// Supported: baseline, extended and progressive JPEG; YCbCr and RGB colour, greyscale, and CMYK
// or YCCK (converted to RGB as described at CmykToBgr). Pixels as stored: EXIF orientation is
// not applied, because the CAD application reports and places the stored pixel size; no ICC
// profile is applied. Not supported: 12-bit and lossless JPEG.
// Corrupt data is refused: a file that ends early, a marker in the middle of a scan, a code that
// no table holds (libjpeg would fill in grey or garbage and only warn). Oddities that real
// cameras and encoders write and that lose nothing still decode (see HarmlessWarning). Refused
// too: files asking for more memory or scans than any photograph needs, and headers declaring
// more blocks than the file's bytes can code (checked before the raster is allocated).
//
// libjpeg reports errors through error_exit, which here longjmps back into the function that
// started the step. Those functions hold no object with a destructor; the raster and the
// buffers live in the caller, outside the jump.

#include "platform/jpeg_decoder.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/errors.h"
#include "platform/image_codec.h"
#include "platform/picture_budget.h"
#include "platform/read_file.h"

namespace rectiq::platform {

namespace {

// Progressive files keep all coefficients in memory while decoding: about 1.5 bytes per pixel
// and component for 4:2:0 colour, so 1 GiB covers every picture within engine::kMaxRasterPixels
// in the usual samplings while refusing headers that would need much more.
constexpr long kMaxDecoderMemory = 1L << 30;
// Real progressive files have about ten scans; a file with thousands only burns time.
constexpr int kMaxScans = 1000;

struct JpegReader {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errorManager{};
  jpeg_progress_mgr progress{};
  std::jmp_buf jump{};
  char message[JMSG_LENGTH_MAX] = "";

  JpegReader() = default;
  JpegReader(const JpegReader&) = delete;
  JpegReader& operator=(const JpegReader&) = delete;
  // Safe also when creation failed: the library leaves `mem` null then and destroys nothing.
  ~JpegReader() { jpeg_destroy_decompress(&info); }
};

JpegReader& ReaderOf(j_common_ptr info) {
  return *static_cast<JpegReader*>(info->client_data);
}

void OnJpegError(j_common_ptr info) {
  JpegReader& reader = ReaderOf(info);
  (*info->err->format_message)(info, reader.message);
  std::longjmp(reader.jump, 1);
}

// Warnings that say nothing about the pixels: stray bytes between segments (some cameras pad
// their markers), a JFIF or Adobe version this library does not know, a damaged colour profile
// (profiles are not applied), and scan parameters some baseline encoders fill in wrongly, which
// libjpeg ignores.
bool HarmlessWarning(int code) {
  return code == JWRN_EXTRANEOUS_DATA || code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM ||
         code == JWRN_BOGUS_ICC || code == JWRN_NOT_SEQUENTIAL;
}

// Every other warning (level -1) means the decoded pixels are not the file's: grey where data
// is missing, garbage after a bad code. The picture would look decoded and be wrong.
void OnJpegMessage(j_common_ptr info, int level) {
  if (level < 0 && !HarmlessWarning(info->err->msg_code)) OnJpegError(info);
}

void OnJpegProgress(j_common_ptr info) {
  const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (decompress->input_scan_number > kMaxScans) {
    JpegReader& reader = ReaderOf(info);
    std::snprintf(reader.message, sizeof reader.message, "more than %d scans", kMaxScans);
    std::longjmp(reader.jump, 1);
  }
}

bool IsCmyk(const jpeg_decompress_struct& info) {
  return info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
}

bool ReadHeader(JpegReader& reader, std::FILE* file) {
  if (setjmp(reader.jump)) return false;
  jpeg_create_decompress(&reader.info);  // keeps `err` and `client_data`
  reader.info.mem->max_memory_to_use = kMaxDecoderMemory;
  reader.info.progress = &reader.progress;
  jpeg_stdio_src(&reader.info, file);
  jpeg_read_header(&reader.info, TRUE);
  // CMYK and YCCK come out as CMYK and are converted here; everything else the library turns
  // into blue, green, red itself.
  reader.info.out_color_space = IsCmyk(reader.info) ? JCS_CMYK : JCS_EXT_BGR;
  return true;
}

bool StartDecompress(JpegReader& reader) {
  if (setjmp(reader.jump)) return false;
  jpeg_start_decompress(&reader.info);
  return true;
}

// Adobe applications, which write nearly all CMYK JPEG files and mark them with their APP14
// marker, store the ink amounts inverted (255 = no ink); files without that marker store them
// plainly. Without a colour profile we use the simple complement model: each of red, green and
// blue is what its complementary ink and the black ink leave of full light,
// R = (255 - C) * (255 - K) / 255, rounded.
void CmykToBgr(const JSAMPLE* cmyk, std::uint8_t* bgr, JDIMENSION width, bool inverted) {
  for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    const unsigned c = inverted ? cmyk[0] : 255u - cmyk[0];
    const unsigned m = inverted ? cmyk[1] : 255u - cmyk[1];
    const unsigned y = inverted ? cmyk[2] : 255u - cmyk[2];
    const unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
    // c, m, y, k now hold what is left of the light: 255 - ink.
    bgr[0] = std::uint8_t((y * k + 127) / 255);
    bgr[1] = std::uint8_t((m * k + 127) / 255);
    bgr[2] = std::uint8_t((c * k + 127) / 255);
  }
}

// `rowsDone(n)` after every batch of rows: the first n rows are final.
bool ReadPixels(JpegReader& reader, engine::Raster& raster, JSAMPLE* cmykRow,
                const std::function<void(int)>& rowsDone) {
  if (setjmp(reader.jump)) return false;
  jpeg_decompress_struct& info = reader.info;
  const bool inverted = info.saw_Adobe_marker;
  while (info.output_scanline < info.output_height) {
    const int y = int(info.output_scanline);
    if (cmykRow != nullptr) {
      JSAMPROW row = cmykRow;
      if (jpeg_read_scanlines(&info, &row, 1) == 1) {
        CmykToBgr(cmykRow, raster.Row(y), info.output_width, inverted);
      }
    } else {
      JSAMPROW rows[16];
      const int count = std::min(16, raster.Height() - y);
      for (int i = 0; i < count; ++i) rows[i] = raster.Row(y + i);
      jpeg_read_scanlines(&info, rows, JDIMENSION(count));
    }
    if (rowsDone) rowsDone(int(info.output_scanline));
  }
  jpeg_finish_decompress(&info);
  return true;
}

}  // namespace

struct JpegDecoding::State {
  explicit State(const std::string& path) : file(OpenForReading(path)), path(path) {}
  UniqueFile file;
  std::string path;
  JpegReader reader;
  engine::Raster raster;
  std::vector<JSAMPLE> cmykRow;

  CodecError Failure() const {
    return CodecError(path + ": not a readable JPEG file: " + reader.message);
  }
};

JpegDecoding::JpegDecoding(const std::string& path) : state_(std::make_unique<State>(path)) {
  JpegReader& reader = state_->reader;
  reader.info.err = jpeg_std_error(&reader.errorManager);
  reader.errorManager.error_exit = OnJpegError;
  reader.errorManager.emit_message = OnJpegMessage;
  reader.info.client_data = &reader;
  reader.progress.progress_monitor = OnJpegProgress;

  if (!ReadHeader(reader, state_->file.get())) throw state_->Failure();
  try {
    engine::CheckRasterSize(reader.info.image_width, reader.info.image_height);
  } catch (const engine::SizeError& e) {
    throw CodecError(path + ": JPEG header asks for too large a picture: " + e.what());
  }
  JpegFrame frame{reader.info.image_width, reader.info.image_height, 0,
                  bool(reader.info.arith_code)};
  for (int c = 0; c < reader.info.num_components; ++c) {
    const jpeg_component_info& component = reader.info.comp_info[c];
    frame.blocks += std::uint64_t(component.width_in_blocks) * component.height_in_blocks;
  }
  try {
    CheckJpegDataSize(frame, SizeOfOpenFile(state_->file.get(), path));
  } catch (const CodecError& e) {
    throw CodecError(path + ": " + e.what());
  }
  if (!StartDecompress(reader)) throw state_->Failure();

  state_->raster = engine::Raster(int(reader.info.output_width), int(reader.info.output_height));
  if (reader.info.out_color_space == JCS_CMYK) {
    state_->cmykRow.resize(std::size_t(state_->raster.Width()) * 4);
  }
}

JpegDecoding::~JpegDecoding() = default;

engine::Raster& JpegDecoding::Raster() {
  return state_->raster;
}

void JpegDecoding::ReadRows(const std::function<void(int)>& rowsDone) {
  if (!ReadPixels(state_->reader, state_->raster,
                  state_->cmykRow.empty() ? nullptr : state_->cmykRow.data(), rowsDone)) {
    throw state_->Failure();
  }
}

engine::Raster DecodeJpegFile(const std::string& path) {
  JpegDecoding decoding(path);
  decoding.ReadRows(nullptr);
  return std::move(decoding.Raster());
}

}  // namespace rectiq::platform
