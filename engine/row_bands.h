#pragma once
// Output rows computed in bands on worker threads while the calling thread reports progress.

#include <exception>
#include <functional>

namespace rectiq::engine {

struct BandFailure {
  int row = -1;              // the lowest row that failed; every row above it is done
  std::exception_ptr error;  // what that row threw; null when all rows are done
};

// Calls fillRow(row, worker) for every row in [0, rows) on `threads` worker threads (worker is
// the thread's index), each with the warp's floating-point settings, and
// reportRowsDone(n) on the calling thread for n = 1, 2, ... as the first n rows are finished, in
// ascending order and without gaps. A row that throws stops the rows below it; the rows above
// it are all finished, reported, and the failure is returned. An exception from reportRowsDone
// stops the workers and propagates.
BandFailure RunRowBands(int rows, int threads,
                        const std::function<void(int row, int worker)>& fillRow,
                        const std::function<void(int rowsDone)>& reportRowsDone);

}  // namespace rectiq::engine
