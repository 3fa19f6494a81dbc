/*
 * Checks how the in-process registry of running objects answers a lookup by ProgID: a registered
 * object is found whatever the letter case, and a failed lookup tells an unknown name from a known
 * one with no object behind it. LookupFailure turns the thrown AutomationError into its code, so
 * the second test can compare the two kinds of failure directly.
 */
#include "cad/running_objects.h"

#include <gtest/gtest.h>

#include <memory>

#include "cad/automation_error.h"

namespace rectiq::cad {
namespace {

class NullDispatch : public Dispatch {
 public:
  Variant Invoke(const std::string&, CallKind, std::span<Argument>) override { return {}; }
};

std::int32_t LookupFailure(RunningObjects& objects, const std::string& progId) {
  try {
    objects.GetActiveObject(progId);
  } catch (const AutomationError& error) {
    return error.Code();
  }
  return 0;
}

TEST(InProcessRunningObjectsTest, FindsByProgIDInAnyLetterCase) {
  InProcessRunningObjects objects;
  auto application = std::make_shared<NullDispatch>();
  objects.Register("BricscadApp.AcadApplication", application);
  EXPECT_EQ(objects.GetActiveObject("bricscadapp.acadapplication"), application);
  EXPECT_EQ(objects.GetActiveObject("BRICSCADAPP.ACADAPPLICATION"), application);
}

TEST(InProcessRunningObjectsTest, TellsUnregisteredFromNotRunning) {
  InProcessRunningObjects objects;
  objects.RegisterProgID("GCAD.Application");
  objects.Register("ZWCAD.Application", std::make_shared<NullDispatch>());
  // Revoke removes the object but leaves the ProgID known, so this name later fails just like one
  // given to RegisterProgID alone.
  objects.Revoke("ZWCAD.Application");

  EXPECT_EQ(LookupFailure(objects, ""), hresult::kInvalidClassString);
  EXPECT_EQ(LookupFailure(objects, "Nothing.Application"), hresult::kInvalidClassString);
  EXPECT_EQ(LookupFailure(objects, "GCAD.Application"), hresult::kOperationUnavailable);
  EXPECT_EQ(LookupFailure(objects, "ZWCAD.Application"), hresult::kOperationUnavailable);
}

}  // namespace
}  // namespace rectiq::cad
