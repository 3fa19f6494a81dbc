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
