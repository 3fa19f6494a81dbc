#pragma once
// Time and waiting. Every pause of the tool goes through here, so tests run a minute of CAD
// waiting in microseconds on the virtual clock.

#include <cstdint>

#include "platform/seam.h"

namespace rectiq::platform {

struct LocalTime {
  int year = 0;   // e.g. 2024
  int month = 0;  // 1..12
  int day = 0;
  int hour = 0;  // 0..23
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() = 0;              // local wall-clock time
  virtual std::int64_t TickMs() = 0;        // monotonic milliseconds
  virtual void Sleep(std::int64_t ms) = 0;  // blocks the thread
};

using ClockSeam = Seam<Clock>;
inline Clock& CurrentClock() {
  return ClockSeam::Current();
}

// Time that moves only when slept on (or when a test advances it).
class VirtualClock : public Clock {
 public:
  explicit VirtualClock(LocalTime start = {2024, 3, 15, 14, 25, 30, 0});
  LocalTime Now() override;
  std::int64_t TickMs() override { return tick_; }
  void Sleep(std::int64_t ms) override;
  void Advance(std::int64_t ms);

  std::int64_t TotalSleptMs() const { return slept_; }
  int SleepCount() const { return sleeps_; }

 private:
  LocalTime start_;
  std::int64_t tick_ = 0;
  std::int64_t slept_ = 0;
  int sleeps_ = 0;
};

}  // namespace rectiq::platform
