// Source pictures on their way in: JPEG files decode on a thread of their own, through
// libjpeg-turbo on every system, while the warp begins on their upper rows.

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/image_codec.h"
#include "platform/jpeg_decoder.h"

namespace rectiq::platform {

namespace {

class Loaded final : public SourceLoading {
 public:
  explicit Loaded(engine::Raster picture) : picture_(std::move(picture)) {}
  engine::Raster& Picture() override { return picture_; }
  void AwaitRows(int) override {}
  void Finish() override {}

 private:
  engine::Raster picture_;
};

// A JPEG file decoded on a thread of its own, its rows announced as libjpeg hands them out.
class JpegOnThread final : public SourceLoading {
 public:
  explicit JpegOnThread(const std::string& path) : decoding_(path) {
    thread_ = std::thread([this] { Run(); });
  }

  ~JpegOnThread() override {
    cancelled_ = true;
    thread_.join();
  }

  engine::Raster& Picture() override { return decoding_.Raster(); }

  void AwaitRows(int rows) override {
    std::unique_lock lock(mutex_);
    while (rowsDone_ < rows && !finished_) {
      wanted_ = std::min(wanted_, rows);
      changed_.wait(lock);
    }
    if (rowsDone_ < rows && error_ != nullptr) std::rethrow_exception(error_);
  }

  void Finish() override {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return finished_; });
    if (error_ != nullptr) std::rethrow_exception(error_);
  }

 private:
  struct Cancelled {};

  void Run() {
    std::exception_ptr error;
    try {
      decoding_.ReadRows([this](int rows) {
        // Thrown between two batches of rows, never through libjpeg's own frames.
        if (cancelled_) throw Cancelled{};
        std::lock_guard lock(mutex_);
        rowsDone_ = rows;
        // libjpeg hands out a row or two at a time: waking the waiters for each, only to have
        // them wait again, cost thousands of context switches a picture. They are woken once
        // the rows the most modest of them waits for are there; each then states its need anew.
        if (rowsDone_ >= wanted_) {
          wanted_ = INT_MAX;
          changed_.notify_all();
        }
      });
    } catch (const Cancelled&) {
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard lock(mutex_);
    finished_ = true;
    error_ = error;
    changed_.notify_all();
  }

  JpegDecoding decoding_;
  std::atomic<bool> cancelled_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  int rowsDone_ = 0;          // guarded by mutex_
  int wanted_ = INT_MAX;      // the fewest rows a waiter waits for; guarded by mutex_
  bool finished_ = false;     // guarded by mutex_
  std::exception_ptr error_;  // guarded by mutex_
  std::thread thread_;        // last: started once everything it uses exists
};

}  // namespace

std::unique_ptr<SourceLoading> LoadedSource(engine::Raster picture) {
  return std::make_unique<Loaded>(std::move(picture));
}

std::unique_ptr<SourceLoading> StartLoadingSourceRaster(const std::string& path) {
  if (SourceFormatOf(path) == SourceFormat::kJpeg) return std::make_unique<JpegOnThread>(path);
  return LoadedSource(LoadSourceRaster(path));
}

}  // namespace rectiq::platform
