#include "cad/message_filter.h"

#include <utility>

namespace rectiq::cad {

RefPtr<MessageFilterInterface> RecordingMessageFilterRegistry::Register(
    MessageFilterInterface* filter) {
  history_.push_back(filter);
  // The registry's reference to the old filter goes to the caller as is.
  return std::exchange(current_, RefPtr<MessageFilterInterface>::Share(filter));
}

}  // namespace rectiq::cad
