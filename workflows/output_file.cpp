#include "workflows/output_file.h"

#include <cstdio>

#include "platform/clock.h"
#include "platform/executable_path.h"

namespace rectiq::workflows {

std::string OutputFolder() {
  return platform::ExecutableFolder() + "IMAGE" + platform::kPathDelimiter;
}

std::string MakeOutputPath() {
  const platform::LocalTime t = platform::CurrentClock().Now();
  // Twelve digits, two per field, year within the century: files sort by the time they were
  // made, and two requests within one second share a name (the second replaces the first).
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%02d%02d%02d%02d%02d%02d", t.year % 100, t.month, t.day,
                t.hour, t.minute, t.second);
  return OutputFolder() + stamp + ".png";
}

}  // namespace rectiq::workflows
