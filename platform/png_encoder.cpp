// The PNG writer of corrected pictures, the same on every system: a picture corrected on Windows
// is written exactly as on Linux (WIC's encoder, which Windows used before, spent more than ten
// times as long under Wine, most of it growing its memory stream; docs/performance.md).
//
// Why not libpng: its Paeth filter runs byte by byte and it can only hand its rows to zlib, whose
// fastest setting (Z_RLE) still spent about three times as long as igzip's level 1 on corrected
// pictures for files of about the same size (docs/performance.md). Building the file ourselves
// is little: signature, IHDR, IDAT, IEND, each chunk with its CRC.
//
// Bands: the rows are cut into bands of about PngBandOptions::bandBytes filtered bytes. Each band
// is filtered and deflated on its own, the bands before the last ending in a sync flush (an
// empty stored block that leaves the stream on a byte boundary), so that the deflated bands,
// one after the other, form one deflate stream; the zlib header goes before the first and the
// Adler-32 of all filtered bytes, combined from the bands', after the last. A band starts with
// no history, which costs a few bytes at each band start and lets any thread compress it.

#include "platform/png_encoder.h"

#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/atomic_file.h"
#include "platform/image_codec.h"

namespace rectiq::platform {

namespace {

constexpr std::uint8_t kPaethFilter = 4;
constexpr int kMaxThreads = 64;

// igzip's level 1 deflated filtered corrected photographs about three times as fast as zlib's
// Z_RLE into files within 1.5 % of zlib's size (smaller on smooth pictures); its level 0 made
// them half as large again.
constexpr int kIgzipLevel = 1;

void PutBigEndian32(std::uint8_t* out, std::uint32_t value) {
  out[0] = std::uint8_t(value >> 24);
  out[1] = std::uint8_t(value >> 16);
  out[2] = std::uint8_t(value >> 8);
  out[3] = std::uint8_t(value);
}

// One chunk: length, type, data, CRC of type and data.
void WriteChunk(const PngSink& sink, const char (&type)[5], std::span<const std::uint8_t> data) {
  std::array<std::uint8_t, 8> head{};
  PutBigEndian32(head.data(), std::uint32_t(data.size()));
  std::copy(type, type + 4, head.begin() + 4);
  uLong crc = crc32(0, head.data() + 4, 4);
  if (!data.empty()) crc = crc32_z(crc, data.data(), data.size());  // null data would reset it
  std::array<std::uint8_t, 4> tail{};
  PutBigEndian32(tail.data(), std::uint32_t(crc));
  sink(head);
  if (!data.empty()) sink(data);
  sink(tail);
}

// Blue, green, red to red, green, blue, behind three zero bytes: the left neighbours of the
// first pixel.
void ToRgbRow(const std::uint8_t* bgr, int width, std::uint8_t* padded) {
  padded[0] = padded[1] = padded[2] = 0;
  std::uint8_t* rgb = padded + 3;
  for (int x = 0; x < width; ++x, bgr += 3, rgb += 3) {
    rgb[0] = bgr[2];
    rgb[1] = bgr[1];
    rgb[2] = bgr[0];
  }
}

// The Paeth filter of one row (`row` and `above` as ToRgbRow leaves them; `above` all zero for
// the first row). Written without branches on the data and in 16-bit lanes so that the compiler
// vectorises it, and built for AVX2 too: about five times as fast as the same loop in int on
// SSE2. The version is chosen once, by hand: GCC's target_clones need the loader's indirect
// functions, which Windows lacks.
[[gnu::always_inline]] inline void PaethLoop(const std::uint8_t* row, const std::uint8_t* above,
                                             std::size_t bytes, std::uint8_t* out) {
  for (std::size_t i = 3; i < bytes + 3; ++i) {
    const std::int16_t a = row[i - 3], b = above[i], c = above[i - 3];
    const auto towardsA = std::int16_t(b - c), towardsB = std::int16_t(a - c);
    const auto pa = std::int16_t(towardsA < 0 ? -towardsA : towardsA);
    const auto pb = std::int16_t(towardsB < 0 ? -towardsB : towardsB);
    const auto sum = std::int16_t(towardsA + towardsB);  // a + b - 2c
    const auto pc = std::int16_t(sum < 0 ? -sum : sum);
    const std::int16_t predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    out[i - 3] = std::uint8_t(row[i] - predicted);
  }
}

void PaethRowBaseline(const std::uint8_t* row, const std::uint8_t* above, std::size_t bytes,
                      std::uint8_t* out) {
  PaethLoop(row, above, bytes, out);
}

__attribute__((target("avx2"))) void PaethRowAvx2(const std::uint8_t* row,
                                                  const std::uint8_t* above, std::size_t bytes,
                                                  std::uint8_t* out) {
  PaethLoop(row, above, bytes, out);
}

using PaethRowFunction = void (*)(const std::uint8_t*, const std::uint8_t*, std::size_t,
                                  std::uint8_t*);

PaethRowFunction ChosenPaethRow() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? PaethRowAvx2 : PaethRowBaseline;
}

const PaethRowFunction PaethRow = ChosenPaethRow();

void GrowTo(std::vector<std::uint8_t>& buffer, std::size_t size) {
  if (buffer.size() < size) buffer.resize(size);
}

struct Band {
  int firstRow = 0;
  int endRow = 0;
  std::vector<std::uint8_t> deflated;
  std::uint32_t adler = 1;  // of the band's filtered bytes
  std::size_t filteredBytes = 0;
  bool done = false;  // guarded by the encoder's mutex
};

class BandEncoder {
 public:
  BandEncoder(const engine::Raster& raster, std::vector<Band>& bands)
      : raster_(raster), bands_(bands) {}

