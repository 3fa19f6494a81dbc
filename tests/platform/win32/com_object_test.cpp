// The IUnknown that our COM objects share: QueryInterface through the list of interfaces, one
// identity for all of them, and the last reference freeing the object.

#include "platform/win32/com_object.h"

#include <objbase.h>
#include <objidl.h>

#include <gtest/gtest.h>

#include "platform/win32/com_ptr.h"
#include "tests/support/reference_count.h"

namespace rectiq::platform::win32 {
namespace {

using testing::ReferencesTo;

class TwoInterfaces final : public ComObject<IPersist, IMessageFilter> {
 public:
  explicit TwoInterfaces(bool& destroyed) : destroyed_(destroyed) {}
  ~TwoInterfaces() override { destroyed_ = true; }

  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override {
    *id = CLSID_NULL;
    return S_OK;
  }
  DWORD STDMETHODCALLTYPE HandleInComingCall(DWORD, HTASK, DWORD, LPINTERFACEINFO) override {
    return 0;
  }
  DWORD STDMETHODCALLTYPE RetryRejectedCall(HTASK, DWORD, DWORD) override { return 0; }
  DWORD STDMETHODCALLTYPE MessagePending(HTASK, DWORD, DWORD) override { return 77; }

 private:
  bool& destroyed_;
};

TEST(ComObject, AnswersEveryListedInterfaceAsOneObject) {
  bool destroyed = false;
  ComPtr<IPersist> persist(new TwoInterfaces(destroyed));
  EXPECT_EQ(ReferencesTo(persist.get()), 1u);

  ComPtr<IMessageFilter> filter = persist.Query<IMessageFilter>();
  ASSERT_TRUE(filter);
  EXPECT_EQ(filter->MessagePending(nullptr, 0, 0), 77u);
  EXPECT_EQ(filter.Query<IPersist>().get(), persist.get());
  // COM tells objects apart by their IUnknown: the same one whichever interface is asked.
  ComPtr<IUnknown> fromPersist = persist.Query<IUnknown>();
  ComPtr<IUnknown> fromFilter = filter.Query<IUnknown>();
  EXPECT_TRUE(fromPersist);
  EXPECT_EQ(fromPersist.get(), fromFilter.get());
  EXPECT_EQ(ReferencesTo(persist.get()), 4u);

  void* other = &destroyed;
  EXPECT_EQ(persist->QueryInterface(IID_IDispatch, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(persist->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  EXPECT_EQ(ReferencesTo(persist.get()), 4u);

  fromPersist.reset();
  fromFilter.reset();
  filter.reset();
  EXPECT_FALSE(destroyed);
  persist.reset();
  EXPECT_TRUE(destroyed);
}

}  // namespace
}  // namespace rectiq::platform::win32
