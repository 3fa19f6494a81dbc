// The running CAD application found as the tool finds it on Windows: the ProgID's class in
// HKEY_CLASSES_ROOT, its object in the running-object table.

#include <objbase.h>
#include <oleauto.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cad/automation_error.h"
#include "cad/cad_connection.h"
#include "cad/running_objects.h"
#include "cad/target_cad.h"
#include "cad/win32/exposed_dispatch.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/win32/system_handles.h"
#include "simcad/application.h"
#include "tests/support/win32/com_apartment_test.h"

namespace rectiq::cad::win32 {
namespace {

// A ProgID of this test run alone (tests may run side by side) with its CLSID under HKCR, as an
// installed CAD application has; gone again at the end.
class RegisteredProgID {
 public:
  RegisteredProgID() {
    progId = "RectiqTest.Application." + std::to_string(GetCurrentProcessId());
    EXPECT_EQ(CoCreateGuid(&classId), S_OK);
    wchar_t clsidText[64];
    StringFromGUID2(classId, clsidText, 64);
    const std::wstring key = KeyName() + L"\\CLSID";
    platform::win32::UniqueRegistryKey created;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              created.put(), nullptr),
              ERROR_SUCCESS);
    if (created) {
      RegSetValueExW(created.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(clsidText),
                     DWORD((wcslen(clsidText) + 1) * sizeof(wchar_t)));
    }
  }
  ~RegisteredProgID() { RegDeleteTreeW(HKEY_CLASSES_ROOT, KeyName().c_str()); }

  std::string progId;
  CLSID classId{};

 private:
  std::wstring KeyName() const { return std::wstring(progId.begin(), progId.end()); }
};

// An object in the running-object table under a class, until this goes.
class ActiveObject {
 public:
  ActiveObject(DispatchPtr object, const CLSID& classId) {
    const auto exposed = ExposeDispatch(std::move(object));
    EXPECT_EQ(RegisterActiveObject(exposed.get(), classId, ACTIVEOBJECT_STRONG, &cookie_), S_OK);
  }
  ~ActiveObject() { RevokeActiveObject(cookie_, nullptr); }

 private:
  DWORD cookie_ = 0;
};

class RunningObjectsTest : public testing::ComApartmentTest {
 protected:
  static std::int32_t LookupFailure(const std::string& progId) {
    try {
      CurrentRunningObjects().GetActiveObject(progId);
    } catch (const AutomationError& error) {
      return error.Code();
    }
    return 0;
  }

  platform::VirtualClock clock_;
  platform::RecordingDesktop desktop_;

 private:
  platform::ClockSeam::ScopedOverride clockOverride_{clock_};
  platform::DesktopSeam::ScopedOverride desktopOverride_{desktop_};
};

TEST_F(RunningObjectsTest, GetTargetCADAttachesToTheRegisteredRunningObject) {
  RegisteredProgID registered;
  auto application = simcad::Application::Create(registered.progId);
  application->SetWindowState(simcad::kWindowMinimized);
  application->SetWindowHandle(0x20A3C);
  {
    ActiveObject running(application, registered.classId);
    const Target target(registered.progId, "Test");

    Variant app;
    ASSERT_TRUE(GetTargetCAD(target, app, true));
    EXPECT_EQ(application->WindowState(), simcad::kWindowMaximized);
    EXPECT_EQ(desktop_.foreground, (std::vector<std::int64_t>{0x20A3C}));
    // The object handed out is the running one, reached through COM.
    EXPECT_EQ(app.AsDispatch()->Get("HWND").AsInt64(), 0x20A3C);
    EXPECT_EQ(application->GetJournal().Count("HWND"), 2);
  }
  // Registered but no longer running.
  EXPECT_EQ(LookupFailure(registered.progId), hresult::kOperationUnavailable);
  Variant app;
  EXPECT_FALSE(GetTargetCAD(Target(registered.progId, "Test"), app, true));
}

TEST_F(RunningObjectsTest, UnregisteredProgIDIsNoClass) {
  EXPECT_EQ(LookupFailure("RectiqTest.NotInstalled"), hresult::kInvalidClassString);
  EXPECT_EQ(LookupFailure(""), hresult::kInvalidClassString);

  Variant app;
  EXPECT_FALSE(GetTargetCAD(Target("RectiqTest.NotInstalled", "Test"), app, true));
  EXPECT_TRUE(app.IsEmpty());
  EXPECT_TRUE(desktop_.foreground.empty());
  EXPECT_EQ(clock_.SleepCount(), 0);
}

}  // namespace
}  // namespace rectiq::cad::win32
