// The thread's message filter through COM's own CoRegisterMessageFilter. Wine does not run COM's
// retry loop (RetryRejectedCall is never called there), so these tests cover the registration and
// the references only.

#include <objbase.h>
#include <windows.h>

#include <gtest/gtest.h>

#include "cad/message_filter.h"
#include "platform/win32/com_object.h"
#include "platform/win32/com_ptr.h"
#include "tests/support/reference_count.h"
#include "tests/support/win32/com_apartment_test.h"

namespace rectiq::cad {
namespace {

using platform::win32::ComPtr;
using testing::ReferencesTo;

// Another module's filter, registered before ours.
class ForeignComFilter final : public platform::win32::ComObject<IMessageFilter> {
 public:
  DWORD STDMETHODCALLTYPE HandleInComingCall(DWORD, HTASK, DWORD, LPINTERFACEINFO) override {
    return 0;
  }
  DWORD STDMETHODCALLTYPE RetryRejectedCall(HTASK, DWORD, DWORD) override { return 77; }
  DWORD STDMETHODCALLTYPE MessagePending(HTASK, DWORD, DWORD) override { return 2; }
};

using ComMessageFilterTest = testing::ComApartmentTest;

TEST_F(ComMessageFilterTest, RegisterAndRevokeWithoutPreviousFilter) {
  RefPtr<TMessageFilter> filter = TMessageFilter::Create();
  filter->RegisterFilter();
  EXPECT_FALSE(filter->FoldFilter);
  EXPECT_EQ(ReferencesTo(filter.get()), 2u);  // COM holds it through its wrapper

  filter->RevokeFilter();
  EXPECT_EQ(ReferencesTo(filter.get()), 1u);
  IMessageFilter* current = nullptr;
  ASSERT_EQ(CoRegisterMessageFilter(nullptr, &current), S_OK);
  EXPECT_EQ(current, nullptr);
  EXPECT_EQ(filter.detach()->Release(), 0u);
}

TEST_F(ComMessageFilterTest, RevokePutsAnotherModulesFilterBack) {
  ComPtr<IMessageFilter> foreign(new ForeignComFilter);
  ASSERT_EQ(CoRegisterMessageFilter(foreign.get(), nullptr), S_OK);
  ASSERT_EQ(ReferencesTo(foreign.get()), 2u);  // the test's and COM's

  RefPtr<TMessageFilter> filter = TMessageFilter::Create();
  filter->RegisterFilter();
  ASSERT_TRUE(filter->FoldFilter);
  // The previous filter is reachable through FoldFilter and answers as itself.
  EXPECT_EQ(filter->FoldFilter->RetryRejectedCall(0, 0, 2), 77);
  EXPECT_EQ(ReferencesTo(foreign.get()), 2u);  // COM's reference went to FoldFilter

  filter->RevokeFilter();
  EXPECT_EQ(ReferencesTo(filter.get()), 1u);
  EXPECT_EQ(filter.detach()->Release(), 0u);
  EXPECT_EQ(ReferencesTo(foreign.get()), 2u);  // the test's and COM's again

  ComPtr<IMessageFilter> current;
  ASSERT_EQ(CoRegisterMessageFilter(nullptr, current.put()), S_OK);
  EXPECT_EQ(current.get(), foreign.get());
  current.reset();
  EXPECT_EQ(foreign.release()->Release(), 0u);  // the test's was the last
}

}  // namespace
}  // namespace rectiq::cad
