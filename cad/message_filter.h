#pragma once
// The OLE message filter of the user-interface thread: outgoing calls to a busy CAD application
// wait and retry instead of failing at once, and window messages are held back meanwhile.

#include <cstdint>
#include <vector>

#include "cad/ref_counted.h"
#include "cad/ref_ptr.h"
#include "platform/seam.h"

namespace rectiq::cad {

// The IMessageFilter shape: what COM asks of the thread's filter. Reference-counted.
class MessageFilterInterface {
 public:
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;
  virtual std::int32_t HandleInComingCall(std::uint32_t dwCallType, std::intptr_t htaskCaller,
                                          std::uint32_t dwTickCount, void* lpInterfaceInfo) = 0;
  virtual std::int32_t RetryRejectedCall(std::intptr_t htaskCallee, std::uint32_t dwTickCount,
                                         std::uint32_t dwRejectType) = 0;
  virtual std::int32_t MessagePending(std::intptr_t htaskCallee, std::uint32_t dwTickCount,
                                      std::uint32_t dwPendingType) = 0;

 protected:
  ~MessageFilterInterface() = default;  // objects go away through Release only
};

// Where the thread's filter is kept (CoRegisterMessageFilter on Windows).
class MessageFilterRegistry {
 public:
  virtual ~MessageFilterRegistry() = default;
  // Makes `filter` (nullptr: none) the thread's filter and keeps a reference to it. Answers the
  // filter registered before, with the reference that was kept to it (empty when there was none).
  virtual RefPtr<MessageFilterInterface> Register(MessageFilterInterface* filter) = 0;
};

using MessageFilterRegistrySeam = platform::Seam<MessageFilterRegistry>;
inline MessageFilterRegistry& CurrentMessageFilterRegistry() {
  return MessageFilterRegistrySeam::Current();
}

// Keeps the filter in memory as COM would; the registry of tests, the demo and Linux.
class RecordingMessageFilterRegistry : public MessageFilterRegistry {
 public:
  RecordingMessageFilterRegistry() = default;
  RecordingMessageFilterRegistry(const RecordingMessageFilterRegistry&) = delete;
  RecordingMessageFilterRegistry& operator=(const RecordingMessageFilterRegistry&) = delete;

  RefPtr<MessageFilterInterface> Register(MessageFilterInterface* filter) override;

  MessageFilterInterface* Current() const { return current_.get(); }
  // Every filter registered, in order (nullptr for "none"); not owning.
  const std::vector<MessageFilterInterface*>& History() const { return history_; }

 private:
  RefPtr<MessageFilterInterface> current_;
  std::vector<MessageFilterInterface*> history_;
};

class TMessageFilter final : public RefCounted<MessageFilterInterface> {
 public:
  // A new filter with no previous filter; the result holds the only reference.
  static RefPtr<TMessageFilter> Create();

  // Registers this object as the thread's filter; the one registered before goes to FoldFilter.
  void RegisterFilter();
  // Puts FoldFilter back and releases the reference to this object that the registry held.
  void RevokeFilter();

  // Every incoming call is accepted (SERVERCALL_ISHANDLED).
  std::int32_t HandleInComingCall(std::uint32_t dwCallType, std::intptr_t htaskCaller,
                                  std::uint32_t dwTickCount, void* lpInterfaceInfo) override;
  // 1000 (retry after one second) for SERVERCALL_RETRYLATER, else -1 (cancel).
  std::int32_t RetryRejectedCall(std::intptr_t htaskCallee, std::uint32_t dwTickCount,
                                 std::uint32_t dwRejectType) override;
  // PENDINGMSG_WAITNOPROCESS: messages are not dispatched while a call waits.
  std::int32_t MessagePending(std::intptr_t htaskCallee, std::uint32_t dwTickCount,
                              std::uint32_t dwPendingType) override;

  RefPtr<MessageFilterInterface> FoldFilter;  // the filter registered before this one

 private:
  TMessageFilter() = default;
  ~TMessageFilter() override = default;
};

}  // namespace rectiq::cad
