// rectiq.exe end to end: the real program, its real windows, against simcad-server.exe in another
// process, the way a user works it. Each test gets a fresh folder with rectiq.exe and the files
// shipped beside it, a drawing made by the test and a CAD application started on it.
//
// Not tested here: COM's retry loop for a CAD application that answers "busy, retry later". Wine
// does not run that loop on the calling side (the call simply goes through), so only the message
// filter's registration and its answers can be tested, which the CAD layer's tests do.

#include <objbase.h>
#include <oleauto.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/cli/sample_scene.h"
#include "app/main_window.h"
#include "app/version.h"
#include "engine/raster.h"
#include "platform/image_codec.h"
#include "platform/texts.h"
#include "platform/win32/com_apartment.h"
#include "platform/win32/wide_text.h"
#include "simcad/scene.h"
#include "simcad/scene_json.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/scene_files.h"
#include "tests/support/japanese_text.h"
#include "tests/support/win32/window_capture.h"

namespace rectiq::e2e {
namespace {

namespace fs = std::filesystem;
using platform::win32::Utf8FromWide;
using platform::win32::WideFromUtf8;
using rectiq::testing::SaveScreenshot;

constexpr wchar_t kFormClass[] = L"RectiqForm";
const std::wstring kTitle = WideFromUtf8(app::kApplicationTitle);
constexpr wchar_t kDialogCaption[] = L"ターゲット CAD";
constexpr wchar_t kSelectCaption[] = L"画像と台形ポリラインを一緒に選択";
constexpr wchar_t kAttachCaption[] = L"補正画像をアタッチ";
constexpr wchar_t kCaptureCaption[] = L"画面キャプチャを使う";
constexpr char kBricsProgId[] = "BricscadApp.RectiqE2E";
constexpr char kAutoCadProgId[] = "AutoCAD.RectiqE2E";

std::string BuildPath(const std::string& relative) {
  return WindowsPath(std::string(RECTIQ_E2E_BUILD_DIR) + "/" + relative);
}

// A test's name as one file name: a parameterised test's name holds a "/" before its parameter.
std::string FileNameOf(std::string testName) {
  std::replace(testName.begin(), testName.end(), '/', '-');
  return testName;
}

std::string ArtifactPath(const std::string& name) {
  const std::string folder = BuildPath("e2e-artifacts");
  fs::create_directories(fs::path(WideFromUtf8(folder)));
  return folder + "\\" + name;
}

// The settings file rectiq.exe starts with: its window in the screen's lower right corner, clear
// of the CAD application's window at the top left (the window-copy route copies what the drawing
// window shows) unless placed elsewhere, and the CAD application it works with. In Japanese,
// whatever Wine's display language: the tests find the controls by their Japanese captions.
std::string Settings(bool useCapture, const std::string& progId = "", int left = 620,
                     int top = 540) {
  std::string text = "[Form]\r\nLeft=" + std::to_string(left) + "\r\nTop=" + std::to_string(top) +
                     "\r\n[Rectiq]\r\nLanguage=ja\r\nUseCapture=";
  text += useCapture ? "1\r\n" : "0\r\n";
  if (!progId.empty()) text += "[TargetCAD]\r\nProgID=" + progId + "\r\nName=SimCAD\r\n";
  return text;
}

// The settings file as text: the system's profile functions may write it in UTF-16.
std::string SettingsText(const std::string& raw) {
  if (raw.size() >= 2 && raw[0] == '\xFF' && raw[1] == '\xFE') {
    std::wstring wide((raw.size() - 2) / 2, L'\0');
    std::memcpy(wide.data(), raw.data() + 2, wide.size() * 2);
    return Utf8FromWide(wide);
  }
  return raw;
}

SceneOptions Drawing(const std::string& progId, int scriptedPicks = 1,
                     const std::string& failingMember = "") {
  SceneOptions options;
  options.progId = progId;
  options.scriptedPicks = scriptedPicks;
  options.failingMember = failingMember;
  return options;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class RectiqEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (the test script gives one)";
    ASSERT_TRUE(SUCCEEDED(apartment_.Result()));
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // On drive C, so that the paths the windows show (and the screenshots keep) are plain
    // Windows paths.
    folder_ = std::string("C:\\rectiq-e2e\\") + FileNameOf(info->name());
    const fs::path folder(WideFromUtf8(folder_));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path rectiq(WideFromUtf8(WindowsPath(RECTIQ_E2E_RECTIQ_EXE)));
    fs::copy_file(rectiq, folder / L"rectiq.exe");
    for (const wchar_t* shipped : {L"imageSize.lsp", L"TargetCAD_APIVersion.txt"}) {
      fs::copy_file(rectiq.parent_path() / shipped, folder / shipped);
    }
  }

  void TearDown() override {
    // The tool first: it may hold a reference to the CAD application.
    rectiq_.reset();
    server_.reset();
  }

  std::string Path(const std::string& name) const { return folder_ + "\\" + name; }

  void WriteFile(const std::string& name, const std::string& text) {
    std::ofstream file(fs::path(WideFromUtf8(Path(name))), std::ios::binary);
    file << text;
  }

