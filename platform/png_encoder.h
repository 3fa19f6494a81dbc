#pragma once
// The corrected picture as an 8-bit RGB PNG, written fast: every row Paeth-filtered by us, the
// rows deflated in bands on worker threads by ISA-L's igzip, the bands joined into the one zlib
// stream the format asks for.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "engine/raster.h"

namespace rectiq::platform {

struct PngBandOptions {
  int threads = 0;                      // worker threads; 0: one per hardware thread
  std::size_t bandBytes = 1024 * 1024;  // filtered bytes a band holds at least (whole rows)
};

// Receives the file's bytes in order, on the calling thread.
using PngSink = std::function<void(std::span<const std::uint8_t>)>;

// Writes `raster` as an 8-bit RGB PNG, not interlaced, to `sink`, one IDAT chunk a band, each
// handed over as soon as it and every band before it are compressed. The decoded pixels are
// always the raster's; the deflated bytes may differ from run to run, as igzip's choice between
// equally valid codings of a few bytes varies with where the process's memory lies. Throws
// CodecError for an empty raster or a failing compressor; an exception from `sink` stops the
// workers and propagates.
void EncodeRgbPng(const engine::Raster& raster, const PngBandOptions& options, const PngSink& sink);
std::vector<std::uint8_t> EncodeRgbPng(const engine::Raster& raster,
                                       const PngBandOptions& options = {});

}  // namespace rectiq::platform
