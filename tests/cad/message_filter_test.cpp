#include "cad/message_filter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/reference_count.h"

namespace rectiq::cad {
namespace {

using testing::ReferencesTo;

// A filter that was there before ours (another module's).
class PreviousFilter final : public RefCounted<MessageFilterInterface> {
 public:
  std::int32_t HandleInComingCall(std::uint32_t, std::intptr_t, std::uint32_t, void*) override {
    return 0;
  }
  std::int32_t RetryRejectedCall(std::intptr_t, std::uint32_t, std::uint32_t) override {
    return -1;
  }
  std::int32_t MessagePending(std::intptr_t, std::uint32_t, std::uint32_t) override { return 2; }
};

class MessageFilterTest : public ::testing::Test {
 protected:
  RecordingMessageFilterRegistry registry_;
  MessageFilterRegistrySeam::ScopedOverride override_{registry_};
};

TEST_F(MessageFilterTest, Answers) {
  RefPtr<TMessageFilter> filter = TMessageFilter::Create();
  for (const std::uint32_t callType : {1u, 2u, 3u, 4u}) {
    EXPECT_EQ(filter->HandleInComingCall(callType, 0x1234, 99, nullptr), 0);
  }
  struct RetryCase {
    std::uint32_t rejectType;
    std::uint32_t tickCount;
    std::int32_t expected;
  };
  const RetryCase retries[] = {
      {2, 0, 1000}, {2, 60000, 1000}, {1, 0, -1}, {1, 5000, -1}, {0, 0, -1}, {3, 0, -1},
  };
  for (const RetryCase& c : retries) {
    EXPECT_EQ(filter->RetryRejectedCall(0x1234, c.tickCount, c.rejectType), c.expected)
        << "reject type " << c.rejectType << ", tick " << c.tickCount;
  }
  for (const std::uint32_t pendingType : {1u, 2u}) {
    EXPECT_EQ(filter->MessagePending(0x1234, 10, pendingType), 1);
  }
  EXPECT_EQ(filter.detach()->Release(), 0u);
}

TEST_F(MessageFilterTest, RegisterAndRevokeRestoreThePreviousFilter) {
  RefPtr<PreviousFilter> previous = RefPtr<PreviousFilter>::Adopt(new PreviousFilter);
  registry_.Register(previous.get());
  ASSERT_EQ(ReferencesTo(previous.get()), 2u);  // the test's and the registry's

  RefPtr<TMessageFilter> filter = TMessageFilter::Create();
  EXPECT_FALSE(filter->FoldFilter);
  EXPECT_EQ(ReferencesTo(filter.get()), 1u);

  filter->RegisterFilter();
  EXPECT_EQ(registry_.Current(), filter.get());
  EXPECT_EQ(filter->FoldFilter.get(), previous.get());
  EXPECT_EQ(ReferencesTo(filter.get()), 2u);    // the caller's and the registry's
  EXPECT_EQ(ReferencesTo(previous.get()), 2u);  // the registry's reference went to FoldFilter

  filter->RevokeFilter();
  EXPECT_EQ(registry_.Current(), previous.get());
  EXPECT_EQ(ReferencesTo(filter.get()), 1u);    // the one handed back was released
  EXPECT_EQ(ReferencesTo(previous.get()), 3u);  // the test's, FoldFilter's and the registry's

  EXPECT_EQ(registry_.History(),
            (std::vector<MessageFilterInterface*>{previous.get(), filter.get(), previous.get()}));

  // The caller's last reference frees the filter, and with it FoldFilter's reference.
  EXPECT_EQ(filter.detach()->Release(), 0u);
  EXPECT_EQ(ReferencesTo(previous.get()), 2u);

  registry_.Register(nullptr);
  EXPECT_EQ(previous.detach()->Release(), 0u);  // the test's was the last
}

TEST_F(MessageFilterTest, RevokeWithoutPreviousFilterLeavesNone) {
  RefPtr<TMessageFilter> filter = TMessageFilter::Create();
  filter->RegisterFilter();
  EXPECT_FALSE(filter->FoldFilter);
  EXPECT_EQ(registry_.Current(), filter.get());

  filter->RevokeFilter();
  EXPECT_EQ(registry_.Current(), nullptr);
  EXPECT_EQ(ReferencesTo(filter.get()), 1u);
  EXPECT_EQ(filter.detach()->Release(), 0u);
}

}  // namespace
}  // namespace rectiq::cad