  // The CAD application on the test's drawing, registered under its ProgID and ready for calls.
  // The photo and the drawing lie in `drawingFolder` (within the test's folder), or beside
  // rectiq.exe.
  void StartServer(SceneOptions options, const std::string& drawingFolder = "") {
    const std::string prefix = drawingFolder.empty() ? "" : drawingFolder + "\\";
    if (!drawingFolder.empty()) fs::create_directories(fs::path(WideFromUtf8(Path(drawingFolder))));
    WritePhoto(Path(prefix + "photo.png"));
    options.photoFile = "photo.png";
    WriteFile(prefix + "scene.json", SceneJson(options));
    server_.emplace(
        WindowsPath(RECTIQ_E2E_SERVER_EXE),
        std::vector<std::string>{"--progid", options.progId, "--scene", Path(prefix + "scene.json"),
                                 "--register", "--journal", Path("journal.txt")},
        folder_);
    const std::wstring progId = WideFromUtf8(options.progId);
    const bool ready = PollUntil([&] {
      CLSID classId;
      IUnknown* object = nullptr;
      if (FAILED(CLSIDFromProgID(progId.c_str(), &classId))) return false;
      if (FAILED(GetActiveObject(classId, nullptr, &object))) return false;
      object->Release();
      return true;
    });
    ASSERT_TRUE(ready) << "simcad-server.exe did not register " << options.progId;
  }

  void StartRectiq(const std::string& settings) {
    WriteFile("rectiq.ini", settings);
    rectiq_.emplace(Path("rectiq.exe"), std::vector<std::string>{}, folder_);
    rectiqId_ = rectiq_->Id();
    ASSERT_TRUE(PollUntil([&] { return MainWindow() != nullptr; }))
        << "rectiq.exe shows no main window";
  }

  HWND MainWindow() const {
    for (HWND window : TopWindows(rectiqId_, kFormClass)) {
      if (WindowText(window).starts_with(kTitle)) return window;
    }
    return nullptr;
  }
  HWND Control(const wchar_t* className, const wchar_t* text) const {
    HWND control = FindControl(MainWindow(), className, text);
    if (!control) ADD_FAILURE() << "no control " << Utf8FromWide(text);
    return control;
  }
  HWND Button(const wchar_t* caption) const { return Control(L"BUTTON", caption); }
  // Edit1 to Edit4 of the main window, by their place in it.
  HWND StatusField(int number) const {
    const std::vector<HWND> edits = SingleLineEdits(MainWindow());
    if (edits.size() != 4) {
      ADD_FAILURE() << edits.size() << " single-line edits in the main window";
      return nullptr;
    }
    static constexpr int kOrder[] = {2, 3, 0, 1};  // Edit3, Edit4 above Edit1, Edit2
    return edits[std::size_t(kOrder[number - 1])];
  }
  std::string StatusText(int number) const { return WindowTextUtf8(StatusField(number)); }

  bool MessageBoxShown() const { return !TopWindows(rectiqId_, L"#32770").empty(); }
  bool MainNormal() const { return MainWindow() && !IsIconic(MainWindow()); }

  std::string Journal() const { return ReadFileText(Path(journalName_)); }

  std::vector<std::string> OutputFiles() const {
    std::vector<std::string> files;
    const fs::path folder = fs::path(WideFromUtf8(Path(outputFolder_)));
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::directory_iterator(folder)) {
      files.push_back(Utf8FromWide(entry.path().filename().wstring()));
    }
    return files;
  }
  void ClearOutputFolder() {
    for (const std::string& name : OutputFiles()) {
      fs::remove(fs::path(WideFromUtf8(Path(outputFolder_ + "\\" + name))));
    }
  }

  // Clicks the select command and waits until the request has ended with a PNG file in the
  // output folder and the main window back to normal; the file's name.
  std::string CorrectOnce() {
    ClearOutputFolder();
    PostClick(Button(kSelectCaption));
    std::string written;
    const bool done = PollUntil(
        [&] {
          const auto files = OutputFiles();
          if (files.size() != 1 || !files[0].ends_with(".png") || !MainNormal()) return false;
          written = files[0];
          return true;
        },
        std::chrono::seconds(60));
    EXPECT_TRUE(done) << "no corrected PNG\n" << Diagnosis();
    return written;
  }

  // Clicks the attach command; when the CAD application asks for the insertion point, the user
  // clicks in the drawing. True once the attach line that `typed` begins has run to its end and
  // the main window is back.
  bool AttachByClick(const std::string& typed) {
    PostClick(Button(kAttachCaption));
    const HWND drawing = WaitTopWindow(server_->Id(), L"SimcadServerFrame");
    if (!drawing) return false;
    const bool asked = PollUntil([&] {
      return WindowTextUtf8(drawing).find("Specify insertion point") != std::string::npos;
    });
    if (!asked) return false;
    PostLeftClick(drawing, 300, 240);
    return PollUntil([&] {
      return Journal().find("# command done: " + typed) != std::string::npos && MainNormal();
    });
  }

  // What a failing test shows: the main window's state and fields, the CAD application's calls,
  // and a screenshot of the whole screen among the artifacts.
  std::string Diagnosis() const {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string shot = ArtifactPath(FileNameOf(info->name()) + "-failure.png");
    std::string text;
    try {
      SaveScreenshot(GetDesktopWindow(), shot);
      text += "screenshot: " + shot + "\n";
    } catch (const std::exception& e) {
      text += std::string("no screenshot: ") + e.what() + "\n";
    }
    if (HWND main = MainWindow()) {
      text += IsIconic(main) ? "main window minimised\n" : "main window normal\n";
      for (int i = 1; i <= 4; ++i) text += "Edit" + std::to_string(i) + ": " + StatusText(i) + "\n";
    } else {
      text += "no main window\n";
    }
    if (MessageBoxShown()) text += "a message box is open\n";
    return text + "journal:\n" + Journal();
  }

