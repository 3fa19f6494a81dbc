#include "cad/message_filter.h"

namespace rectiq::cad {

namespace {

// IMessageFilter answers.
constexpr std::int32_t kServerCallIsHandled = 0;    // SERVERCALL_ISHANDLED
constexpr std::uint32_t kServerCallRetryLater = 2;  // SERVERCALL_RETRYLATER
constexpr std::int32_t kRetryAfterMs = 1000;
constexpr std::int32_t kCancelCall = -1;
constexpr std::int32_t kPendingMsgWaitNoProcess = 1;  // PENDINGMSG_WAITNOPROCESS

}  // namespace

RefPtr<TMessageFilter> TMessageFilter::Create() {
  return RefPtr<TMessageFilter>::Adopt(new TMessageFilter());
}

void TMessageFilter::RegisterFilter() {
  FoldFilter = CurrentMessageFilterRegistry().Register(this);
}

void TMessageFilter::RevokeFilter() {
  // The registry hands this object back with the reference it held; dropping that reference
  // frees the object when nobody else holds one.
  CurrentMessageFilterRegistry().Register(FoldFilter.get());
}

std::int32_t TMessageFilter::HandleInComingCall(std::uint32_t, std::intptr_t, std::uint32_t,
                                                void*) {
  return kServerCallIsHandled;
}

// A CAD application busy with a command rejects calls with "retry later"; waiting a second and
// trying again, without limit, is what lets a long command finish. Any other rejection fails the
// call in the caller.
std::int32_t TMessageFilter::RetryRejectedCall(std::intptr_t, std::uint32_t,
                                               std::uint32_t dwRejectType) {
  return dwRejectType == kServerCallRetryLater ? kRetryAfterMs : kCancelCall;
}

// Dispatching window messages in the middle of a call could start another command of the tool
// inside this one; they wait until the call returns.
std::int32_t TMessageFilter::MessagePending(std::intptr_t, std::uint32_t, std::uint32_t) {
  return kPendingMsgWaitNoProcess;
}

}  // namespace rectiq::cad
