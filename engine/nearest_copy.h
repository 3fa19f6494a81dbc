#pragma once
// The copy of a group of eight nearest pixels, for the instruction-set files (warp_avx2.cpp,
// warp_avx512.cpp). Internal linkage, as warp_kernels.h asks of what those files define.

#include <cstdint>
#include <cstring>

namespace rectiq::engine {

namespace {

// Eight pixels from the byte offsets at[] of the source to out, one after the other: each
// copied as one dword load and store, every store's fourth byte overwritten by the next pixel's
// and the last pixel copied in its three bytes. Every dword must lie within the source.
inline void CopyEightPixels(const std::uint8_t* source, const std::int32_t* at, std::uint8_t* out) {
  for (int p = 0; p < 7; ++p) {
    std::uint32_t bgr;
    std::memcpy(&bgr, source + at[p], 4);
    std::memcpy(out + 3 * p, &bgr, 4);
  }
  std::memcpy(out + 21, source + at[7], 3);
}

}  // namespace

}  // namespace rectiq::engine
