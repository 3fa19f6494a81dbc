// Desktop for systems without a Windows desktop (Linux, tests): records instead of acting.
#include "platform/desktop.h"

namespace rectiq::platform {

#ifndef _WIN32
template <>
Desktop& Seam<Desktop>::Default() {
  static RecordingDesktop desktop;
  return desktop;
}
#endif

}  // namespace rectiq::platform