  // The corrected picture looks like the sheet: each quarter's middle has the quarter's colour.
  static void ExpectSheet(const engine::Raster& corrected) {
    ASSERT_FALSE(corrected.Empty());
    for (double v : {0.25, 0.75}) {
      for (double u : {0.25, 0.75}) {
        const std::uint8_t* p =
            corrected.Pixel(int(u * corrected.Width()), int(v * corrected.Height()));
        const Colour& want = QuarterAt(u, v);
        SCOPED_TRACE(::testing::Message() << "at " << u << ", " << v);
        EXPECT_NEAR(p[0], want.b, 40);
        EXPECT_NEAR(p[1], want.g, 40);
        EXPECT_NEAR(p[2], want.r, 40);
      }
    }
  }

  // GDI objects and handles once the process has settled after a request.
  ResourceCounts SettledCounts() const {
    ResourceCounts last = CountResources(rectiq_->Handle());
    PollUntil(
        [&] {
          const ResourceCounts now = CountResources(rectiq_->Handle());
          const bool same = now.gdiObjects == last.gdiObjects && now.handles == last.handles;
          last = now;
          return same;
        },
        std::chrono::seconds(2));
    return last;
  }

  platform::win32::ComApartment apartment_;
  std::string folder_;
  std::string journalName_ = "journal.txt";  // in folder_
  std::string outputFolder_ = "IMAGE";       // rectiq.exe's, in folder_
  std::optional<ChildProcess> server_;
  std::optional<ChildProcess> rectiq_;
  DWORD rectiqId_ = 0;
};

// The image-file route three times (no GDI object or handle left behind after the first), then
// the attach command with the corrected file.
// What Explorer's Details tab shows: the version resource must carry the same version as the title.
TEST(RectiqExecutable, VersionResourceIsTheTitlesVersion) {
  const std::wstring exe = WideFromUtf8(WindowsPath(RECTIQ_E2E_RECTIQ_EXE));
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<unsigned char> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, block.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedSize = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize));
  EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(RECTIQ_VERSION_MINOR, RECTIQ_VERSION_MAJOR));
  wchar_t* text = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\StringFileInfo\\041104B0\\ProductVersion",
                             reinterpret_cast<void**>(&text), &length));
  const std::wstring version(text);
  EXPECT_EQ(WideFromUtf8(app::kApplicationTitle), L"CAD Rectiq2 - " + version);
}

TEST_F(RectiqEndToEnd, ImageFileRouteAndAttach) {
  StartServer(Drawing(kBricsProgId, 3));
  StartRectiq(Settings(true, kBricsProgId));
  HWND capture = Control(L"BUTTON", kCaptureCaption);
  ASSERT_TRUE(capture);
  EXPECT_TRUE(IsChecked(capture));
  SetCheck(capture, false);

  const std::string name = CorrectOnce();
  ASSERT_FALSE(name.empty());
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(\d{12}\.png)"))) << name;
  const std::string output = Path("IMAGE\\" + name);
  EXPECT_EQ(StatusText(4), output);
  EXPECT_EQ(StatusText(3), Path("photo.png"));
  EXPECT_EQ(StatusText(1), "400 x 300");
  const engine::Raster corrected = platform::LoadSourceRaster(output);
  EXPECT_EQ(StatusText(2),
            std::to_string(corrected.Width()) + " x " + std::to_string(corrected.Height()));
  ExpectSheet(corrected);
  EXPECT_FALSE(MessageBoxShown());
  SaveScreenshot(MainWindow(), ArtifactPath("main-window-corrected.png"));

  // The first request made what the tool keeps for good (fonts, the views' bitmaps, COM's
  // channel): from then on a request gives back all it takes.
  const ResourceCounts before = SettledCounts();
  for (int i = 0; i < 2; ++i) ASSERT_FALSE(CorrectOnce().empty());
  const ResourceCounts after = SettledCounts();
  EXPECT_EQ(after.gdiObjects, before.gdiObjects);
  EXPECT_EQ(after.handles, before.handles);

  // Attach: the path in Edit4 typed into the CAD application with its backslashes doubled.
  const std::string attached = StatusText(4);
  std::string escaped;
  for (char c : attached) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
  EXPECT_TRUE(AttachByClick("\x1B\x1B(vl-cmdf \"_.-IMAGEATTACH\"")) << Diagnosis();
  const std::string journal = Journal();
  EXPECT_NE(journal.find("SendCommand call(BSTR(\"\x1B\x1B(vl-cmdf \"_.-IMAGEATTACH\" \"" +
                         escaped + "\" PAUSE 1 0)(princ)\r\"))"),
            std::string::npos)
      << journal;
}

// Traced on a locked layer over a locked photo, as people keep them: the CAD application refuses
// to turn the polyline, Rectiq turns its vertices itself, and the drawing stays as it was.
TEST_F(RectiqEndToEnd, ImageFileRouteOnALockedLayer) {
  SceneOptions options = Drawing(kBricsProgId);
  options.lockedLayer = "Photos";
  StartServer(options);
  StartRectiq(Settings(false, kBricsProgId));

  const std::string name = CorrectOnce();
  ASSERT_FALSE(name.empty());
  ExpectSheet(platform::LoadSourceRaster(Path("IMAGE\\" + name)));
  EXPECT_FALSE(MessageBoxShown());
  const std::string journal = Journal();
  EXPECT_EQ(Count(journal, "LWPolyline.Rotate"), 1) << journal;  // refused, not retried
  EXPECT_EQ(Count(journal, "LWPolyline.Update"), 0) << journal;
}

