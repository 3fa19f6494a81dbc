#include "cad/cad_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cad/running_objects.h"
#include "cad/target_cad.h"
#include "engine/raster.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/executable_path.h"
#include "platform/utf8_path.h"
#include "simcad/application.h"
#include "simcad/bitmap_writer.h"
#include "simcad/command_line.h"
#include "tests/support/temp_folder.h"

namespace rectiq::cad {
namespace {

using ::testing::ElementsAre;

// Reads an AutoLISP string literal that starts at `text[0]` (the opening quote) the way the
// AutoLISP reader does: \\ is a backslash, \" a quote, \n \r \t \e and \nnn the usual escapes.
// Returns the string and sets `end` just past the closing quote; nothing when the literal is
// not closed on this line.
std::optional<std::string> ReadLispString(const std::string& text, std::size_t& end) {
  std::string value;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      end = i + 1;
      return value;
    }
    if (c == '\r' || c == '\n') return std::nullopt;  // the typed line ends here
    if (c != '\\') {
      value += c;
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case 'n':
        value += '\n';
        break;
      case 'r':
        value += '\r';
        break;
      case 't':
        value += '\t';
        break;
      case 'e':
        value += '\x1B';
        break;
      default:
        if (text[i] >= '0' && text[i] <= '7') {
          int code = 0;
          for (int digits = 0; digits < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7';
               ++digits, ++i) {
            code = code * 8 + (text[i] - '0');
          }
          --i;
          value += char(code);
        } else {
          value += text[i];
        }
    }
  }
  return std::nullopt;
}

struct EscapeCase {
  const char* label;
  std::string path;
  std::optional<std::string> escaped;  // nothing: refused
};

// Each path either reads back unchanged from the typed line, with the rest of the line being
// exactly the command's own text, or is refused.
TEST(CadCommandsTest, PathsAreEscapedSoThatTheTypedLineReadsThemBackUnchanged) {
  const EscapeCase cases[] = {
      {"backslashes doubled", R"(C:\Rectiq\IMAGE\240315142530.png)",
       R"(C:\\Rectiq\\IMAGE\\240315142530.png)"},
      {"trailing backslash", R"(C:\dir\)", R"(C:\\dir\\)"},
      {"nothing to escape", "/home/user/IMAGE/a b.png", "/home/user/IMAGE/a b.png"},
      {"quote escaped", R"(C:\a "quoted" name.png)", R"(C:\\a \"quoted\" name.png)"},
      {"quote closing the string early", R"(x.png" "y)", R"(x.png\" \"y)"},
      {"backslash before a quote", R"(C:\" (command "ERASE") ")",
       R"(C:\\\" (command \"ERASE\") \")"},
      {"escape letters stay letters", R"(C:\new\rect\t\e\101.png)",
       R"(C:\\new\\rect\\t\\e\\101.png)"},
      {"Japanese name", "C:\\画像\\補正.png", "C:\\\\画像\\\\補正.png"},
      {"empty", "", ""},
      {"carriage return refused", "C:\\a.png\r(command \"ERASE\" \"ALL\" \"\")\r", std::nullopt},
      {"line feed refused", "C:\\a\n.png", std::nullopt},
      {"tab refused", "C:\\a\t.png", std::nullopt},
      {"escape refused", "C:\\a\x1B.png", std::nullopt},
      {"delete refused", "C:\\a\x7F.png", std::nullopt},
      {"NUL refused", std::string("C:\\a\0.png", 9), std::nullopt},
  };
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(EscapeLispPath(c.path), c.escaped);

    const std::optional<std::string> line =
        AttachLine(c.path, ProductRulesFor("AutoCAD.Application"));
    ASSERT_EQ(line.has_value(), c.escaped.has_value());
    if (!line) continue;
    const std::string prefix = "(vl-cmdf \"_.-IMAGE\" \"_Attach\" ";
    ASSERT_EQ(line->substr(0, prefix.size()), prefix);
    std::size_t end = 0;
    const std::optional<std::string> read = ReadLispString(line->substr(prefix.size()), end);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, c.path);
    EXPECT_EQ(line->substr(prefix.size() + end), " PAUSE 1 0)(princ)\r");
  }
}

