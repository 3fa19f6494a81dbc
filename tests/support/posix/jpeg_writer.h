#pragma once
// JPEG files written by libjpeg for the tests.

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>
// clang-format off
#include <jpeglib.h>
// clang-format on

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace rectiq::platform {

using Bytes = std::vector<std::uint8_t>;

struct JpegRecipe {
  int width = 0;
  int height = 0;
  J_COLOR_SPACE input = JCS_RGB;  // JCS_RGB, JCS_GRAYSCALE or JCS_CMYK
  int components = 3;
  J_COLOR_SPACE stored = JCS_UNKNOWN;  // JCS_UNKNOWN: the library's default for the input
  bool adobeMarker = true;             // only written for CMYK and YCCK
  bool progressive = false;
  bool subsampled = false;  // 4:2:0 chroma, as cameras write it; otherwise none
  int restartRows = 0;      // restart markers every so many MCU rows
  int quality = 95;
  Bytes samples{};  // rows of width * components samples
  Bytes exif{};     // APP1 payload, if any
};

// libjpeg writes the test files; a wrong recipe is a broken test, and libjpeg's default error
// handler then ends the run with its message.
inline Bytes EncodeJpeg(const JpegRecipe& recipe) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = JDIMENSION(recipe.width);
  info.image_height = JDIMENSION(recipe.height);
  info.input_components = recipe.components;
  info.in_color_space = recipe.input;
  jpeg_set_defaults(&info);
  if (recipe.stored != JCS_UNKNOWN) jpeg_set_colorspace(&info, recipe.stored);
  info.write_Adobe_marker = recipe.adobeMarker && recipe.components == 4;
  jpeg_set_quality(&info, recipe.quality, TRUE);
  for (int c = 0; c < info.num_components; ++c) {
    const bool luma = c == 0 && recipe.subsampled;
    info.comp_info[c].h_samp_factor = luma ? 2 : 1;
    info.comp_info[c].v_samp_factor = luma ? 2 : 1;
  }
  info.restart_in_rows = recipe.restartRows;
  if (recipe.progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  if (!recipe.exif.empty()) {
    jpeg_write_marker(&info, JPEG_APP0 + 1, recipe.exif.data(), unsigned(recipe.exif.size()));
  }
  const std::size_t stride = std::size_t(recipe.width) * std::size_t(recipe.components);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPLE*>(&recipe.samples[info.next_scanline * stride]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes bytes(buffer, buffer + size);
  std::free(buffer);
  return bytes;
}

// `recipe` filled with noise and encoded: its scan is long and every block codes many
// coefficients, so a cut or a flipped bit anywhere in it is seen.
inline Bytes EncodeNoisyJpeg(JpegRecipe recipe) {
  std::uint32_t state = 12345;
  for (int i = 0; i < recipe.width * recipe.height * recipe.components; ++i) {
    state = state * 1103515245u + 12345u;
    recipe.samples.push_back(std::uint8_t(state >> 24));
  }
  return EncodeJpeg(recipe);
}

// Where the entropy-coded data of the first scan begins (0: the file has no scan).
inline std::size_t FirstScanData(const Bytes& jpeg) {
  for (std::size_t i = 2; i + 4 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) return i + 2 + (jpeg[i + 2] << 8 | jpeg[i + 3]);
  }
  return 0;
}

}  // namespace rectiq::platform
