// The pieces of simcad-server.exe, in this process: its command line, its class identifier, its
// journal file, and the drawing window (painting, hit test, on-screen picking).

#include <objbase.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/com_apartment.h"
#include "simcad/application.h"
#include "simcad/bitmap_writer.h"
#include "simcad/win32/class_registration.h"
#include "simcad/win32/journal_file.h"
#include "simcad/win32/server_options.h"
#include "simcad/win32/view_window.h"
#include "tests/support/temp_folder.h"
#include "tests/support/win32/window_capture.h"

namespace simcad::server {
namespace {

TEST(ServerOptionsTest, CommandLines) {
  struct Case {
    std::vector<std::string> args;
    const char* error;  // nullptr: accepted
  };
  const Case cases[] = {
      {{"--progid", "GCAD.Application.24", "--scene", "s.json"}, nullptr},
      {{"--scene", "s.json", "--register", "--progid", "P", "--journal", "j.txt"}, nullptr},
      {{"--progid", "P"}, "--scene is missing"},
      {{"--scene", "s.json"}, "--progid is missing"},
      {{"--progid", "P", "--scene"}, "--scene needs a value"},
      {{"--progid", "", "--scene", "s.json"}, "--progid needs a value"},
      {{"--progid", "P", "--scene", "s.json", "--verbose"}, "unknown option --verbose"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    if (!c.error) {
      EXPECT_NO_THROW(ParseServerOptions(c.args));
      continue;
    }
    try {
      ParseServerOptions(c.args);
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& error) {
      EXPECT_STREQ(error.what(), c.error);
    }
  }
  const ServerOptions options = ParseServerOptions(
      {"--scene", "s.json", "--register", "--progid", "P", "--journal", "j.txt"});
  EXPECT_EQ(options.progId, "P");
  EXPECT_EQ(options.scene, "s.json");
  EXPECT_EQ(options.journal, "j.txt");
  EXPECT_TRUE(options.registerProgId);
}

TEST(ClassRegistrationTest, DerivedClassIdFollowsTheProgIdWithoutLetterCase) {
  const CLSID a = DerivedClassId("BricscadApp.AcadApplication");
  EXPECT_TRUE(IsEqualGUID(a, DerivedClassId("BRICSCADAPP.acadapplication")));
  EXPECT_FALSE(IsEqualGUID(a, DerivedClassId("BricscadApp.AcadApplication.24")));
  EXPECT_EQ(a.Data3 >> 12, 8);         // version 8: made by us from a name
  EXPECT_EQ(a.Data4[0] & 0xC0, 0x80);  // the RFC variant
}

TEST(ClassRegistrationTest, RegistersAMissingProgIdAndKeepsAnExistingOne) {
  const std::string progId = "RectiqServerTest.Register." + std::to_string(GetCurrentProcessId());
  const std::wstring key(progId.begin(), progId.end());
  const rectiq::platform::win32::ComApartment apartment;
  ASSERT_TRUE(SUCCEEDED(apartment.Result()));

  EXPECT_THROW(ClassIdForProgID(progId, false), std::runtime_error);
  const CLSID registered = ClassIdForProgID(progId, true);
  EXPECT_TRUE(IsEqualGUID(registered, DerivedClassId(progId)));
  CLSID found{};
  EXPECT_EQ(CLSIDFromProgID(key.c_str(), &found), S_OK);
  EXPECT_TRUE(IsEqualGUID(found, registered));

  // Someone else's class for the ProgID stays as it is.
  const wchar_t other[] = L"{0D1A9F3E-5C1B-4E6A-9A51-3C2B7D9E8F10}";
  RegSetValueW(HKEY_CLASSES_ROOT, (key + L"\\CLSID").c_str(), REG_SZ, other,
               DWORD(wcslen(other) * sizeof(wchar_t)));
  CLSID otherId{};
  CLSIDFromString(other, &otherId);
  EXPECT_TRUE(IsEqualGUID(ClassIdForProgID(progId, true), otherId));

  RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
  RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\Classes\\" + key).c_str());
}

TEST(JournalFileTest, EachSyncAppendsTheNewLines) {
  rectiq::platform::TempFolder folder;
  const std::string path = folder.File("journal.txt");
  const auto readLines = [&] {
    std::ifstream in(rectiq::platform::PathFromUtf8(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  };

  Journal journal;
  JournalFile file(path);
  EXPECT_TRUE(readLines().empty());
  journal.Add({"Application", "WindowState", CallKind::kGet, {}, 0});
  file.Sync(journal);
  journal.Add({"Document", "GetVariable", CallKind::kMethod, {"BSTR(\"SCREENSIZE\")"}, 0});
  file.Sync(journal);
  file.Sync(journal);
  EXPECT_EQ(readLines(), (std::vector<std::string>{
                             "Application.WindowState get()",
                             "Document.GetVariable call(BSTR(\"SCREENSIZE\"))",
                         }));

  journal.Clear();
  journal.Add({"Application", "HWND", CallKind::kGet, {}, 0});
  file.Sync(journal);
  EXPECT_EQ(readLines(), (std::vector<std::string>{"Application.HWND get()"}));
}

// A drawing in a 200 x 100 pixel view, one drawing unit per pixel, centred on (100, 50): a
// polyline along y = 80 (row 20) and an image over x 20..80, y 10..40 (columns 20..80, rows
// 60..90).
class ViewWindowTest : public ::testing::Test {
 protected:
  ViewWindowTest() {
    document_ = application_->ActiveDocument();
    View view;
    view.center = {100, 50, 0};
    view.size = 100;
    view.screenWidth = 200;
    view.screenHeight = 100;
    document_->SetView(view);
    RasterImage::Placement placement;
    placement.file = "missing.png";  // shows as its frame
    placement.origin = {20, 10, 0};
    placement.imageWidth = 60;
    placement.imageHeight = 30;
    image_ = document_->GetDrawing().AddRasterImage(placement);
    polyline_ = document_->GetDrawing().AddLightweightPolyline({{10, 80, 0}, {190, 80, 0}});
    window_ = std::make_unique<ViewWindow>(application_, "SimCAD test");
  }

  void Click(int column, int row, WPARAM keys = MK_LBUTTON) {
    PostMessageW(window_->DrawingWindow(), WM_LBUTTONDOWN, keys, MAKELPARAM(column, row));
  }
  void Key(WPARAM key) { PostMessageW(window_->DrawingWindow(), WM_KEYDOWN, key, 0); }
  void Type(const std::string& text) {
    for (const char c : text) PostMessageW(window_->DrawingWindow(), WM_CHAR, WPARAM(c), 0);
  }
  // What the window's own loop would do with the queued input.
  static void Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  const CommandRecord& LastCommand() { return document_->GetCommandLine().History().back(); }

  std::shared_ptr<Application> application_ = Application::Create("BricscadApp.AcadApplication");
  std::shared_ptr<Document> document_;
  std::shared_ptr<RasterImage> image_;
  std::shared_ptr<LightweightPolyline> polyline_;
  std::unique_ptr<ViewWindow> window_;
};

TEST_F(ViewWindowTest, TheDrawingWindowShowsTheRenderedView) {
  // The view at the top left, the command line's pane under it.
  RECT client;
  GetClientRect(window_->DrawingWindow(), &client);
  const RECT pane = window_->PaneRect();
  EXPECT_EQ(client.right, 200);
  EXPECT_EQ(pane.top, 100);
  EXPECT_EQ(client.bottom, pane.bottom);

  const rectiq::engine::Raster expected = document_->RenderView();
  // The window's pixels, copied as the window-copy route copies them.
  const rectiq::engine::Raster shown =
      rectiq::testing::CaptureClientArea(window_->DrawingWindow(), 200, 100);
  int differing = 0;
  for (int y = 0; y < 100; ++y) {
    differing += !std::equal(shown.Row(y), shown.Row(y) + shown.Stride(), expected.Row(y));
  }
  EXPECT_EQ(differing, 0) << "rows that differ from the rendered view";
}

TEST_F(ViewWindowTest, HitTestFindsLinesFirstThenImages) {
  struct Case {
    int column, row;
    std::shared_ptr<Entity> expected;
  };
  const Case cases[] = {
      {100, 20, polyline_},  // on the line
      {100, 22, polyline_},  // within three pixels
      {100, 25, nullptr},    // beside it
      {50, 75, image_},      // inside the image
      {85, 75, nullptr},     // right of it
      {5, 20, nullptr},      // beyond the line's end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.column << ", " << c.row);
    EXPECT_EQ(window_->EntityAt(c.column, c.row), c.expected);
  }
  // The line wins where it crosses the image, though the image may be drawn later.
  polyline_->SetVertices({{50, 0, 0}, {50, 100, 0}});
  EXPECT_EQ(window_->EntityAt(50, 75), polyline_);
}

TEST_F(ViewWindowTest, ClicksPickAndKeysEndTheSelection) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> clicks;  // (column, row); a negative column: with Shift
    WPARAM key;
    Pick::Outcome outcome;
    std::vector<std::shared_ptr<Entity>> picked;
  };
  const Case cases[] = {
      {"image then line, Enter",
       {{50, 75}, {100, 20}},
       VK_RETURN,
       Pick::Outcome::kPicked,
       {image_, polyline_}},
      {"twice the same, Space",
       {{100, 20}, {120, 20}},
       VK_SPACE,
       Pick::Outcome::kPicked,
       {polyline_}},
      {"taken back with Shift",
       {{100, 20}, {50, 75}, {-100, 20}},
       VK_RETURN,
       Pick::Outcome::kPicked,
       {image_}},
      {"nothing hit", {{150, 60}}, VK_RETURN, Pick::Outcome::kEndedEmpty, {}},
      {"Esc", {{100, 20}}, VK_ESCAPE, Pick::Outcome::kCancelled, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The user's input waits in the queue; the selection's own loop dispatches it.
    for (const auto& [column, row] : c.clicks) {
      if (column < 0) {
        Click(-column, row, MK_LBUTTON | MK_SHIFT);
      } else {
        Click(column, row);
      }
    }
    Key(c.key);
    const Pick pick = window_->PickInteractively(EntityFilter());
    EXPECT_EQ(pick.outcome, c.outcome);
    EXPECT_EQ(pick.entities, c.picked);
  }
}

TEST_F(ViewWindowTest, SelectOnScreenWaitsForTheUser) {
  document_->GetDrawing().SetInteractivePicker(
      [this](const EntityFilter& filter) { return window_->PickInteractively(filter); });
  const auto set = document_->GetSelectionSets().Add("ssTemp");
  Click(50, 75);
  Click(100, 20);
  Key(VK_RETURN);
  Variant types = Variant::Int16s({0});
  Variant values = Variant::Array(rectiq::cad::VarType::kVariant, {Variant("*POLYLINE")});
  set->Call("SelectOnScreen", {Argument::ByRef(types), Argument::ByRef(values)});
  // The filter keeps the polyline only.
  EXPECT_EQ(set->Items(), (std::vector<std::shared_ptr<Entity>>{polyline_}));
}

// The person answers the command line's prompts in the window: typed text and Enter, a click in
// the view, Esc; the pane shows the prompt, the echo and the outcome.
TEST_F(ViewWindowTest, ThePersonAnswersPromptsWithClicksAndKeys) {
  rectiq::platform::TempFolder folder;
  const std::string photo = folder.File("photo.bmp");
  WriteBitmapFile(rectiq::engine::Raster(8, 6), photo);
  std::string escaped;
  for (const char c : photo) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
  const std::string attach = "(vl-cmdf \"-IMAGEATTACH\" \"" + escaped + "\" PAUSE 1 0)(princ)\r";
  CommandLine& commands = document_->GetCommandLine();

  document_->Call("SendCommand", {Variant(attach)});
  window_->Refresh();
  ASSERT_NE(commands.CurrentPrompt(), nullptr);
  EXPECT_EQ(window_->PaneLines().back(), "Specify insertion point <0,0>: ");
  Type("1;2");
  Pump();
  EXPECT_EQ(window_->PaneLines().back(), "Specify insertion point <0,0>: 1;2");
  Key(VK_RETURN);
  Pump();
  ASSERT_NE(commands.CurrentPrompt(), nullptr) << "asked again after a typo";
  Click(40, 50);
  Pump();
  EXPECT_EQ(commands.CurrentPrompt(), nullptr);
  EXPECT_EQ(LastCommand().status, CommandStatus::kDone) << LastCommand().message;
  const auto attached =
      std::dynamic_pointer_cast<RasterImage>(document_->GetDrawing().Entities().back());
  ASSERT_TRUE(attached);
  EXPECT_EQ(attached->Origin(), (Point{40.5, 49.5, 0}));  // the clicked pixel's centre
  const std::vector<std::string> pane = window_->PaneLines();
  EXPECT_EQ(pane[pane.size() - 3], "Invalid point.");
  EXPECT_EQ(pane[pane.size() - 2], "Specify insertion point <0,0>: 40.5000,49.5000");
  EXPECT_EQ(pane.back(), "Command: ");

  document_->Call("SendCommand", {Variant(attach)});
  Key(VK_ESCAPE);
  Pump();
  EXPECT_EQ(LastCommand().status, CommandStatus::kCancelled);
  EXPECT_EQ(document_->GetDrawing().Entities().back(), attached);

  // imgSize: the image picked by a click, its real width typed.
  commands.SetImageSizeLoaded(true);
  document_->Call("SendCommand", {Variant("imgSize\r")});
  Click(50, 75);
  Type("120");
  Key(VK_RETURN);
  Pump();
  EXPECT_EQ(LastCommand().status, CommandStatus::kDone) << LastCommand().message;
  EXPECT_DOUBLE_EQ(image_->ImageWidth(), 120);
  EXPECT_DOUBLE_EQ(image_->ImageHeight(), 60);

  // A line typed with nothing waiting runs as a command.
  Type("ZOOM W 0,0 40,20");
  Key(VK_RETURN);
  Pump();
  EXPECT_EQ(LastCommand().line, "ZOOM W 0,0 40,20\r");
  EXPECT_EQ(document_->GetView().center, (Point{20, 10, 0}));
}

TEST_F(ViewWindowTest, WheelZoomsAboutTheCursorAndTheMiddleButtonPans) {
  const HWND window = window_->DrawingWindow();
  // Drawing (60.5, 69.5) is under the pixel (60, 30); a notch forward zooms in by 1.25 about it.
  POINT screen{60, 30};
  ClientToScreen(window, &screen);
  PostMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
  Pump();
  const View zoomed = document_->GetView();
  EXPECT_DOUBLE_EQ(zoomed.size, 80);
  const Point under = zoomed.DrawingPoint(60.5, 30.5);
  EXPECT_NEAR(under.x, 60.5, 1e-9);
  EXPECT_NEAR(under.y, 69.5, 1e-9);
  EXPECT_EQ(document_->Variable("VIEWSIZE"), Variant(80.0));

  // Dragged 20 pixels right and 10 down with the middle button: the drawing follows the mouse.
  PostMessageW(window, WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(10, 10));
  PostMessageW(window, WM_MOUSEMOVE, MK_MBUTTON, MAKELPARAM(30, 20));
  PostMessageW(window, WM_MBUTTONUP, 0, MAKELPARAM(30, 20));
  PostMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(50, 50));  // no button: no pan
  Pump();
  const View panned = document_->GetView();
  EXPECT_NEAR(panned.center.x, zoomed.center.x - 20 * 0.8, 1e-9);
  EXPECT_NEAR(panned.center.y, zoomed.center.y + 10 * 0.8, 1e-9);
  EXPECT_EQ(document_->Variable("VIEWCTR"), Variant::Point(panned.center.x, panned.center.y, 0));
}

// The command line's pane at the DPI the system runs at (ctest runs this at 96, 144 and 192 DPI;
// cmake/wine-dpi-run.sh passes the DPI in RECTIQ_EXPECTED_DPI): its font scaled, its lines all
// in it, the view above it still SCREENSIZE device pixels.
TEST(ServerWindowDpiTest, ThePaneScalesWithTheSystemDpi) {
  SetProcessDPIAware();  // as simcad-server.exe is
  const HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  if (const char* expected = std::getenv("RECTIQ_EXPECTED_DPI")) {
    ASSERT_EQ(dpi, std::atoi(expected));
  }
  const auto application = Application::Create("BricscadApp.AcadApplication");
  application->ActiveDocument()->SetView({{0, 0, 0}, 100, 400, 300});
  ViewWindow window(application, "SimCAD DPI test");
  LOGFONTW font{};
  GetObjectW(window.PaneFont(), sizeof font, &font);
  EXPECT_EQ(font.lfHeight, -MulDiv(kPaneFontPoints, dpi, 72));

  const HDC dc = GetDC(window.DrawingWindow());
  const HGDIOBJ old = SelectObject(dc, window.PaneFont());
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(window.DrawingWindow(), dc);
  RECT client;
  GetClientRect(window.DrawingWindow(), &client);
  const RECT pane = window.PaneRect();
  EXPECT_EQ(pane.top, 300);
  EXPECT_EQ(client.right, 400);
  EXPECT_EQ(client.bottom, pane.bottom);
  EXPECT_GE(pane.bottom - pane.top, kPaneLines * metrics.tmHeight);
}

TEST_F(ViewWindowTest, WindowStateFollowsTheObjectModel) {
  application_->SetWindowState(kWindowMinimized);
  window_->Refresh();
  EXPECT_TRUE(IsIconic(window_->FrameWindow()));
  application_->SetWindowState(kWindowMaximized);
  window_->Refresh();
  EXPECT_TRUE(IsZoomed(window_->FrameWindow()));
  EXPECT_EQ(application_->WindowState(), kWindowMaximized);
}

TEST_F(ViewWindowTest, ClosingTheWindowCancelsTheSelectionAndEndsTheLoop) {
  const HWND frame = window_->FrameWindow();
  PostMessageW(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(window_->PickInteractively(EntityFilter()).outcome, Pick::Outcome::kCancelled);
  EXPECT_FALSE(IsWindow(frame));
  MSG message;
  EXPECT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));  // for the main loop
}

}  // namespace
}  // namespace simcad::server
