#include "cad/message_filter.h"

namespace rectiq::cad {

void RecordingMessageFilterRegistry::Register(MessageFilterInterface* filter,
                                              MessageFilterInterface** previous) {
  history_.push_back(filter);
  // The registry's reference to the old filter goes to the caller as is.
  MessageFilterInterface* old = current_.detach();
  current_ = RefPtr<MessageFilterInterface>::Share(filter);
  if (previous) {
    *previous = old;
  } else if (old) {
    old->Release();
  }
}

}  // namespace rectiq::cad

#ifndef _WIN32
namespace rectiq::platform {

// Without COM the filter is kept here, where nothing calls it.
template <>
cad::MessageFilterRegistry& Seam<cad::MessageFilterRegistry>::Default() {
  static cad::RecordingMessageFilterRegistry registry;
  return registry;
}

}  // namespace rectiq::platform
#endif