// A drawing saved with the photo's path relative to it, as AutoCAD saves it by default, opened
// from another folder than rectiq.exe's: the photo is found beside the drawing, and a picture of
// the same name beside rectiq.exe (its working folder) is not taken for it.
TEST_F(RectiqEndToEnd, ImageFileRouteFindsAPhotoSavedRelativeToTheDrawing) {
  SceneOptions options = Drawing(kBricsProgId);
  options.savedPath = ".\\photo.png";
  StartServer(options, "drawings");
  platform::SaveCorrectedPng(engine::Raster(kPhotoHeight, kPhotoWidth), Path("photo.png"));
  StartRectiq(Settings(false, kBricsProgId));

  const std::string name = CorrectOnce();
  ASSERT_FALSE(name.empty());
  ExpectSheet(platform::LoadSourceRaster(Path("IMAGE\\" + name)));
  EXPECT_EQ(StatusText(3), ".\\photo.png");  // as the drawing saved it
  EXPECT_FALSE(MessageBoxShown());
}

// A German version knows only its own command names and the global forms: the attach line types
// the global ones, and the user places the image by a click.
TEST_F(RectiqEndToEnd, LocalizedVersionAttachesByClick) {
  SceneOptions options = Drawing(kAutoCadProgId);
  options.language = "de";
  StartServer(options);
  StartRectiq(Settings(false, kAutoCadProgId));
  const std::string name = CorrectOnce();
  ASSERT_FALSE(name.empty());

  EXPECT_TRUE(AttachByClick("\x1B\x1B(vl-cmdf \"_.-IMAGE\" \"_Attach\"")) << Diagnosis();
  EXPECT_EQ(Journal().find("Unbekannter Befehl"), std::string::npos) << Journal();
}

// The user left LINE waiting for its next point: the attach line cancels it first, instead of
// being typed into its prompt.
TEST_F(RectiqEndToEnd, ACommandLeftRunningIsCancelledBeforeTheAttachLine) {
  SceneOptions options = Drawing(kBricsProgId);
  options.waitingCommand = "LINE";
  StartServer(options);
  StartRectiq(Settings(false, kBricsProgId));
  const std::string name = CorrectOnce();
  ASSERT_FALSE(name.empty());

  EXPECT_TRUE(AttachByClick("\x1B\x1B(vl-cmdf \"_.-IMAGEATTACH\"")) << Diagnosis();
  EXPECT_NE(Journal().find("# command cancelled: LINE"), std::string::npos) << Journal();
}

// The window-copy route of a BricsCAD-like product: the drawing window's pixels are corrected.
TEST_F(RectiqEndToEnd, CaptureRouteCopiesTheDrawingWindow) {
  StartServer(Drawing(kBricsProgId));
  StartRectiq(Settings(false, kBricsProgId));
  HWND capture = Control(L"BUTTON", kCaptureCaption);
  ASSERT_TRUE(capture);
  SetCheck(capture, true);

  const std::string name = CorrectOnce();
  ASSERT_FALSE(name.empty());
  const engine::Raster corrected = platform::LoadSourceRaster(Path("IMAGE\\" + name));
  ExpectSheet(corrected);
  const std::string journal = Journal();
  EXPECT_NE(journal.find("ZoomWindow"), std::string::npos) << journal;
  EXPECT_EQ(journal.find("BMPOUT"), std::string::npos) << journal;
  EXPECT_FALSE(FileExists(Path("rectiq.bmp")));
  EXPECT_TRUE(std::regex_match(StatusText(1), std::regex(R"([1-9]\d* x [1-9]\d*)")))
      << StatusText(1);
}

// Views as CAD users have them, on the window-copy route: a UCS moved and turned (the view
// centre reads in it), and a view the GPU draws (the drawing window's device context copies
// black while the screen shows the view).
TEST_F(RectiqEndToEnd, CaptureRouteInAMovedUcs) {
  SceneOptions options = Drawing(kBricsProgId);
  options.viewOptions = R"("ucs": {"origin": [150, -80], "angle": 0.6},)";
  StartServer(options);
  StartRectiq(Settings(true, kBricsProgId));

  const std::string name = CorrectOnce();
  ASSERT_FALSE(name.empty());
  ExpectSheet(platform::LoadSourceRaster(Path("IMAGE\\" + name)));
  EXPECT_NE(Journal().find("WORLDUCS"), std::string::npos);
  EXPECT_FALSE(MessageBoxShown());
}

TEST_F(RectiqEndToEnd, CaptureRouteTakesAGpuDrawnViewFromTheScreen) {
  SceneOptions options = Drawing(kBricsProgId);
  options.viewOptions = R"("display": {"gpuDrawn": true},)";
  StartServer(options);
  StartRectiq(Settings(true, kBricsProgId));
  HWND drawing = WaitTopWindow(server_->Id(), L"SimcadServerFrame");
  ASSERT_TRUE(drawing);
  // What the test relies on: the drawing window's own pixels are black.
  const engine::Raster own = rectiq::testing::CaptureClientArea(drawing, 600, 480);
  EXPECT_EQ(std::vector<std::uint8_t>(own.Pixel(300, 240), own.Pixel(300, 240) + 3),
            (std::vector<std::uint8_t>{0, 0, 0}));

  const std::string name = CorrectOnce();
  ASSERT_FALSE(name.empty());
  ExpectSheet(platform::LoadSourceRaster(Path("IMAGE\\" + name)));
  EXPECT_FALSE(MessageBoxShown());
}