TEST(CadCommandsTest, AttachLineFormFollowsTheProduct) {
  struct Case {
    const char* progId;
    const char* prefix;
  };
  const Case cases[] = {
      {"BricscadApp.AcadApplication", "(vl-cmdf \"_.-IMAGEATTACH\" \""},
      {"BricscadApp.AcadApplication.24", "(vl-cmdf \"_.-IMAGEATTACH\" \""},
      {"MyBricsCAD.Application", "(vl-cmdf \"_.-IMAGEATTACH\" \""},             // at any position
      {"bricscadapp.acadapplication", "(vl-cmdf \"_.-IMAGE\" \"_Attach\" \""},  // exact case only
      {"BRICSCADAPP.ACADAPPLICATION", "(vl-cmdf \"_.-IMAGE\" \"_Attach\" \""},
      {"AutoCAD.Application.24", "(vl-cmdf \"_.-IMAGE\" \"_Attach\" \""},
      {"Gcad.Application", "(vl-cmdf \"_.-IMAGE\" \"_Attach\" \""},
      {"ZWCAD.Application", "(vl-cmdf \"_.-IMAGE\" \"_Attach\" \""},
      {"", "(vl-cmdf \"_.-IMAGE\" \"_Attach\" \""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progId);
    EXPECT_EQ(AttachLine(R"(C:\out\a.png)", Target(c.progId, "").Rules()),
              std::string(c.prefix) + R"(C:\\out\\a.png" PAUSE 1 0)(princ))" + "\r");
  }
}

TEST(CadCommandsTest, LoadLineQuotesTheEscapedPath) {
  EXPECT_EQ(LoadLine(R"(C:\Program Files\Rectiq\imageSize.lsp)"),
            R"((load "C:\\Program Files\\Rectiq\\imageSize.lsp")(princ))" + std::string("\r"));
  EXPECT_EQ(LoadLine("/opt/rectiq/imageSize.lsp"), "(load \"/opt/rectiq/imageSize.lsp\")(princ)\r");
  EXPECT_EQ(LoadLine("/opt/a\rb/imageSize.lsp"), std::nullopt);
  EXPECT_STREQ(kRunImageSizeLine, "imgSize\r");
}

// --- The commands against the simulated CAD application ---

// The main window's state changes, with the clock's time of each.
class RecordingWindow : public CommandOutlets {
 public:
  explicit RecordingWindow(platform::Clock& clock) : clock_(clock) {}
  void MinimizeMainWindow() override { Record("minimized"); }
  void RestoreMainWindow() override { Record("normal"); }
  void PumpMessages() override { ++pumps; }
  void AppendLog(const std::string& line) override { log.push_back(line); }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }

  int pumps = 0;
  std::vector<std::string> log;
  std::vector<std::string> messages;

  std::vector<std::string> states;
  std::vector<std::int64_t> ticks;

 private:
  void Record(const char* state) {
    states.push_back(state);
    ticks.push_back(clock_.TickMs());
  }
  platform::Clock& clock_;
};

class CadCommandFlowTest : public ::testing::Test {
 protected:
  void Start(const std::string& progId,
             simcad::CommandLanguage language = simcad::CommandLanguage::kEnglish) {
    target_ = Target(progId, "SimCAD");
    simcad::Personality personality = simcad::Personality::ForProgID(progId);
    personality.language = language;
    application_ = simcad::Application::Create(progId, personality);
    application_->RegisterIn(runningObjects_);
  }
  simcad::Document& Document() { return *application_->ActiveDocument(); }
  simcad::CommandLine& CommandLine() { return Document().GetCommandLine(); }
  simcad::Journal& Journal() { return application_->GetJournal(); }
  std::vector<std::string> TypedLines() {
    std::vector<std::string> lines;
    for (const simcad::CommandRecord& record : CommandLine().History())
      lines.push_back(record.line);
    return lines;
  }

  // UTF-8 path of `name` in the executable's folder.
  std::string File(const std::string& name) const {
    return platform::Utf8FromPath(folder_ / platform::PathFromUtf8(name));
  }
  std::string WriteImage(const std::string& name) const {
    simcad::WriteBitmapFile(engine::Raster(4, 3), File(name));
    return File(name);
  }
  // The imageSize.lsp this project ships, beside the executable.
  void ShipImageSizeLisp() const {
    std::filesystem::copy_file(platform::PathFromUtf8(RECTIQ_DIST_DIR "/imageSize.lsp"),
                               platform::PathFromUtf8(File("imageSize.lsp")));
  }
  std::shared_ptr<simcad::RasterImage> AddImage(double width, double height) {
    return Document().GetDrawing().AddRasterImage({.file = File("photo.bmp"),
                                                   .origin = {5, 7, 0},
                                                   .imageWidth = width,
                                                   .imageHeight = height,
                                                   .pixelWidth = 640,
                                                   .pixelHeight = 480});
  }

