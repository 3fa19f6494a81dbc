// The trace file: its lines, its cap and rotation, and that it never troubles the tool; the one
// place swallowed failures go; control characters made visible.

#include "platform/trace.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/utf8_path.h"
#include "tests/support/temp_folder.h"

namespace rectiq::platform {
namespace {

using ::testing::ElementsAre;

std::string ReadAll(const std::string& path) {
  std::ifstream in(PathFromUtf8(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at) + "<no CR LF>");
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

bool Exists(const std::string& path) {
  return std::filesystem::exists(PathFromUtf8(path));
}

class TraceFileTest : public ::testing::Test {
 protected:
  TempFolder folder;
  const std::string path = folder.File("rectiq-trace.log");
  const std::string oldPath = folder.File("rectiq-trace.old.log");
  VirtualClock clock;
  ClockSeam::ScopedOverride useClock{clock};
};

TEST_F(TraceFileTest, EachEventIsOneStampedLineAppendedToWhatWasThere) {
  {
    std::ofstream earlier(PathFromUtf8(path), std::ios::binary);
    earlier << "an earlier run\r\n";
  }
  TraceFile trace(path, oldPath);
  trace.Record(TraceKind::kStart, "CAD Rectiq2");
  clock.Advance(61'234);
  trace.Record(TraceKind::kCall, "#1 Get Name() -> BSTR(\"x\")");
  trace.Record(TraceKind::kTyped, "imgSize\\x0d");
  trace.Record(TraceKind::kShown, "log: 元画像");
  trace.Record(TraceKind::kSwallowed, "IsCADBusy: counted as idle: failed");
  trace.Record(TraceKind::kRequest, "Button9Click (real size) ends");
  EXPECT_THAT(LinesOf(ReadAll(path)),
              ElementsAre("an earlier run", "2024-03-15 14:25:30.000 start     CAD Rectiq2",
                          "2024-03-15 14:26:31.234 call      #1 Get Name() -> BSTR(\"x\")",
                          "2024-03-15 14:26:31.234 typed     imgSize\\x0d",
                          "2024-03-15 14:26:31.234 shown     log: 元画像",
                          "2024-03-15 14:26:31.234 swallowed IsCADBusy: counted as idle: failed",
                          "2024-03-15 14:26:31.234 request   Button9Click (real size) ends"));
  EXPECT_FALSE(Exists(oldPath));
}

// Lines of 50 bytes under a cap of 240: four fit, the fifth moves them to the old file; the next
// move replaces that file. Neither file ever holds more than the cap.
TEST_F(TraceFileTest, AFileAtItsCapMovesToTheOldFileWhichItReplaces) {
  TraceFile trace(path, oldPath, 240);
  const auto record = [&](int n) {
    // 24 bytes of stamp, 10 of kind, 14 of text and CR LF: 50 bytes.
    trace.Record(TraceKind::kCall,
                 std::string(n < 10 ? "event number0" : "event number") + std::to_string(n));
    EXPECT_LE(std::filesystem::file_size(PathFromUtf8(path)), 240u) << n;
  };
  for (int n = 1; n <= 4; ++n) record(n);
  EXPECT_EQ(LinesOf(ReadAll(path)).size(), 4u);
  EXPECT_FALSE(Exists(oldPath));

  record(5);
  EXPECT_EQ(LinesOf(ReadAll(path)).size(), 1u);
  EXPECT_EQ(LinesOf(ReadAll(oldPath)).size(), 4u);
  EXPECT_NE(ReadAll(oldPath).find("event number04"), std::string::npos);

  for (int n = 6; n <= 9; ++n) record(n);
  const std::vector<std::string> old = LinesOf(ReadAll(oldPath));
  ASSERT_EQ(old.size(), 4u);
  EXPECT_TRUE(old.front().ends_with("event number05"));
  EXPECT_TRUE(old.back().ends_with("event number08"));
  EXPECT_THAT(LinesOf(ReadAll(path)), ElementsAre(::testing::EndsWith("event number09")));
}

TEST_F(TraceFileTest, ARunawayTextIsCutAtACharacterAndSaysHowMuchWasLeftOut) {
  TraceFile trace(path, oldPath);
  // 3999 bytes, then a three-byte character across the 4000-byte limit, then 10 more bytes.
  const std::string text = std::string(3999, 'a') + "元" + std::string(10, 'b');
  trace.Record(TraceKind::kCall, text);
  const std::vector<std::string> lines = LinesOf(ReadAll(path));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].ends_with(std::string(3999, 'a') + " ... (13 more bytes)")) << lines[0];
}

// A folder that does not exist, or a folder where the file should be: the line is lost and the
// tool goes on; nothing throws and nothing else is created.
TEST_F(TraceFileTest, AFileThatCannotBeWrittenIsIgnored) {
  const std::string missing = folder.File("no such folder/rectiq-trace.log");
  std::filesystem::create_directory(PathFromUtf8(path));
  for (const std::string& where : {missing, path}) {
    SCOPED_TRACE(where);
    TraceFile trace(where, oldPath, 10);
    trace.Record(TraceKind::kCall, "lost");
    trace.Record(TraceKind::kCall, "lost again");
  }
  EXPECT_FALSE(Exists(missing));
  EXPECT_TRUE(std::filesystem::is_directory(PathFromUtf8(path)));
  EXPECT_FALSE(Exists(oldPath));
}

TEST(SwallowedFailures, GoToTheInstalledTraceAndNowhereWithoutOne) {
  const std::runtime_error error("SendCommand: rejected\r\n(0x80010001)");
  EXPECT_FALSE(TraceOn());
  ReportSwallowed("without a trace", error);  // nothing to see, nothing to fail

  RecordingTrace trace;
  {
    const TraceSeam::ScopedOverride use(trace);
    EXPECT_TRUE(TraceOn());
    ReportSwallowed("AttachCorrectedImage: the command ends", error);
  }
  ReportSwallowed("after it", error);
  EXPECT_THAT(trace.Events(),
              ElementsAre(RecordingTrace::Event{
                  TraceKind::kSwallowed,
                  "AttachCorrectedImage: the command ends: SendCommand: rejected\\x0d\\x0a"
                  "(0x80010001)"}));
}

TEST(VisibleControls, ShowsControlCharactersAndLeavesEverythingElse) {
  const struct {
    std::string text;
    std::string visible;
  } cases[] = {
      {"\x1B\x1B_.BMPOUT\r\"C:\\out\\a.bmp\"\r\r",
       "\\x1b\\x1b_.BMPOUT\\x0d\"C:\\out\\a.bmp\"\\x0d\\x0d"},
      {std::string("a\0b\tc\x7F", 6), "a\\x00b\\x09c\\x7f"},
      {"写真 ü ~", "写真 ü ~"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(VisibleControls(c.text), c.visible) << c.visible;
}

}  // namespace
}  // namespace rectiq::platform
