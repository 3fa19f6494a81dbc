// The thread's message filter through COM's own CoRegisterMessageFilter. Wine does not run COM's
// retry loop (RetryRejectedCall is never called there), so these tests cover the registration and
// the references only.

#include <objbase.h>
#include <windows.h>

#include <gtest/gtest.h>

#include "cad/message_filter.h"
#include "tests/support/win32/com_apartment_test.h"

namespace rectiq::cad {
namespace {

// Another module's filter, registered before ours; counts its references.
class ForeignComFilter final : public IMessageFilter {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IMessageFilter)) {
      *object = static_cast<IMessageFilter*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  DWORD STDMETHODCALLTYPE HandleInComingCall(DWORD, HTASK, DWORD, LPINTERFACEINFO) override {
    return 0;
  }
  DWORD STDMETHODCALLTYPE RetryRejectedCall(HTASK, DWORD, DWORD) override { return 77; }
  DWORD STDMETHODCALLTYPE MessagePending(HTASK, DWORD, DWORD) override { return 2; }

  ULONG refs = 1;  // the test's own
};

std::uint32_t RefCount(MessageFilterInterface* filter) {
  const std::uint32_t count = filter->AddRef() - 1;
  filter->Release();
  return count;
}

using ComMessageFilterTest = testing::ComApartmentTest;

TEST_F(ComMessageFilterTest, RegisterAndRevokeWithoutPreviousFilter) {
  RefPtr<TMessageFilter> filter = TMessageFilter::Create();
  filter->RegisterFilter();
  EXPECT_FALSE(filter->FoldFilter);
  EXPECT_EQ(RefCount(filter.get()), 2u);  // COM holds it through its wrapper

  filter->RevokeFilter();
  EXPECT_EQ(RefCount(filter.get()), 1u);
  IMessageFilter* current = nullptr;
  ASSERT_EQ(CoRegisterMessageFilter(nullptr, &current), S_OK);
  EXPECT_EQ(current, nullptr);
  EXPECT_EQ(filter.detach()->Release(), 0u);
}

TEST_F(ComMessageFilterTest, RevokePutsAnotherModulesFilterBack) {
  ForeignComFilter foreign;
  ASSERT_EQ(CoRegisterMessageFilter(&foreign, nullptr), S_OK);
  ASSERT_EQ(foreign.refs, 2u);

  RefPtr<TMessageFilter> filter = TMessageFilter::Create();
  filter->RegisterFilter();
  ASSERT_TRUE(filter->FoldFilter);
  // The previous filter is reachable through FoldFilter and answers as itself.
  EXPECT_EQ(filter->FoldFilter->RetryRejectedCall(0, 0, 2), 77);
  EXPECT_EQ(foreign.refs, 2u);  // COM's reference went to FoldFilter

  filter->RevokeFilter();
  EXPECT_EQ(RefCount(filter.get()), 1u);
  EXPECT_EQ(filter.detach()->Release(), 0u);
  EXPECT_EQ(foreign.refs, 2u);  // the test's and COM's again

  IMessageFilter* current = nullptr;
  ASSERT_EQ(CoRegisterMessageFilter(nullptr, &current), S_OK);
  EXPECT_EQ(current, &foreign);
  current->Release();
  EXPECT_EQ(foreign.refs, 1u);
}

}  // namespace
}  // namespace rectiq::cad