  ~BandEncoder() {
    stop_ = true;
    for (std::thread& t : workers_) t.join();
  }

  void Start(int threads) {
    workers_.reserve(std::size_t(threads));
    for (int w = 0; w < threads; ++w) workers_.emplace_back([this] { Work(); });
  }

  // Waits until band `index` is compressed; rethrows a worker's failure.
  Band& Wait(std::size_t index) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return bands_[index].done || error_ != nullptr; });
    if (error_ != nullptr) std::rethrow_exception(error_);
    return bands_[index];
  }

  // A thread's buffers, kept from band to band: fresh ones would be zeroed and faulted in anew.
  struct Scratch {
    std::vector<std::uint8_t> above, row, filtered, deflated, level;
  };

  static void Compress(const engine::Raster& raster, Band& band, bool last, Scratch& scratch) {
    const std::size_t stride = raster.Stride();
    const std::size_t rowBytes = stride + 1;
    band.filteredBytes = rowBytes * std::size_t(band.endRow - band.firstRow);
    GrowTo(scratch.filtered, band.filteredBytes);
    GrowTo(scratch.row, stride + 3);
    GrowTo(scratch.above, stride + 3);
    std::uint8_t* row = scratch.row.data();
    std::uint8_t* above = scratch.above.data();
    if (band.firstRow > 0) {
      ToRgbRow(raster.Row(band.firstRow - 1), raster.Width(), above);
    } else {
      std::fill_n(above, stride + 3, 0);
    }
    std::uint8_t* out = scratch.filtered.data();
    for (int y = band.firstRow; y < band.endRow; ++y, out += rowBytes) {
      ToRgbRow(raster.Row(y), raster.Width(), row);
      out[0] = kPaethFilter;
      PaethRow(row, above, stride, out + 1);
      std::swap(row, above);
    }
    band.adler = isal_adler32(1, scratch.filtered.data(), band.filteredBytes);

    GrowTo(scratch.level, ISAL_DEF_LVL1_DEFAULT);
    std::fill(scratch.level.begin(), scratch.level.end(), 0);
    isal_zstream stream{};  // zeroed: igzip leaves some fields to the caller
    isal_deflate_init(&stream);
    stream.level = kIgzipLevel;
    stream.level_buf = scratch.level.data();
    stream.level_buf_size = std::uint32_t(scratch.level.size());
    stream.gzip_flag = IGZIP_DEFLATE;
    stream.flush = last ? NO_FLUSH : SYNC_FLUSH;
    stream.end_of_stream = last ? 1 : 0;
    stream.next_in = scratch.filtered.data();
    stream.avail_in = std::uint32_t(band.filteredBytes);
    // Room for stored blocks (5 bytes in 64 KiB), the flush and the block headers; grown if
    // ever too small.
    GrowTo(scratch.deflated, band.filteredBytes + band.filteredBytes / 64 + 1024);
    std::size_t written = 0;
    for (;;) {
      stream.next_out = scratch.deflated.data() + written;
      stream.avail_out = std::uint32_t(scratch.deflated.size() - written);
      if (const int result = isal_deflate(&stream); result != COMP_OK) {
        throw CodecError("cannot encode PNG: igzip failed (" + std::to_string(result) + ")");
      }
      written = scratch.deflated.size() - stream.avail_out;
      if (stream.avail_in == 0 && stream.avail_out > 0) break;  // all input flushed
      scratch.deflated.resize(scratch.deflated.size() * 3 / 2);
    }
    band.deflated.assign(scratch.deflated.begin(),
                         scratch.deflated.begin() + std::ptrdiff_t(written));
  }

 private:
  void Work() {
    try {
      Scratch scratch;
      while (!stop_) {
        const std::size_t index = next_.fetch_add(1);
        if (index >= bands_.size()) break;
        Compress(raster_, bands_[index], index + 1 == bands_.size(), scratch);
        std::lock_guard lock(mutex_);
        bands_[index].done = true;
        changed_.notify_all();
      }
    } catch (...) {
      std::lock_guard lock(mutex_);
      if (error_ == nullptr) error_ = std::current_exception();
      stop_ = true;
      changed_.notify_all();
    }
  }

  const engine::Raster& raster_;
  std::vector<Band>& bands_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::exception_ptr error_;  // guarded by mutex_
  std::vector<std::thread> workers_;
};

