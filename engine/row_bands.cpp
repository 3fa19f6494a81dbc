#include "engine/row_bands.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/float_environment.h"

namespace rectiq::engine {

namespace {

constexpr int kTailBandRows = 16;

// Rows are handed out in ascending order: the rows done form a frontier that moves steadily, so
// progress is reported as evenly as with one thread.

class Bands {
 public:
  Bands(int rows, const std::function<void(int, int, int, int&)>& fillRows)
      : rows_(rows), fillRows_(fillRows), done_(std::size_t(rows), 0) {}

  ~Bands() {
    stop_ = true;
    for (std::thread& t : workers_) t.join();
  }

  void Start(int threads) {
    workerCount_ = std::max(threads, 1);
    workers_.reserve(std::size_t(threads));
    for (int w = 0; w < threads; ++w) {
      {
        std::lock_guard lock(mutex_);
        ++running_;
      }
      try {
        workers_.emplace_back([this, w] { Work(w); });
      } catch (...) {
        std::lock_guard lock(mutex_);
        --running_;
        throw;
      }
    }
  }

  // Waits until the frontier passes `frontier` or the workers have all stopped; returns the new
  // frontier (the count of leading rows done) and whether work remains.
  int WaitForProgress(int frontier, bool& finished) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] {
      return running_ == 0 || (frontier < rows_ && done_[std::size_t(frontier)] != 0);
    });
    while (frontier < rows_ && done_[std::size_t(frontier)] != 0) ++frontier;
    finished = running_ == 0;
    return frontier;
  }

  BandFailure Failure() {
    std::lock_guard lock(mutex_);
    return failure_;
  }

 private:
  void Work(int worker) {
    try {
      UseWarpFloatSettings();
      RequireWarpFloatSettings();
      while (!stop_) {
        int end;
        const int first = TakeBand(end);
        if (first >= rows_ || first > failedRow_.load()) break;
        int row = first;  // the failing row, or end once the band is done
        try {
          fillRows_(first, end, worker, row);
          row = end;
        } catch (...) {
          Fail(row, std::current_exception());
        }
        std::lock_guard lock(mutex_);
        for (int r = first; r < row; ++r) done_[std::size_t(r)] = 1;
        changed_.notify_one();
        if (row < end) break;
      }
    } catch (...) {
      Fail(-1, std::current_exception());  // no row can be computed on this thread
    }
    std::lock_guard lock(mutex_);
    --running_;
    changed_.notify_one();
  }

  // The next band, [first, end). Bands of kBandRows, but the last rows go in shorter bands:
  // once a band's rows are all that is left for each worker, a worker that takes a whole band
  // can still be busy with it a band's time after the others have nothing left (on two workers
  // a bicubic band of 64 rows took some 7 ms of about 140). A quarter of what is left for each
  // worker, from kBandRows down to kTailBandRows, keeps that wait below a short band's time,
  // at the cost of a few more bands, each tile row of them reading its source lines anew.
  int TakeBand(int& end) {
    int first = next_.load();
    while (true) {
      if (first >= rows_) {
        end = first;
        return first;
      }
      const int share = (rows_ - first) / (4 * workerCount_);
      const int rows = std::clamp(share, kTailBandRows, kBandRows);
      end = std::min(rows_, first + rows);
      if (next_.compare_exchange_weak(first, end)) return first;
    }
  }

  void Fail(int row, std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    if (failure_.error == nullptr || row < failure_.row) failure_ = {row, error};
    failedRow_ = row < 0 ? INT_MIN : std::min(failedRow_.load(), row);
    stop_ = stop_ || row < 0;
  }

  const int rows_;
  const std::function<void(int, int, int, int&)>& fillRows_;
  std::vector<unsigned char> done_;  // guarded by mutex_
  int workerCount_ = 1;              // set before the workers start
  std::atomic<int> next_{0};
  std::atomic<int> failedRow_{INT_MAX};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  int running_ = 0;      // guarded by mutex_
  BandFailure failure_;  // guarded by mutex_
  std::vector<std::thread> workers_;
};

}  // namespace

BandFailure RunRowBands(int rows, int threads,
                        const std::function<void(int, int, int, int&)>& fillRows,
                        const std::function<void(int)>& reportRowsDone) {
  Bands bands(rows, fillRows);
  bands.Start(threads);
  int reported = 0;
  bool finished = false;
  while (!finished) {
    const int frontier = bands.WaitForProgress(reported, finished);
    while (reported < frontier) reportRowsDone(++reported);
  }
  return bands.Failure();
}

}  // namespace rectiq::engine