// rectiq.exe's window stays on top of all others. Lying over the drawing window, it must not be
// copied with it: it is minimised for the picking and comes back once the copy is taken.
TEST_F(RectiqEndToEnd, CaptureRouteLeavesTheMainWindowLyingOverTheDrawingOutOfTheCopy) {
  StartServer(Drawing(kBricsProgId));
  StartRectiq(Settings(true, kBricsProgId, 150, 120));
  HWND drawing = WaitTopWindow(server_->Id(), L"SimcadServerFrame");
  ASSERT_TRUE(drawing);
  RECT main{}, cad{}, overlap{};
  GetWindowRect(MainWindow(), &main);
  GetWindowRect(drawing, &cad);
  ASSERT_TRUE(IntersectRect(&overlap, &main, &cad)) << "the windows do not overlap";
  ASSERT_GT(overlap.right - overlap.left, 300);
  SaveScreenshot(GetDesktopWindow(), ArtifactPath("capture-overlap-before.png"));

  const std::string name = CorrectOnce();
  ASSERT_FALSE(name.empty());
  const engine::Raster corrected = platform::LoadSourceRaster(Path("IMAGE\\" + name));
  SaveScreenshot(GetDesktopWindow(), ArtifactPath("capture-overlap-after.png"));
  ExpectSheet(corrected);
  EXPECT_FALSE(MessageBoxShown());
}

// The export route of a product whose ProgID begins with AutoCAD: the CAD application writes
// its view as a bitmap beside rectiq.exe, and the tool corrects a crop of it.
TEST_F(RectiqEndToEnd, CaptureRouteExportsTheViewForAutoCad) {
  StartServer(Drawing(kAutoCadProgId));
  StartRectiq(Settings(true, kAutoCadProgId));
  const std::string name = CorrectOnce();
  ASSERT_FALSE(name.empty());
  ExpectSheet(platform::LoadSourceRaster(Path("IMAGE\\" + name)));
  const std::string journal = Journal();
  EXPECT_NE(journal.find("_.BMPOUT"), std::string::npos) << journal;
  EXPECT_TRUE(FileExists(Path("rectiq.bmp")));
}

// The target CAD dialog: another entry picked and renamed, OK; the caption names the new target,
// the list file holds the change, and at exit the settings file holds all seven keys.
TEST_F(RectiqEndToEnd, TargetCadDialogAndSettingsAtExit) {
  StartRectiq(Settings(true));
  PostClick(Button(L"CAD"));
  HWND dialog = WaitTopWindow(rectiq_->Id(), kFormClass, kDialogCaption);
  ASSERT_TRUE(dialog) << "the target CAD dialog did not open";
  HWND list = FindWindowExW(dialog, nullptr, L"LISTBOX", nullptr);
  ASSERT_TRUE(list);
  const std::vector<std::string> items = ListItems(list);
  ASSERT_GE(items.size(), 2u);
  const std::vector<HWND> fields = SingleLineEdits(dialog);
  ASSERT_EQ(fields.size(), 2u);
  // The current target is selected when the dialog opens.
  EXPECT_EQ(WindowTextUtf8(fields[1]), "BricscadApp.AcadApplication");
  SaveScreenshot(dialog, ArtifactPath("target-cad-dialog.png"));

  int other = 0;
  while (items[std::size_t(other)].find("\tBricscadApp.AcadApplication") != std::string::npos) {
    ++other;
  }
  SelectListItem(list, other);
  const std::string progId =
      items[std::size_t(other)].substr(items[std::size_t(other)].find('\t') + 1);
  EXPECT_EQ(WindowTextUtf8(fields[1]), progId);
  SetEditText(fields[0], "E2E CAD");
  PostClick(FindControl(dialog, L"BUTTON", L"変更"));
  // Waits on the list, not on the file: the dialog writes the file by a rename, which fails on
  // Windows while another process has the file open, so polling the file can break the save.
  // The list answers only once the click's handler, the save included, has returned.
  const std::string entry = "E2E CAD\t" + progId;
  EXPECT_TRUE(PollUntil([&] {
    const std::vector<std::string> now = ListItems(list);
    return std::find(now.begin(), now.end(), entry) != now.end();
  }));
  const std::string listFile = Path("TargetCAD_APIVersion.txt");
  EXPECT_NE(ReadFileText(listFile).find(entry + "\r\n"), std::string::npos)
      << ReadFileText(listFile);

  PostClick(FindControl(dialog, L"BUTTON", L"OK"));
  EXPECT_TRUE(PollUntil([&] { return !IsWindowVisible(dialog); }));
  EXPECT_EQ(WindowText(MainWindow()), std::wstring(kTitle) + L" [ E2E CAD ]");

  EXPECT_EQ(rectiq_->Close(), 0);
  const std::string settings = SettingsText(ReadFileText(Path("rectiq.ini")));
  for (const std::string& line :
       {std::string("Left=620"), std::string("Top=540"), "ProgID=" + progId,
        std::string("Name=E2E CAD"), std::string("DrawLine=1"), std::string("UseBicubic=0"),
        std::string("UseCapture=1")}) {
    EXPECT_NE(settings.find(line), std::string::npos) << line << " missing in\n" << settings;
  }
  for (const char* section : {"[Form]", "[TargetCAD]", "[Rectiq]"}) {
    EXPECT_NE(settings.find(section), std::string::npos) << section;
  }
}

