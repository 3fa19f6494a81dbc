// simcad-server.exe in its own process, reached as rectiq.exe reaches a CAD application: by
// ProgID through HKCR and the running-object table, then late-bound calls across processes.

#include <objbase.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cad/automation_error.h"
#include "cad/running_objects.h"
#include "engine/raster.h"
#include "platform/win32/system_handles.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/window_handle.h"
#include "simcad/application.h"
#include "simcad/bitmap_writer.h"
#include "simcad/scene.h"
#include "simcad/scene_json.h"
#include "tests/support/temp_folder.h"
#include "tests/support/win32/com_apartment_test.h"
#include "tests/support/win32/window_capture.h"

namespace simcad::server {
namespace {

namespace hresult = rectiq::cad::hresult;
using rectiq::cad::AutomationError;
using rectiq::cad::DispatchPtr;
using rectiq::platform::win32::WideFromUtf8;
using rectiq::platform::win32::WindowFromHandleValue;

using rectiq::platform::win32::UniqueKernelHandle;

// simcad-server.exe of this build: SIMCAD_SERVER_PATH is its place relative to this program.
std::wstring ServerPath() {
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self, length);
  path.erase(path.find_last_of(L"\\/") + 1);
  return path + WideFromUtf8(SIMCAD_SERVER_PATH);
}

// A 320 x 240 view, one drawing unit per pixel with its lower-left corner at (0, 0): a 16 x 12
// picture stretched over (20, 20)-(180, 140) and a polyline along y = 200 (row 40).
constexpr const char* kScene = R"({
  "progId": "-",
  "view": {"center": [160, 120], "size": 240, "screen": [320, 240]},
  "entities": [
    {"type": "IMAGE", "file": "photo.bmp", "insertion": [20, 20],
     "imageWidth": 160, "imageHeight": 120},
    {"type": "LWPOLYLINE", "vertices": [[10, 200], [310, 200]]}
  ]
})";

class ServerProcessTest : public rectiq::testing::ComApartmentTest {
 protected:
  void SetUp() override {
    ComApartmentTest::SetUp();
    if (HasFatalFailure()) return;
    rectiq::engine::Raster photo(16, 12);
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 16; ++x)
        photo.SetPixel(x, y, std::uint8_t(16 * x), 40, std::uint8_t(20 * y));
    }
    WriteBitmapFile(photo, folder_.File("photo.bmp"));
    std::ofstream(rectiq::platform::PathFromUtf8(folder_.File("scene.json"))) << kScene;
    progId_ = "RectiqServerTest.Application." + std::to_string(GetCurrentProcessId());
  }
  void TearDown() override {
    Stop();
    const std::wstring key = WideFromUtf8(progId_);
    RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
    RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\Classes\\" + key).c_str());
  }

  // Starts the server and waits (a bounded number of short waits) until it runs.
  DispatchPtr Start() {
    std::wstring commandLine = L"\"" + ServerPath() + L"\" --progid " + WideFromUtf8(progId_) +
                               L" --scene \"" + WideFromUtf8(folder_.File("scene.json")) +
                               L"\" --register --journal \"" +
                               WideFromUtf8(folder_.File("journal.txt")) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info)) {
      ADD_FAILURE() << "cannot start the server, error " << GetLastError();
      return nullptr;
    }
    process_.reset(info.hProcess);
    UniqueKernelHandle thread(info.hThread);
    for (int attempt = 0; attempt < 300; ++attempt) {
      try {
        return rectiq::cad::CurrentRunningObjects().GetActiveObject(progId_);
      } catch (const AutomationError&) {
      }
      if (WaitForSingleObject(process_.get(), 50) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(process_.get(), &code);
        ADD_FAILURE() << "the server ended with " << code;
        return nullptr;
      }
    }
    ADD_FAILURE() << "the server did not register within 15 s";
    return nullptr;
  }

  // Closes the server's window as a user would; true when it then ended normally.
  bool Stop() {
    if (!process_) return true;
    if (frame_) PostMessageW(frame_, WM_CLOSE, 0, 0);
    const bool ended = WaitForSingleObject(process_.get(), 15000) == WAIT_OBJECT_0;
    DWORD code = 1;
    if (ended) GetExitCodeProcess(process_.get(), &code);
    if (!ended) TerminateProcess(process_.get(), 3);
    process_.reset();
    return ended && code == 0;
  }

  // The calls in the journal file, without the notes between them.
  std::vector<std::string> JournalLines() const {
    std::ifstream in(rectiq::platform::PathFromUtf8(folder_.File("journal.txt")));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (!line.starts_with("# ")) lines.push_back(line);
    }
    return lines;
  }

  rectiq::platform::TempFolder folder_;
  std::string progId_;
  UniqueKernelHandle process_;
  HWND frame_ = nullptr;
};