  platform::VirtualClock clock_;
  platform::RecordingDesktop desktop_;
  InProcessRunningObjects runningObjects_;
  RecordingWindow window_{clock_};
  std::shared_ptr<simcad::Application> application_;
  Target target_ = Target::Default();
  const platform::TempFolder temporary_;
  const std::filesystem::path& folder_ = temporary_.Path();

 private:
  platform::ClockSeam::ScopedOverride clockOverride_{clock_};
  platform::DesktopSeam::ScopedOverride desktopOverride_{desktop_};
  RunningObjectsSeam::ScopedOverride runningObjectsOverride_{runningObjects_};
  platform::FixedExecutableLocation executable_{File("rectiq.exe")};
  platform::ExecutableLocationSeam::ScopedOverride executableOverride_{executable_};
};

// The CAD application reads the typed path back exactly, in both product forms, and attaches
// that file where the user picks.
TEST_F(CadCommandFlowTest, AttachTypesOneLineAndWaitsWhileTheUserPlacesTheImage) {
#ifdef _WIN32
  const std::string name = "corrected image.bmp";  // the folder's path brings the backslashes
#else
  const std::string name = R"(IMAGE\2403 "corrected".bmp)";
#endif
  for (const char* progId : {"BricscadApp.AcadApplication", "AutoCAD.Application.24"}) {
    SCOPED_TRACE(progId);
    Start(progId);
    application_->SetWindowHandle(0x0000000500030A10LL);
    const std::string path = WriteImage(name);
    CommandLine().Script().insertionPoints.push_back(simcad::Point{10, 20, 0});
    CommandLine().Script().attachBusyPolls = 3;
    platform::VirtualClock clock;
    platform::ClockSeam::ScopedOverride clockOverride(clock);
    RecordingWindow window(clock);
    desktop_.foreground.clear();

    AttachCorrectedImage(target_, path, window);

    EXPECT_THAT(TypedLines(),
                ElementsAre(kCancelRunningCommand + *AttachLine(path, ProductRulesFor(progId))));
    ASSERT_EQ(CommandLine().History().size(), 1u);
    EXPECT_EQ(CommandLine().History()[0].status, simcad::CommandStatus::kDone);
    const auto& entities = Document().GetDrawing().Entities();
    ASSERT_EQ(entities.size(), 1u);
    const auto attached = std::dynamic_pointer_cast<simcad::RasterImage>(entities[0]);
    ASSERT_TRUE(attached);
    EXPECT_EQ(attached->File(), path);
    EXPECT_EQ(attached->Origin(), (simcad::Point{10, 20, 0}));

    // Brought forward by the attachment and once more before typing.
    EXPECT_THAT(desktop_.foreground, ElementsAre(0x30A10, 0x30A10));
    EXPECT_THAT(window.states, ElementsAre("minimized", "normal"));
    // 100 ms after activation, 200 ms before the first poll, three busy polls of 100 ms.
    EXPECT_THAT(window.ticks, ElementsAre(100, 100 + 200 + 3 * 100));
    const std::vector<std::string> calls = Journal().Calls();
    const auto send = std::find(calls.begin(), calls.end(), "Document.SendCommand");
    ASSERT_NE(send, calls.end());
    EXPECT_EQ(*(send - 2), "Application.ActiveDocument");
    EXPECT_EQ(*(send - 1), "Application.HWND");
  }
}

// Nothing is sent, the CAD application is not even asked, and the window stays normal.
TEST_F(CadCommandFlowTest, AttachWithoutAFileToAttachSendsNothing) {
  Start("BricscadApp.AcadApplication");
  std::filesystem::create_directory(platform::PathFromUtf8(File("folder.png")));
  struct Case {
    const char* label;
    std::string path;
  };
  std::vector<Case> cases = {
      {"empty output path", ""},
      {"no such file", File("missing.png")},
      {"a folder", File("folder.png")},
  };
#ifndef _WIN32
  // Such a file can exist here; its name could end the typed line early, so it is refused.
  cases.push_back({"control character", WriteImage("a.bmp\r(command \"ERASE\" \"ALL\" \"\")")});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RecordingWindow window(clock_);
    AttachCorrectedImage(target_, c.path, window);
    EXPECT_THAT(window.states, ElementsAre("normal"));
    EXPECT_TRUE(Journal().Entries().empty());
    EXPECT_TRUE(desktop_.foreground.empty());
  }
}

