#include "platform/local_calendar.h"

namespace rectiq::platform {

std::tm LocalCalendar(std::time_t t) {
  std::tm tm{};
  localtime_s(&tm, &t);
  return tm;
}

}  // namespace rectiq::platform
