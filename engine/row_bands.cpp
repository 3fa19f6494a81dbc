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
        const int first = next_.fetch_add(kBandRows);
        if (first >= rows_ || first > failedRow_.load()) break;
        const int end = std::min(rows_, first + kBandRows);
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

  void Fail(int row, std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    if (failure_.error == nullptr || row < failure_.row) failure_ = {row, error};
    failedRow_ = row < 0 ? INT_MIN : std::min(failedRow_.load(), row);
    stop_ = stop_ || row < 0;
  }

  const int rows_;
  const std::function<void(int, int, int, int&)>& fillRows_;
  std::vector<unsigned char> done_;  // guarded by mutex_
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
