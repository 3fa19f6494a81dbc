#include "cad/message_filter.h"

namespace rectiq::platform {

// Without COM the filter is kept here, where nothing calls it.
template <>
cad::MessageFilterRegistry& Seam<cad::MessageFilterRegistry>::Default() {
  static cad::RecordingMessageFilterRegistry registry;
  return registry;
}

}  // namespace rectiq::platform