// A CAD call that fails in every request: each request ends quietly, the window comes back to
// normal, nothing is written, and nothing is left behind in the process.
TEST_F(RectiqEndToEnd, FailingCadCallEndsEachRequestCleanly) {
  StartServer(Drawing(kBricsProgId, 4, "Coordinates"));
  StartRectiq(Settings(false, kBricsProgId));
  const auto request = [&](int number) {
    PostClick(Button(kSelectCaption));
    EXPECT_TRUE(PollUntil([&] {
      const std::string journal = Journal();
      return Count(journal, "Coordinates") >= number && MainNormal();
    })) << Diagnosis();
  };
  request(1);
  const ResourceCounts before = SettledCounts();
  for (int i = 2; i <= 4; ++i) request(i);
  const ResourceCounts after = SettledCounts();
  EXPECT_EQ(after.gdiObjects, before.gdiObjects);
  EXPECT_EQ(after.handles, before.handles);
  EXPECT_TRUE(OutputFiles().empty());
  EXPECT_EQ(StatusText(4), "");
  EXPECT_FALSE(MessageBoxShown());
  EXPECT_FALSE(FileExists(Path("rectiq-trace.log")));  // not asked for
}

// The trace a user sends us: with Trace=1 the request that a failing call ends leaves the calls
// (the COM objects behind them), the failure and the request's end in the file beside the settings.
TEST_F(RectiqEndToEnd, TraceRecordsWhyARequestEnded) {
  StartServer(Drawing(kBricsProgId, 1, "Coordinates"));
  std::string settings = Settings(false, kBricsProgId);
  settings.replace(settings.find("[Rectiq]\r\n"), 10, "[Rectiq]\r\nTrace=1\r\n");
  StartRectiq(settings);
  PostClick(Button(kSelectCaption));
  ASSERT_TRUE(PollUntil([&] { return Count(Journal(), "Coordinates") >= 1 && MainNormal(); }))
      << Diagnosis();
  EXPECT_EQ(rectiq_->Close(), 0);

  const std::string trace = ReadFileText(Path("rectiq-trace.log"));
  fs::copy_file(fs::path(WideFromUtf8(Path("rectiq-trace.log"))),
                fs::path(WideFromUtf8(ArtifactPath("TraceRecordsWhyARequestEnded.log"))),
                fs::copy_options::overwrite_existing);
  const std::string expected[] = {
      "start     CAD Rectiq2 - " RECTIQ_VERSION_TEXT ", settings file " + Path("rectiq.ini"),
      "request   Button6Click (select and correct) begins; target SimCAD (" +
          std::string(kBricsProgId) + "); capture off",
      "call      GetActiveObject(\"" + std::string(kBricsProgId) + "\") -> #1",
      "Call SelectOnScreen(&I2[](0), &VARIANT[](BSTR(\"IMAGE,*POLYLINE\")))",
      "Get Coordinates() failed: Coordinates: ",
      "swallowed RunCorrectionRequest: the request ends: Coordinates: ",
      "request   Button6Click (select and correct) ends",
  };
  std::size_t at = 0;
  for (const std::string& want : expected) {
    at = trace.find(want, at);
    ASSERT_NE(at, std::string::npos) << "missing, or out of order: " << want << "\n" << trace;
  }
  EXPECT_LT(trace.size(), std::size_t(1) << 20);
}

// The picked image's file lies about its size: the request shows one message box that says so,
// once the window is back, and writes nothing.
TEST_F(RectiqEndToEnd, UnreadableImageFileIsShownInAMessageBox) {
  StartServer(Drawing(kBricsProgId));
  // A PNG header declaring 30000 x 30000 pixels, and nothing after it.
  WriteFile("photo.png", std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\x75\x30\0\0\x75\x30"
                                     "\x08\x02\0\0\0\0\0\0\0",
                                     33));
  StartRectiq(Settings(false, kBricsProgId));
  PostClick(Button(kSelectCaption));
  HWND box = WaitTopWindow(rectiqId_, L"#32770", L"", std::chrono::seconds(60));
  ASSERT_TRUE(box) << Diagnosis();
  const std::string text = WindowTextUtf8(GetDlgItem(box, 0xFFFF));  // the box's static text
  EXPECT_TRUE(text.starts_with("画像ファイルを読み込めませんでした: ")) << text;
  EXPECT_NE(text.find(Path("photo.png")), std::string::npos) << text;
  EXPECT_TRUE(MainNormal()) << Diagnosis();
  SaveScreenshot(GetDesktopWindow(), ArtifactPath("unreadable-image-message.png"));
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(PollUntil([&] { return !MessageBoxShown(); })) << Diagnosis();
  EXPECT_TRUE(OutputFiles().empty());
  EXPECT_EQ(StatusText(4), "");
}

// The CAD application dies while the user picks: the request ends and the window comes back.
TEST_F(RectiqEndToEnd, CadApplicationGoneMidRequest) {
  StartServer(Drawing(kBricsProgId, 0));
  StartRectiq(Settings(false, kBricsProgId));
  PostClick(Button(kSelectCaption));
  ASSERT_TRUE(PollUntil([&] { return Journal().find("SelectOnScreen") != std::string::npos; }))
      << Diagnosis();
  EXPECT_TRUE(IsIconic(MainWindow())) << "the main window gives the drawing room while picking";
  server_->Kill();
  EXPECT_TRUE(PollUntil([&] { return MainNormal(); }, std::chrono::seconds(60)));
  EXPECT_TRUE(OutputFiles().empty());
  EXPECT_EQ(StatusText(4), "");
  // Still working: another request (no CAD application now) ends at once, window normal.
  PostClick(Button(kSelectCaption));
  EXPECT_TRUE(PollUntil([&] { return MainNormal(); }));
  EXPECT_FALSE(MessageBoxShown());
}

}  // namespace
}  // namespace rectiq::e2e