TEST_F(CadCommandFlowTest, NoRunningCADApplicationMeansNothingIsSent) {
  runningObjects_.RegisterProgID("BricscadApp.AcadApplication");
  const Target target("BricscadApp.AcadApplication", "BricsCAD");
  const std::string image = WriteImage("a.bmp");
  ShipImageSizeLisp();

  AttachCorrectedImage(target, image, window_);
  ChangeImageRealSize(target, window_);

  EXPECT_THAT(window_.states, ElementsAre("normal"));  // the real-size command leaves it alone
  EXPECT_TRUE(desktop_.foreground.empty());
  // Each says why in the log list; a CAD application not started yet is no reason for a box.
  const std::string line =
      "CAD アプリケーションが起動していません: BricsCAD (BricscadApp.AcadApplication)";
  EXPECT_THAT(window_.log, ElementsAre(line, line));
  EXPECT_TRUE(window_.messages.empty());
}

// A family that does not tell its window handle: the user gives the CAD window the focus, the
// line is typed all the same.
TEST_F(CadCommandFlowTest, AttachGoesOnWhereTheApplicationHasNoWindowHandle) {
  Start("ZWCAD.Application");
  application_->GetPersonality().hwnd = simcad::Availability::kAbsent;
  const std::string path = WriteImage("a.bmp");
  CommandLine().Script().insertionPoints.push_back(simcad::Point{1, 2, 0});

  AttachCorrectedImage(target_, path, window_);

  EXPECT_THAT(TypedLines(), ElementsAre(kCancelRunningCommand +
                                        *AttachLine(path, ProductRulesFor("ZWCAD.Application"))));
  EXPECT_EQ(Document().GetDrawing().Entities().size(), 1u);
  EXPECT_TRUE(desktop_.foreground.empty());
  EXPECT_TRUE(window_.log.empty());
  EXPECT_THAT(window_.states, ElementsAre("minimized", "normal"));
}

TEST_F(CadCommandFlowTest, RealSizeLoadsTheShippedFileAndRunsImgSize) {
  Start("BricscadApp.AcadApplication");
  ShipImageSizeLisp();
  const auto image = AddImage(640, 480);
  CommandLine().Script().imageSizeAnswers.push_back(simcad::ImageSizeAnswer{image, 800});
  CommandLine().Script().imageSizeBusyPolls = 5;

  ChangeImageRealSize(target_, window_);

  EXPECT_THAT(TypedLines(), ElementsAre(kCancelRunningCommand + *LoadLine(File("imageSize.lsp")),
                                        "\x1B\x1BimgSize\r"));
  for (const simcad::CommandRecord& record : CommandLine().History()) {
    EXPECT_EQ(record.status, simcad::CommandStatus::kDone) << record.line << record.message;
  }
  EXPECT_DOUBLE_EQ(image->ImageWidth(), 800);
  EXPECT_DOUBLE_EQ(image->ImageHeight(), 600);
  // Both lines typed one after the other, without waiting in between.
  const std::vector<std::string> calls = Journal().Calls();
  const auto send = std::find(calls.begin(), calls.end(), "Document.SendCommand");
  ASSERT_NE(send, calls.end());
  EXPECT_EQ(*(send + 1), "Document.SendCommand");
  EXPECT_EQ(Journal().Count("Document.SendCommand"), 2);
  EXPECT_THAT(window_.states, ElementsAre("minimized", "normal"));
  EXPECT_THAT(window_.ticks, ElementsAre(100, 100 + 200 + 5 * 100));
}

