#include "platform/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

#include "platform/local_calendar.h"

namespace rectiq::platform {

namespace {

class SystemClock : public Clock {
 public:
  LocalTime Now() override {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    const std::tm tm = LocalCalendar(t);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
            tm.tm_min,         tm.tm_sec,     int(ms)};
  }
  std::int64_t TickMs() override {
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
  // Civil time from the start plus the ticks, on the proleptic calendar without time zones, so
  // that the local time zone of the machine running the tests plays no part.
  using namespace std::chrono;
  const sys_days startDay =
      year_month_day{year{start_.year}, month{unsigned(start_.month)}, day{unsigned(start_.day)}};
  const sys_time<milliseconds> t = startDay + hours{start_.hour} + minutes{start_.minute} +
                                   seconds{start_.second} +
                                   milliseconds{start_.millisecond + tick_};
  const sys_days today = floor<days>(t);
  const year_month_day date{today};
  const hh_mm_ss<milliseconds> time{t - today};
  return {int(date.year()),
          int(unsigned(date.month())),
          int(unsigned(date.day())),
          int(time.hours().count()),
          int(time.minutes().count()),
          int(time.seconds().count()),
          int(time.subseconds().count())};
}

void VirtualClock::Sleep(std::int64_t ms) {
  ++sleeps_;
  slept_ += ms;
  tick_ += ms;
}

void VirtualClock::Advance(std::int64_t ms) {
  tick_ += ms;
}

}  // namespace rectiq::platform