TEST_F(ServerProcessTest, MembersWindowAndJournalAcrossProcesses) {
  DispatchPtr app = Start();
  ASSERT_TRUE(app);
  frame_ = WindowFromHandleValue(app->Get("HWND").AsInt64());

  EXPECT_EQ(app->Get("WindowState"), Variant(kWindowNormal));
  const DispatchPtr document = app->Get("ActiveDocument").AsDispatch();
  EXPECT_EQ(document->Call("GetVariable", {Variant("SCREENSIZE")}), Variant::Doubles({320, 240}));

  // The handles are the server's real windows; the drawing window's client area is the view.
  wchar_t className[64] = {};
  GetClassNameW(frame_, className, 64);
  EXPECT_STREQ(className, L"SimcadServerFrame");
  const HWND drawing = WindowFromHandleValue(document->Get("HWND").AsInt64());
  RECT client{};
  ASSERT_TRUE(GetClientRect(drawing, &client));
  EXPECT_EQ(client.right, 320);
  EXPECT_GT(client.bottom, 240);  // the command line's pane under the view

  // ZoomWindow's two points by reference; the window shows the new view when the call returns.
  Variant lower = Variant::Point(20, 20, 0), upper = Variant::Point(180, 140, 0);
  app->Call("ZoomWindow", {Argument::ByRef(lower), Argument::ByRef(upper)});
  EXPECT_EQ(document->Call("GetVariable", {Variant("VIEWCTR")}), Variant::Point(100, 80, 0));
  Scene scene = LoadSceneFile(folder_.File("scene.json"));
  scene.progId = progId_;
  auto twin = BuildApplication(scene);
  twin->ActiveDocument()->ZoomWindow({20, 20, 0}, {180, 140, 0});
  // The server repaints before the call returns, but under Wine its drawing reaches the X
  // server, where another process copies it from, a moment later: ask again for a while.
  const rectiq::engine::Raster expected = twin->ActiveDocument()->RenderView();
  bool shown = false;
  for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       !(shown = rectiq::testing::CaptureClientArea(drawing, 320, 240) == expected) &&
       std::chrono::steady_clock::now() < end;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(shown) << "the drawing window does not show the rendered view";

  try {
    app->Call("NoSuchMember");
    ADD_FAILURE() << "no error";
  } catch (const AutomationError& error) {
    EXPECT_EQ(error.Code(), hresult::kUnknownName);
  }

  EXPECT_EQ(JournalLines(), (std::vector<std::string>{
                                "Application.HWND get()",
                                "Application.WindowState get()",
                                "Application.ActiveDocument get()",
                                "Document.GetVariable call(BSTR(\"SCREENSIZE\"))",
                                "Document.HWND get()",
                                "Application.ZoomWindow call(&R8[](20, 20, 0), &R8[](180, 140, 0))",
                                "Document.GetVariable call(BSTR(\"VIEWCTR\"))",
                                "Application.NoSuchMember call() -> 0x80020006",
                            }));

  // Closing the window ends the server; the ProgID stays registered with nothing running.
  EXPECT_TRUE(Stop());
  EXPECT_THROW(app->Get("WindowState"), AutomationError);
  try {
    rectiq::cad::CurrentRunningObjects().GetActiveObject(progId_);
    ADD_FAILURE() << "still running";
  } catch (const AutomationError& error) {
    EXPECT_EQ(error.Code(), hresult::kOperationUnavailable);
  }
}

TEST_F(ServerProcessTest, TheUserPicksInTheWindowWhileSelectOnScreenWaits) {
  DispatchPtr app = Start();
  ASSERT_TRUE(app);
  frame_ = WindowFromHandleValue(app->Get("HWND").AsInt64());
  const DispatchPtr document = app->Get("ActiveDocument").AsDispatch();
  const HWND drawing = WindowFromHandleValue(document->Get("HWND").AsInt64());
  Variant name("ssTemp");
  const DispatchPtr set = document->Get("SelectionSets")
                              .AsDispatch()
                              ->Call("Add", {Argument::ByRef(name)})
                              .AsDispatch();

  // The user: once the server waits in SelectOnScreen, a click on the image, one on the
  // polyline, Enter.
  std::atomic<bool> picked{false};
  std::thread user([&] {
    for (int attempt = 0; attempt < 500 && !picked; ++attempt) {
      const auto lines = JournalLines();
      if (!lines.empty() && lines.back().find("SelectionSet.SelectOnScreen") == 0) {
        PostMessageW(drawing, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 160));
        PostMessageW(drawing, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(160, 40));
        PostMessageW(drawing, WM_KEYDOWN, VK_RETURN, 0);
        picked = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  Variant types = Variant::Int16s({0});
  Variant values = Variant::Array(rectiq::cad::VarType::kVariant, {Variant("IMAGE,*POLYLINE")});
  set->Call("SelectOnScreen", {Argument::ByRef(types), Argument::ByRef(values)});
  user.join();
  ASSERT_TRUE(picked);

  ASSERT_EQ(set->Get("Count"), Variant(std::int32_t{2}));
  EXPECT_EQ(set->Get("Item", {Variant(0)}).AsDispatch()->Get("EntityName"),
            Variant("AcDbRasterImage"));
  EXPECT_EQ(set->Get("Item", {Variant(1)}).AsDispatch()->Get("EntityName"),
            Variant("AcDbPolyline"));
  EXPECT_TRUE(Stop());
}

}  // namespace
}  // namespace simcad::server