namespace rectiq::e2e {
namespace {

// The last drawing the server noted in its journal: "# drawing {scene as JSON}".
simcad::Scene LastDrawing(const std::string& journal) {
  const std::string mark = "# drawing ";
  const std::size_t at = journal.rfind(mark);
  if (at == std::string::npos) return {};
  const std::size_t end = journal.find('\n', at);
  return simcad::ParseScene(journal.substr(at + mark.size(), end - at - mark.size()));
}

// The view's pixel that shows the drawing point.
POINT PixelOf(const simcad::View& view, const simcad::Point& p) {
  return {LONG(std::floor(view.Column(p.x))), LONG(std::floor(view.Row(p.y)))};
}

// Every text the window and its controls show, by WM_GETTEXT.
std::vector<std::string> WindowTexts(HWND window) {
  std::vector<std::string> texts{WindowTextUtf8(window)};
  EnumChildWindows(
      window,
      [](HWND child, LPARAM found) {
        reinterpret_cast<std::vector<std::string>*>(found)->push_back(WindowTextUtf8(child));
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&texts));
  return texts;
}

class TryFolder : public RectiqEndToEnd, public ::testing::WithParamInterface<platform::Language> {
 protected:
  std::wstring Text(platform::TextKey key) const {
    return WideFromUtf8(platform::TextIn(key, GetParam()));
  }
};

// The release's try folder, as a person uses it: try-rectiq.cmd starts both programs, and the
// whole flow goes by clicks and keys only, with no scripted answer in the drawing: the image and
// the polyline picked in the drawing window and Enter, the corrected image attached at a click,
// the view zoomed out with the wheel, imgSize with a click on the attached image and its width
// typed. The drawing's state comes from the server's journal afterwards; each step leaves a
// screenshot among the artifacts. In each language, chosen in the settings file the command file
// leaves as it finds it; in English no control shows Japanese.
TEST_P(TryFolder, ByClicksAndKeysOnly) {
  const bool english = GetParam() == platform::Language::kEnglish;
  // The release's layout: the tool's folder, and try\ in it.
  const fs::path root(WideFromUtf8(folder_));
  const fs::path tryFolder = root / L"try";
  fs::create_directories(tryFolder);
  fs::copy_file(WideFromUtf8(WindowsPath(RECTIQ_E2E_SERVER_EXE)), tryFolder / L"simcad-server.exe");
  fs::copy_file(WideFromUtf8(WindowsPath(RECTIQ_E2E_TRY_CMD)), tryFolder / L"try-rectiq.cmd");
  fs::copy_file(WideFromUtf8(WindowsPath(RECTIQ_E2E_TRY_LIST)),
                tryFolder / L"TargetCAD_APIVersion.txt");
  const app::SamplePhoto sample = app::MakeSamplePhoto(app::MakeSamplePattern());
  platform::SaveCorrectedPng(sample.photo, Path("try\\sample-photo.png"));
  simcad::Scene scene = app::MakeSampleScene(sample, "sample-photo.png", "Rectiq.SimCAD", 600, 450);
  scene.drawingFolder = ".";  // as rectiq-sample-scene writes it
  simcad::SaveSceneFile(scene, Path("try\\sample-scene.json"));
  journalName_ = "try\\simcad-journal.txt";
  outputFolder_ = "try\\IMAGE";
  WriteFile("try\\rectiq.ini", std::string("[Form]\r\nLeft=10000\r\nTop=0\r\n[TargetCAD]\r\n") +
                                   "ProgID=Rectiq.SimCAD\r\nName=SimCAD (try)\r\n[Rectiq]\r\n" +
                                   (english ? "Language=en\r\n" : "Language=ja\r\n"));

  {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    std::wstring command = L"cmd.exe /c try-rectiq.cmd";
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               tryFolder.wstring().c_str(), &startup, &info));
    KernelHandle process(info.hProcess), thread(info.hThread);
    ASSERT_EQ(WaitForSingleObject(process.get(), 30000), WAIT_OBJECT_0);
  }
  HWND drawing = nullptr;
  ASSERT_TRUE(PollUntil([&] {
    drawing = AnyTopWindow(L"SimcadServerFrame");
    return drawing && AnyTopWindow(kFormClass);
  })) << "the two programs did not start";
  DWORD id = 0;
  GetWindowThreadProcessId(drawing, &id);
  server_.emplace(id);
  GetWindowThreadProcessId(AnyTopWindow(kFormClass), &rectiqId_);
  rectiq_.emplace(rectiqId_);
  ASSERT_TRUE(PollUntil([&] { return Journal().find("runs as") != std::string::npos; }));
  EXPECT_EQ(WindowText(MainWindow()), std::wstring(kTitle) + L" [ SimCAD (try) ]");
  const auto shot = [english](const std::string& name) {
    SaveScreenshot(GetDesktopWindow(),
                   ArtifactPath((english ? "try-en-" : "try-") + name + ".png"));
  };
  shot("1-started");
  const std::wstring select = Text(platform::TextKey::kSelectCaption);
  const std::wstring attach = Text(platform::TextKey::kAttachCaption);
  const std::wstring realSize = Text(platform::TextKey::kRealSizeCaption);

