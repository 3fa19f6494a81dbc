#pragma once
// The test thread as a single-threaded COM apartment, as the tool's user-interface thread is.

#include <objbase.h>

#include <gtest/gtest.h>

namespace rectiq::cad::win32 {

// Every COM object a test makes must be gone before TearDown: keep them in locals, or reset
// members in the test's own TearDown before calling this one.
class ComApartmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  }
  void TearDown() override { CoUninitialize(); }
};

}  // namespace rectiq::cad::win32