// The typed lines work where the plain English ones would not: in a localized version, which
// knows commands and options by their global names (and local ones of its own), and with a
// command the user left waiting for input, which the lines cancel first.
TEST_F(CadCommandFlowTest, BothCommandsWorkLocalizedAndAfterACommandLeftWaiting) {
  ShipImageSizeLisp();
  const std::string path = WriteImage("a.bmp");
  struct Case {
    const char* progId;
    simcad::CommandLanguage language;
    bool lineWaiting;
  };
  const Case cases[] = {
      {"BricscadApp.AcadApplication", simcad::CommandLanguage::kGerman, false},
      {"AutoCAD.Application.24", simcad::CommandLanguage::kGerman, false},
      {"BricscadApp.AcadApplication", simcad::CommandLanguage::kEnglish, true},
      {"AutoCAD.Application.24", simcad::CommandLanguage::kGerman, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.progId) + (c.lineWaiting ? ", LINE waiting" : ""));
    Start(c.progId, c.language);
    const auto image = AddImage(640, 480);
    CommandLine().Script().insertionPoints.push_back(simcad::Point{10, 20, 0});
    CommandLine().Script().imageSizeAnswers.push_back(simcad::ImageSizeAnswer{image, 800});
    if (c.lineWaiting) CommandLine().LeaveCommandWaiting("LINE");
    const std::size_t before = CommandLine().History().size();

    AttachCorrectedImage(target_, path, window_);
    ChangeImageRealSize(target_, window_);

    ASSERT_EQ(CommandLine().History().size(), before + 3);
    for (std::size_t i = before; i < before + 3; ++i) {
      const simcad::CommandRecord& record = CommandLine().History()[i];
      EXPECT_EQ(record.status, simcad::CommandStatus::kDone) << record.line << record.message;
    }
    if (c.lineWaiting) {
      EXPECT_EQ(CommandLine().History()[0].status, simcad::CommandStatus::kCancelled);
    }
    ASSERT_EQ(Document().GetDrawing().Entities().size(), 2u);
    EXPECT_EQ(Document().GetDrawing().Entities()[1]->Get("ImageFile"), simcad::Variant(path));
    EXPECT_DOUBLE_EQ(image->ImageWidth(), 800);
  }
}

TEST_F(CadCommandFlowTest, RealSizeWithoutTheLispFileDoesNothing) {
  Start("BricscadApp.AcadApplication");
  ChangeImageRealSize(target_, window_);
  EXPECT_TRUE(window_.states.empty());
  EXPECT_TRUE(Journal().Entries().empty());
}

// A CAD application that stays busy: the window comes back once the wait reaches its bound.
TEST_F(CadCommandFlowTest, WaitsEndAtTheirBoundWhileTheCADApplicationStaysBusy) {
  struct Case {
    const char* label;
    bool attach;
    int maxPolls;
  };
  for (const Case& c : {Case{"attach", true, 601}, Case{"real size", false, 1201}}) {
    SCOPED_TRACE(c.label);
    Start("BricscadApp.AcadApplication");
    application_->Busy().BusyForever(true);
    platform::VirtualClock clock;
    platform::ClockSeam::ScopedOverride clockOverride(clock);
    RecordingWindow window(clock);
    if (c.attach) {
      AttachCorrectedImage(target_, WriteImage("a.bmp"), window);
    } else {
      if (!std::filesystem::exists(platform::PathFromUtf8(File("imageSize.lsp")))) {
        ShipImageSizeLisp();
      }
      ChangeImageRealSize(target_, window);
    }
    EXPECT_EQ(Journal().Count("AcadState.IsQuiescent"), c.maxPolls);
    // The main window's messages go through its own pump after each busy poll.
    EXPECT_EQ(window.pumps, c.maxPolls);
    EXPECT_THAT(window.states, ElementsAre("minimized", "normal"));
    EXPECT_EQ(window.ticks.back(), 100 + 200 + std::int64_t(c.maxPolls) * 100);
    EXPECT_EQ(clock.TotalSleptMs(), 100 + 200 + std::int64_t(c.maxPolls) * 100);
  }
}

// A failing automation call ends the command quietly and the window comes back.
TEST_F(CadCommandFlowTest, FailingCallEndsTheCommandWithTheWindowNormal) {
  ShipImageSizeLisp();
  for (const char* failing : {"ActiveDocument", "SendCommand"}) {
    for (const bool attach : {true, false}) {
      SCOPED_TRACE(std::string(failing) + (attach ? ", attach" : ", real size"));
      Start("BricscadApp.AcadApplication");
      application_->FailMember(failing);
      RecordingWindow window(clock_);
      if (attach) {
        AttachCorrectedImage(target_, WriteImage("a.bmp"), window);
      } else {
        ChangeImageRealSize(target_, window);
      }
      EXPECT_THAT(window.states, ElementsAre("minimized", "normal"));
      EXPECT_TRUE(CommandLine().History().empty());
      EXPECT_EQ(Journal().Count("IsQuiescent"), 0);
    }
  }
}

}  // namespace
}  // namespace rectiq::cad
