/*
 * Supplies local time, a millisecond tick and sleeping from the system, and a simulated clock that
 * moves without waiting. The system clock is the default behind the Clock seam; the simulated one
 * computes Now from its start plus the ticks that Sleep and Advance add.
 */
#include "platform/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace rectiq::platform {

namespace {

class SystemClock : public Clock {
 public:
  LocalTime Now() override {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    // Uses the same reading as the seconds above, so the two cannot straddle a second boundary.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
            tm.tm_min,         tm.tm_sec,     int(ms)};
  }
  std::int64_t TickMs() override {
    // Steady time does not jump when the system's clock is set; only differences between ticks
    // mean anything.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void Sleep(std::int64_t ms) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
};

}  // namespace

template <>
Clock& Seam<Clock>::Default() {
  static SystemClock clock;
  return clock;
}

VirtualClock::VirtualClock(LocalTime start) : start_(start) {}

LocalTime VirtualClock::Now() {
  // Civil time from the start plus the ticks, through the C library in UTC so that the local
  // time zone of the machine running the tests plays no part.
  std::tm tm{};
  tm.tm_year = start_.year - 1900;
  tm.tm_mon = start_.month - 1;
  tm.tm_mday = start_.day;
  tm.tm_hour = start_.hour;
  tm.tm_min = start_.minute;
  tm.tm_sec = start_.second;
  const std::int64_t totalMs = start_.millisecond + tick_;
  // May push tm_sec past 59; the conversion below carries it: 23:59:59.900 plus 250 ms gives
  // second 60 and 150 ms, so 00:00:00.150 the next day.
  tm.tm_sec += int(totalMs / 1000);
#ifdef _WIN32
  const std::time_t t = _mkgmtime(&tm);
  std::tm out{};
  gmtime_s(&out, &t);
#else
  const std::time_t t = timegm(&tm);
  std::tm out{};
  gmtime_r(&t, &out);
#endif
  return {out.tm_year + 1900, out.tm_mon + 1, out.tm_mday,        out.tm_hour,
          out.tm_min,         out.tm_sec,     int(totalMs % 1000)};
}

// Returns at once, recording the call and its length; Advance moves time without counting as a
// sleep.
void VirtualClock::Sleep(std::int64_t ms) {
  ++sleeps_;
  slept_ += ms;
  tick_ += ms;
}

void VirtualClock::Advance(std::int64_t ms) {
  tick_ += ms;
}

}  // namespace rectiq::platform
