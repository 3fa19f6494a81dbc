#pragma once
// The test thread as a single-threaded COM apartment, as the tool's user-interface thread is.

#include <gtest/gtest.h>

#include "platform/win32/com_apartment.h"

namespace rectiq::testing {

// The apartment is joined before the derived fixture's members are made and left after they
// are gone; COM objects kept in other places must be released by the test's TearDown.
class ComApartmentTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(apartment_.Result())); }

 private:
  platform::win32::ComApartment apartment_;
};

}  // namespace rectiq::testing
