#pragma once

#include <ctime>

namespace rectiq::platform {

// `t` broken down in the user's local time zone (the C library's reentrant form, which differs
// by system).
std::tm LocalCalendar(std::time_t t);

}  // namespace rectiq::platform
