#pragma once
// Output rows computed in bands on worker threads while the calling thread reports progress.

#include <exception>
#include <functional>

namespace rectiq::engine {

struct BandFailure {
  int row = -1;              // the lowest row that failed; every row above it is done
  std::exception_ptr error;  // what that row threw; null when all rows are done
};

// Rows handed out at a time, in ascending order: enough for tiles that keep the source lines of
// a slanted row cached, few enough that a slow band (bicubic rows through a detailed area) does
// not hold the others up. On worker threads the last bands are shorter (row_bands.cpp).
inline constexpr int kBandRows = 64;

// Calls fillRows(first, end, worker, failedRow) for bands of rows [first, end) covering
// [0, rows) on `threads` worker threads (worker is the thread's index), each with the warp's
// floating-point settings, and reportRowsDone(n) on the calling thread for n = 1, 2, ... as the
// first n rows are finished, in ascending order and without gaps. A band that throws names its
// failing row in failedRow (rows before it in the band are finished); the rows below it stop,
// the rows above it are all finished, reported, and the failure is returned. A band that
// throws with failedRow -1 could not begin at all: every worker stops, and the failure is
// returned with row -1. An exception from
// reportRowsDone stops the workers and propagates.
BandFailure RunRowBands(
    int rows, int threads,
    const std::function<void(int first, int end, int worker, int& failedRow)>& fillRows,
    const std::function<void(int rowsDone)>& reportRowsDone);

}  // namespace rectiq::engine