std::vector<Band> CutIntoBands(const engine::Raster& raster, std::size_t bandBytes) {
  const std::size_t rowBytes = raster.Stride() + 1;
  const int rowsPerBand =
      int(std::clamp<std::size_t>(bandBytes / rowBytes, 1, std::size_t(raster.Height())));
  std::vector<Band> bands;
  for (int first = 0; first < raster.Height(); first += rowsPerBand) {
    Band& band = bands.emplace_back();
    band.firstRow = first;
    band.endRow = std::min(raster.Height(), first + rowsPerBand);
  }
  return bands;
}

}  // namespace

void EncodeRgbPng(const engine::Raster& raster, const PngBandOptions& options,
                  const PngSink& sink) {
  if (raster.Empty()) throw CodecError("cannot encode an empty picture as PNG");
  std::vector<Band> bands = CutIntoBands(raster, options.bandBytes);
  const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
  const int threads = int(std::min<std::size_t>(
      options.threads > 0 ? std::min(options.threads, kMaxThreads) : int(hardware), bands.size()));

  static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  sink(kSignature);
  std::array<std::uint8_t, 13> header{};
  PutBigEndian32(header.data(), std::uint32_t(raster.Width()));
  PutBigEndian32(header.data() + 4, std::uint32_t(raster.Height()));
  header[8] = 8;  // bits per sample
  header[9] = 2;  // colour type: RGB; compression, filter method and interlacing all 0
  WriteChunk(sink, "IHDR", header);

  // zlib header: deflate with a 32 KiB window, no dictionary, "fastest" level, check bits.
  static constexpr std::uint8_t kZlibHeader[] = {0x78, 0x01};
  std::uint32_t adler = 1;
  const auto writeBand = [&](Band& band, std::size_t index) {
    if (index == 0) band.deflated.insert(band.deflated.begin(), kZlibHeader, kZlibHeader + 2);
    adler = std::uint32_t(adler32_combine(adler, band.adler, z_off_t(band.filteredBytes)));
    if (index + 1 == bands.size()) {
      std::array<std::uint8_t, 4> trailer{};
      PutBigEndian32(trailer.data(), adler);
      band.deflated.insert(band.deflated.end(), trailer.begin(), trailer.end());
    }
    WriteChunk(sink, "IDAT", band.deflated);
    std::vector<std::uint8_t>().swap(band.deflated);  // written: its memory goes now
  };
  if (threads <= 1) {
    BandEncoder::Scratch scratch;
    for (std::size_t i = 0; i < bands.size(); ++i) {
      BandEncoder::Compress(raster, bands[i], i + 1 == bands.size(), scratch);
      writeBand(bands[i], i);
    }
  } else {
    BandEncoder encoder(raster, bands);
    encoder.Start(threads);
    for (std::size_t i = 0; i < bands.size(); ++i) writeBand(encoder.Wait(i), i);
  }
  WriteChunk(sink, "IEND", {});
}

std::vector<std::uint8_t> EncodeRgbPng(const engine::Raster& raster,
                                       const PngBandOptions& options) {
  std::vector<std::uint8_t> out;
  out.reserve(raster.Bytes().size() / 2);  // about the size of a corrected photograph's file
  EncodeRgbPng(raster, options, [&out](std::span<const std::uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
  });
  return out;
}

void SaveCorrectedPng(const engine::Raster& raster, const std::string& path) {
  if (raster.Empty()) throw CodecError("cannot encode an empty picture as PNG");
  AtomicFileWriter file(path);
  EncodeRgbPng(raster, {}, [&file](std::span<const std::uint8_t> bytes) {
    file.Write(bytes.data(), bytes.size());
  });
  file.Commit();
}

}  // namespace rectiq::platform