  // Select: the image (on the table, clear of the outline) and the polyline (an edge's middle).
  PostClick(Button(select.c_str()));
  ASSERT_TRUE(PollUntil([&] { return Journal().find("SelectOnScreen") != std::string::npos; }))
      << Diagnosis();
  const simcad::View& view = scene.view;
  const auto& image = scene.entities[0];
  const double c = std::cos(image.rotation), s = std::sin(image.rotation);
  const simcad::Point onTable{
      image.insertion.x + 0.05 * *image.imageWidth * c - 0.05 * *image.imageHeight * s,
      image.insertion.y + 0.05 * *image.imageWidth * s + 0.05 * *image.imageHeight * c, 0};
  const auto& outline = scene.entities[1].vertices;
  const simcad::Point edge{(outline[0].x + outline[1].x) / 2, (outline[0].y + outline[1].y) / 2, 0};
  for (const simcad::Point& p : {onTable, edge}) {
    const POINT pixel = PixelOf(view, p);
    PostLeftClick(drawing, pixel.x, pixel.y);
  }
  ASSERT_TRUE(
      PollUntil([&] { return WindowTextUtf8(drawing).find("Select") != std::string::npos; }));
  shot("2-picking");
  PostKey(drawing, VK_RETURN);
  std::string corrected;
  ASSERT_TRUE(PollUntil(
      [&] {
        const auto files = OutputFiles();
        if (files.size() != 1 || !MainNormal()) return false;
        corrected = Path(outputFolder_ + "\\" + files[0]);
        return StatusText(4) == corrected;
      },
      std::chrono::seconds(60)))
      << Diagnosis();
  const engine::Raster result = platform::LoadSourceRaster(corrected);
  shot("3-corrected");

  // Attach: the insertion point is a click in the drawing.
  PostClick(Button(attach.c_str()));
  const auto asks = [&](const char* prompt) {
    return PollUntil([&] { return WindowTextUtf8(drawing).find(prompt) != std::string::npos; });
  };
  ASSERT_TRUE(asks("Specify insertion point")) << Diagnosis();
  shot("4-attach-prompt");
  // The capture route zoomed the view to the outline.
  const simcad::View atAttach = LastDrawing(Journal()).view;
  PostLeftClick(drawing, 100, 400);
  const simcad::Point insertion = atAttach.DrawingPoint(100.5, 400.5);
  ASSERT_TRUE(PollUntil([&] {
    return Journal().find("# command done: \x1B\x1B(vl-cmdf \"_.-IMAGE\"") != std::string::npos &&
           MainNormal();
  })) << Diagnosis();
  // Zoomed out about the view's middle by six notches: the attached picture, a unit a pixel, is
  // larger than the view was.
  PostWheel(drawing, 300, 225, -6);
  ASSERT_TRUE(PollUntil([&] { return LastDrawing(Journal()).view.size > atAttach.size * 3; }));
  shot("5-attached");

  // imgSize: the attached image picked by a click, its real width typed.
  PostClick(Button(realSize.c_str()));
  ASSERT_TRUE(asks("Select a raster image")) << Diagnosis();
  const simcad::View zoomed = LastDrawing(Journal()).view;
  const POINT onAttached = PixelOf(zoomed, {insertion.x + 20, insertion.y + 20, 0});
  PostLeftClick(drawing, onAttached.x, onAttached.y);
  PostText(drawing, "200");
  ASSERT_TRUE(asks("Real width (type it or pick two points): 200")) << Diagnosis();
  shot("6-imgsize-width");
  PostKey(drawing, VK_RETURN);
  // Back from the taskbar, the main window paints its children after the request returns.
  ASSERT_TRUE(PollUntil([&] {
    return Journal().find("# command done: \x1B\x1BimgSize") != std::string::npos && MainNormal() &&
           Painted(MainWindow());
  })) << Diagnosis();
  shot("7-resized");

  // The drawing now: the sample's image and polyline, and the corrected image where it was
  // clicked, 200 units wide, its proportions kept, upright.
  const simcad::Scene now = LastDrawing(Journal());
  ASSERT_EQ(now.entities.size(), 3u) << Journal();
  const simcad::SceneEntity& attached = now.entities[2];
  EXPECT_EQ(attached.type, simcad::SceneEntity::Type::kImage);
  EXPECT_EQ(attached.file, corrected);
  EXPECT_NEAR(attached.insertion.x, insertion.x, 1e-9);
  EXPECT_NEAR(attached.insertion.y, insertion.y, 1e-9);
  EXPECT_DOUBLE_EQ(*attached.imageWidth, 200);
  EXPECT_NEAR(*attached.imageHeight, 200.0 * result.Height() / result.Width(), 1e-9);
  EXPECT_EQ(attached.rotation, 0);
  EXPECT_EQ(*attached.pixelWidth, result.Width());
  EXPECT_FALSE(MessageBoxShown());
  if (english) {
    for (const std::string& text : WindowTexts(MainWindow())) {
      EXPECT_FALSE(rectiq::testing::HoldsJapanese(text)) << text;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(InEachLanguage, TryFolder,
                         ::testing::Values(platform::Language::kJapanese,
                                           platform::Language::kEnglish),
                         [](const auto& info) {
                           return info.param == platform::Language::kJapanese ? "Japanese"
                                                                              : "English";
                         });

}  // namespace
}  // namespace rectiq::e2e
