// The thread's OLE message filter through CoRegisterMessageFilter.
// Supports: registering our filters (wrapped as IMessageFilter for COM), putting back whatever
// COM held before, ours or another module's. Does not: register filters on other threads.

#include <objbase.h>
#include <windows.h>

#include <set>
#include <utility>

#include "cad/automation_error.h"
#include "cad/message_filter.h"
#include "platform/win32/com_object.h"
#include "platform/win32/com_ptr.h"

namespace rectiq::cad {

namespace {

// Our filter as COM sees it.
class ComFilter final : public platform::win32::ComObject<IMessageFilter> {
 public:
  explicit ComFilter(MessageFilterInterface* inner)
      : inner_(RefPtr<MessageFilterInterface>::Share(inner)) {
    Ours().insert(this);
  }

  // Filters of ours handed back by COM are recognised by address: a foreign COM object cannot
  // be asked for its C++ type.
  static std::set<IMessageFilter*>& Ours() {
    static std::set<IMessageFilter*> ours;
    return ours;
  }
  MessageFilterInterface* Inner() const { return inner_.get(); }

  DWORD STDMETHODCALLTYPE HandleInComingCall(DWORD callType, HTASK caller, DWORD tickCount,
                                             LPINTERFACEINFO info) override {
    return DWORD(inner_->HandleInComingCall(callType, reinterpret_cast<std::intptr_t>(caller),
                                            tickCount, info));
  }
  DWORD STDMETHODCALLTYPE RetryRejectedCall(HTASK callee, DWORD tickCount,
                                            DWORD rejectType) override {
    return DWORD(
        inner_->RetryRejectedCall(reinterpret_cast<std::intptr_t>(callee), tickCount, rejectType));
  }
  DWORD STDMETHODCALLTYPE MessagePending(HTASK callee, DWORD tickCount,
                                         DWORD pendingType) override {
    return DWORD(
        inner_->MessagePending(reinterpret_cast<std::intptr_t>(callee), tickCount, pendingType));
  }

 private:
  ~ComFilter() override { Ours().erase(this); }

  RefPtr<MessageFilterInterface> inner_;
};

// Another module's filter, held so that it can be put back.
class ForeignFilter final : public RefCounted<MessageFilterInterface> {
 public:
  explicit ForeignFilter(platform::win32::ComPtr<IMessageFilter> com) : com_(std::move(com)) {
    All().insert(this);
  }
  IMessageFilter* Com() const { return com_.get(); }

  std::int32_t HandleInComingCall(std::uint32_t callType, std::intptr_t caller,
                                  std::uint32_t tickCount, void* info) override {
    return std::int32_t(com_->HandleInComingCall(callType, reinterpret_cast<HTASK>(caller),
                                                 tickCount, static_cast<LPINTERFACEINFO>(info)));
  }
  std::int32_t RetryRejectedCall(std::intptr_t callee, std::uint32_t tickCount,
                                 std::uint32_t rejectType) override {
    return std::int32_t(
        com_->RetryRejectedCall(reinterpret_cast<HTASK>(callee), tickCount, rejectType));
  }
  std::int32_t MessagePending(std::intptr_t callee, std::uint32_t tickCount,
                              std::uint32_t pendingType) override {
    return std::int32_t(
        com_->MessagePending(reinterpret_cast<HTASK>(callee), tickCount, pendingType));
  }

  // Recognised by address, like ours on the COM side.
  static std::set<MessageFilterInterface*>& All() {
    static std::set<MessageFilterInterface*> all;
    return all;
  }

 private:
  ~ForeignFilter() override { All().erase(this); }

  platform::win32::ComPtr<IMessageFilter> com_;
};

class ComMessageFilterRegistry final : public MessageFilterRegistry {
 public:
  RefPtr<MessageFilterInterface> Register(MessageFilterInterface* filter) override {
    // What COM gets: a foreign filter as it was, ours wrapped (COM keeps its own reference to
    // the wrapper; ours goes when this scope ends).
    IMessageFilter* comFilter = nullptr;
    platform::win32::ComPtr<IMessageFilter> created;
    if (filter && ForeignFilter::All().count(filter)) {
      comFilter = static_cast<ForeignFilter*>(filter)->Com();
    } else if (filter) {
      created.reset(new ComFilter(filter));
      comFilter = created.get();
    }
    platform::win32::ComPtr<IMessageFilter> old;
    const HRESULT result = CoRegisterMessageFilter(comFilter, old.put());
    if (FAILED(result)) {
      throw AutomationError("CoRegisterMessageFilter", std::int32_t(result),
                            "The message filter could not be registered");
    }

    if (old && ComFilter::Ours().count(old.get())) {
      return RefPtr<MessageFilterInterface>::Share(static_cast<ComFilter*>(old.get())->Inner());
    }
    if (old) return RefPtr<MessageFilterInterface>::Adopt(new ForeignFilter(std::move(old)));
    return nullptr;
  }
};

}  // namespace

}  // namespace rectiq::cad

namespace rectiq::platform {

template <>
cad::MessageFilterRegistry& Seam<cad::MessageFilterRegistry>::Default() {
  static cad::ComMessageFilterRegistry registry;
  return registry;
}

}  // namespace rectiq::platform
