#pragma once
// The warp's kernels as one table per instruction-set level: which routine each step of a row
// takes on a machine is an entry of WarpKernelsFor(level) (warp_kernels.cpp), chosen once per
// warp, rather than a test of the level where the step is taken.
//
// The vector kernels live one instruction set to a file, each compiled with its set's flags
// (engine/CMakeLists.txt). Those files export the entry points declared here and nothing else
// (scripts/check-kernel-symbols.sh checks their objects): an inline function with external
// linkage compiled there with AVX-512 instructions could otherwise be the copy the linker keeps
// for code that runs on any CPU.

#include <cstdint>

#include "engine/row_positions.h"
#include "engine/warp_simd.h"

namespace rectiq::engine {

// The source as the kernels read it: rows of 3 x width bytes, one after the other.
struct SourcePixels {
  const std::uint8_t* data;
  int width;
  int height;
};

// What the fused nearest kernels need a position's distance from the nearest integer to exceed,
// in x and in y, for every column of a span (warp_rows.cpp, NearestNeedsFor).
struct NearestNeeds {
  double x, y;
};

// (t + m) - m rounds |t| < 2^51 to an integer, as the nearest positions find the nearest one.
constexpr double kRoundingMagic = 0x1.8p52;

struct WarpKernels {
  WarpSimd simd;

  // Nearest. The states (0 black, 1 the source pixel srcX, srcY, 2 the definition decides) of
  // columns c0 .. c0 + n - 1 of a row.
  void (*nearestPositions)(const RowPositionTerms& m, int c0, int n, std::int32_t* state,
                           std::int32_t* srcX, std::int32_t* srcY);
  // The leading groups of eight of such arrays whose pixels are all inside, copied to out (the
  // first column's pixel); returns how many columns it copied. Null: none, pixel by pixel.
  int (*copyNearest)(const SourcePixels& source, const std::int32_t* state,
                     const std::int32_t* srcX, const std::int32_t* srcY, int n, std::uint8_t* out);
  // Positions and copy in one pass, for rows with both bounds above 0 ([0]) or both 0, exact
  // affine rows ([1]): from column c0 + i on, while a group of eight is all certain and inside;
  // returns where it stopped (out is the row's first pixel). Null: the arrays above.
  int (*nearestGroups[2])(const RowPositionTerms& m, int c0, int i, int n, NearestNeeds need,
                          const SourcePixels& source, std::uint8_t* out);
  // The columns of a nearest tile.
  int nearestTileCols;

  // Bicubic. The floats of columns c0 .. c0 + n - 1 and state 1 where they are certain, 2 where
  // the definition decides; returns whether any is uncertain.
  bool (*bicubicPositions)(const RowPositionTerms& m, int c0, int n, float* xs, float* ys,
                           std::int32_t* state);
  // Positions and samples in one pass: columns c0 + i, c0 + i + 1, ... of a row (out its first
  // pixel), four at a time, while each group's four positions are certain (as bicubicPositions
  // certifies them, from the same floats) and the kernel writes all four pixels. Returns the
  // column (from c0) of the first group it did not finish, or where fewer than four columns
  // remain, with *written the lanes of that group it wrote (0 where its positions were not all
  // certain). Null: positions, then sampleMany.
  int (*bicubicRowGroups)(const SourcePixels& source, const RowPositionTerms& row, int c0, int i,
                          int n, std::uint8_t* out, unsigned* written);
  // BicubicSampleManyCertified (bicubic_sampler.h). Null: every sample is a single one.
  int (*sampleMany)(const SourcePixels& source, const float* xs, const float* ys,
                    std::uint8_t* const* pixels, int n, int* left);
  // BicubicSampleCertified.
  bool (*sampleCertified)(const std::uint8_t* const* rows, int width, int height,
                          std::uint8_t* pixel, float xs, float ys);
};

// The kernels of a level (at most WidestWarpSimd(): the caller limits it).
const WarpKernels& WarpKernelsFor(WarpSimd simd);

// The entry points, by file.

// warp_positions.cpp: any CPU; also the vector position kernels' last few columns.
void NearestPositions(const RowPositionTerms& m, int c0, int n, std::int32_t* state,
                      std::int32_t* srcX, std::int32_t* srcY);
bool BicubicPositions(const RowPositionTerms& m, int c0, int n, float* xs, float* ys,
                      std::int32_t* state);

// warp_avx2.cpp: AVX2 and FMA.
void NearestPositionsAvx2(const RowPositionTerms& m, int c0, int n, std::int32_t* state,
                          std::int32_t* srcX, std::int32_t* srcY);
int CopyNearestAvx2(const SourcePixels& source, const std::int32_t* state, const std::int32_t* srcX,
                    const std::int32_t* srcY, int n, std::uint8_t* out);
int NearestGroupsAvx2(const RowPositionTerms& m, int c0, int i, int n, NearestNeeds need,
                      const SourcePixels& source, std::uint8_t* out);
int NearestExactGroupsAvx2(const RowPositionTerms& m, int c0, int i, int n, NearestNeeds need,
                           const SourcePixels& source, std::uint8_t* out);
bool BicubicPositionsAvx2(const RowPositionTerms& m, int c0, int n, float* xs, float* ys,
                          std::int32_t* state);

// warp_avx512.cpp: AVX-512 F, VL, BW and DQ.
void NearestPositionsAvx512(const RowPositionTerms& m, int c0, int n, std::int32_t* state,
                            std::int32_t* srcX, std::int32_t* srcY);
int NearestGroupsAvx512(const RowPositionTerms& m, int c0, int i, int n, NearestNeeds need,
                        const SourcePixels& source, std::uint8_t* out);
int NearestExactGroupsAvx512(const RowPositionTerms& m, int c0, int i, int n, NearestNeeds need,
                             const SourcePixels& source, std::uint8_t* out);
bool BicubicPositionsAvx512(const RowPositionTerms& m, int c0, int n, float* xs, float* ys,
                            std::int32_t* state);

namespace bicubic {

// bicubic_certified.cpp: the certified single sample on any CPU; bicubic_certified_avx2.cpp:
// the same with AVX2.
bool SampleCertifiedBaseline(const std::uint8_t* const* rows, int width, int height,
                             std::uint8_t* pixel, float xs, float ys);
bool SampleCertifiedAvx2(const std::uint8_t* const* rows, int width, int height,
                         std::uint8_t* pixel, float xs, float ys);

// bicubic_avx2.cpp: the four-lane kernel.
int SampleManyAvx2(const SourcePixels& source, const float* xs, const float* ys,
                   std::uint8_t* const* pixels, int n, int* left);
int SampleRowGroupsAvx2(const SourcePixels& source, const RowPositionTerms& row, int c0, int i,
                        int n, std::uint8_t* out, unsigned* written);

// bicubic_avx512.cpp: the eight-lane kernel, without and with VBMI.
int SampleManyAvx512(const SourcePixels& source, const float* xs, const float* ys,
                     std::uint8_t* const* pixels, int n, int* left);
int SampleManyAvx512Vbmi(const SourcePixels& source, const float* xs, const float* ys,
                         std::uint8_t* const* pixels, int n, int* left);

}  // namespace bicubic

}  // namespace rectiq::engine
