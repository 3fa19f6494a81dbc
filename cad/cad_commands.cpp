#include "cad/cad_commands.h"

#include <cstdint>
#include <exception>

#include "cad/cad_connection.h"
#include "cad/dispatch.h"
#include "platform/desktop.h"
#include "platform/executable_path.h"
#include "platform/read_file.h"
#include "platform/trace.h"

namespace rectiq::cad {

namespace {

// How many busy answers a command waits through, 100 ms apart: the attachment waits for the
// user to place the image (about a minute), imgSize for a pick and a typed width (about two).
constexpr int kAttachMaxPolls = 601;
constexpr int kImageSizeMaxPolls = 1201;

// After the product's attach command (ProductRules) and the path: PAUSE lets the user pick the
// insertion point; then scale 1 and rotation 0. (princ) keeps the expression's value off the
// command line.
constexpr const char* kAttachSuffix = "\" PAUSE 1 0)(princ)";
constexpr const char* kLoadPrefix = "(load \"";
constexpr const char* kLoadSuffix = "\")(princ)";
constexpr const char* kLineEnd = "\r";

bool IsControlCharacter(unsigned char c) {
  return c < 0x20 || c == 0x7F;
}

// Attaches to the target CAD application, or tells the user why that failed.
bool ReachTargetCAD(const Target& target, Variant& app, CommandOutlets& window) {
  ConnectionFailure failure = ConnectionFailure::kNone;
  if (GetTargetCAD(target, app, true, &failure)) return true;
  ReportConnectionFailure(target, failure, window, window);
  return false;
}

}  // namespace

void TypeCommandLine(const Variant& document, const std::string& line) {
  platform::RecordTrace(platform::TraceKind::kTyped, platform::VisibleControls(line));
  document.AsDispatch()->Call("SendCommand", {Variant(kCancelRunningCommand + line)});
}

// AutoLISP reads \\ as one backslash and \" as a quote inside a string; every other character
// stands for itself except the control characters (and the escapes \n, \r, \t, \e, \nnn, which
// need a backslash and so cannot arise once backslashes are doubled). A path that still held a
// carriage return would end the typed line in the middle of the string and let the rest of the
// path run as commands: such a path is refused.
std::optional<std::string> EscapeLispPath(const std::string& path) {
  std::string escaped;
  escaped.reserve(path.size() + 8);
  for (const char c : path) {
    if (IsControlCharacter(static_cast<unsigned char>(c))) return std::nullopt;
    if (c == '\\' || c == '"') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::optional<std::string> AttachLine(const std::string& path, const ProductRules& rules) {
  const std::optional<std::string> escaped = EscapeLispPath(path);
  if (!escaped) return std::nullopt;
  return rules.attachCommand + *escaped + kAttachSuffix + kLineEnd;
}

std::optional<std::string> LoadLine(const std::string& path) {
  const std::optional<std::string> escaped = EscapeLispPath(path);
  if (!escaped) return std::nullopt;
  return kLoadPrefix + *escaped + kLoadSuffix + kLineEnd;
}

void AttachCorrectedImage(const Target& target, const std::string& path, CommandOutlets& window) {
  const std::optional<std::string> line = AttachLine(path, target.Rules());
  Variant app;
  if (line && platform::IsRegularFile(path) && ReachTargetCAD(target, app, window)) {
    window.MinimizeMainWindow();
    try {
      const DispatchPtr application = app.AsDispatch();
      const Variant document = GetActiveDocument(target, *application, window);
      // The CAD window must have the focus when the user is asked for the insertion point (the
      // user gives it where the application does not tell its window).
      if (const std::optional<std::int64_t> handle = ApplicationWindowHandle(*application)) {
        platform::CurrentDesktop().SetForegroundWindow(*handle);
      }
      TypeCommandLine(document, *line);
      WaitUntilCADIdle(target, app, kAttachMaxPolls, window);
    } catch (const std::exception& error) {
      // No document, a rejected call: the command ends without a word.
      platform::ReportSwallowed("AttachCorrectedImage: the command ends", error);
    }
  }
  // Also when nothing was sent: the window is always left in its normal state.
  window.RestoreMainWindow();
}

void ChangeImageRealSize(const Target& target, CommandOutlets& window) {
  std::optional<std::string> loadLine;
  try {
    const std::string file = platform::ExecutableFolder() + kImageSizeLispFile;
    if (platform::IsRegularFile(file)) loadLine = LoadLine(file);
  } catch (const std::exception& error) {
    // Where the executable lives cannot be told: as if the file were missing.
    platform::ReportSwallowed("ChangeImageRealSize: no imageSize.lsp", error);
  }
  if (!loadLine) return;

  Variant app;
  if (!ReachTargetCAD(target, app, window)) return;
  window.MinimizeMainWindow();
  try {
    const Variant document = GetActiveDocument(target, *app.AsDispatch(), window);
    // The CAD application queues both lines: imgSize runs once the file has been loaded.
    TypeCommandLine(document, *loadLine);
    TypeCommandLine(document, kRunImageSizeLine);
    WaitUntilCADIdle(target, app, kImageSizeMaxPolls, window);
  } catch (const std::exception& error) {
    // The command ends without a word.
    platform::ReportSwallowed("ChangeImageRealSize: the command ends", error);
  }
  window.RestoreMainWindow();
}

}  // namespace rectiq::cad
