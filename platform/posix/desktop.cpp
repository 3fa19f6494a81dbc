// Desktop for systems without a Windows desktop (Linux, tests): records instead of acting.
#include "platform/desktop.h"

namespace rectiq::platform {

template <>
Desktop& Seam<Desktop>::Default() {
  static RecordingDesktop desktop;
  return desktop;
}

}  // namespace rectiq::platform
