/*
 * Checks through a recording hook that a large raster's block is aligned, zeroed and advised once
 * with its own address and size, and that a small raster triggers no advice.
 */
#include "engine/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace rectiq::engine {
namespace {

struct AdvisedBlock {
  const void* block;
  std::size_t bytes;
};
std::vector<AdvisedBlock> advised;

void RecordAdvice(void* block, std::size_t bytes) {
  advised.push_back({block, bytes});
}

class AdviceRecorder {
 public:
  AdviceRecorder() {
    advised.clear();
    SetLargeRasterAdvice(RecordAdvice);
  }
  // Runs even when a failed ASSERT leaves the test early, so later rasters are not recorded.
  ~AdviceRecorder() { SetLargeRasterAdvice(nullptr); }
  AdviceRecorder(const AdviceRecorder&) = delete;
  AdviceRecorder& operator=(const AdviceRecorder&) = delete;
};

TEST(RasterMemory, LargeRastersAreAlignedAndAdvisedSmallOnesAreNot) {
  AdviceRecorder recorder;
  Raster small(40, 30);
  EXPECT_TRUE(advised.empty());

  Raster large(1300, 1100);  // 4.3 MB
  // An ASSERT, because advised[0] is read next and must exist.
  ASSERT_EQ(advised.size(), 1u);
  EXPECT_EQ(advised[0].block, large.Bytes().data());
  EXPECT_EQ(advised[0].bytes, large.Bytes().size());
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(large.Bytes().data()) % kLargeRasterAlignment, 0u);
  EXPECT_TRUE(std::all_of(large.Bytes().begin(), large.Bytes().end(),
                          [](std::uint8_t b) { return b == 0; }));

  // Marks the last pixel, since a zeroed block that was never copied into would otherwise still
  // compare equal.
  large.SetPixel(1299, 1099, 1, 2, 3);
  const Raster copy = large;  // a copy is a large block of its own
  ASSERT_EQ(advised.size(), 2u);
  EXPECT_EQ(advised[1].block, copy.Bytes().data());
  EXPECT_EQ(copy, large);
}

}  // namespace
}  // namespace rectiq::engine
