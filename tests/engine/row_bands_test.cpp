#include "engine/row_bands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace rectiq::engine {
namespace {

struct Bands {
  std::vector<std::pair<int, int>> taken;  // [first, end), sorted by first
  std::vector<int> reported;
};

Bands RunAndRecord(int rows, int threads) {
  Bands bands;
  std::mutex mutex;
  const BandFailure failure = RunRowBands(
      rows, threads,
      [&](int first, int end, int, int&) {
        std::lock_guard lock(mutex);
        bands.taken.emplace_back(first, end);
      },
      [&](int done) { bands.reported.push_back(done); });
  EXPECT_EQ(failure.error, nullptr);
  std::sort(bands.taken.begin(), bands.taken.end());
  return bands;
}

TEST(RowBands, EveryRowInOneBandAndReportedInOrder) {
  for (const int rows : {1, 15, 16, 17, 64, 65, 500, 2287}) {
    for (const int threads : {1, 2, 3, 7}) {
      SCOPED_TRACE(std::to_string(rows) + " rows, " + std::to_string(threads) + " thread(s)");
      const Bands bands = RunAndRecord(rows, threads);
      ASSERT_FALSE(bands.taken.empty());
      int next = 0;  // the bands, in order, must tile [0, rows) without gaps or overlaps
      for (const auto& [first, end] : bands.taken) {
        EXPECT_EQ(first, next);
        EXPECT_GT(end, first);
        EXPECT_LE(end - first, kBandRows);
        next = end;
      }
      EXPECT_EQ(next, rows);
      ASSERT_EQ(int(bands.reported.size()), rows);
      for (int r = 0; r < rows; ++r) EXPECT_EQ(bands.reported[std::size_t(r)], r + 1);
    }
  }
}

TEST(RowBands, WorkersEndOnShorterBands) {
  // A photograph's rows on two workers: whole bands first, and the last rows in shorter ones,
  // so that no worker is left with a whole band while the other has nothing.
  const Bands bands = RunAndRecord(2287, 2);
  EXPECT_EQ(bands.taken.front().second - bands.taken.front().first, kBandRows);
  EXPECT_LT(bands.taken.back().second - bands.taken.back().first, kBandRows / 2);
}

}  // namespace
}  // namespace rectiq::engine
