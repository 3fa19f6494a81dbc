/*
 * Drives a Windows program from outside, the way a user would: it starts or opens a process, finds
 * that process's windows, and reads or operates their controls through window messages. Process
 * ids lead to top-level windows, and those serve as parents for the control searches. Posted input
 * returns before the target has handled it, so a caller has to wait for the effect, for example
 * with PollUntil. Sent messages instead wait for the answer and throw when none comes in time.
 */
#include "tests/e2e/harness.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/win32/wide_text.h"

namespace rectiq::e2e {

namespace {

using platform::win32::Utf8FromWide;
using platform::win32::WideFromUtf8;

// Messages to another process's windows: a hung window must fail the test, not hang it.
constexpr UINT kSendTimeoutMs = 10000;

// Returns the window's own answer to the message, kept apart from whether the call succeeded: a
// timeout, a hung window or an invalid handle throws, while an answer of 0 is an ordinary result.
LRESULT SendWithin(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kSendTimeoutMs,
                           &result)) {
    throw std::runtime_error("window does not answer message " + std::to_string(message));
  }
  return LRESULT(result);
}

// A command line argument quoted as CommandLineToArgvW reads it back.
std::wstring Quoted(const std::wstring& arg) {
  std::wstring quoted = L"\"";
  int backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      // Held back, because how a run of backslashes is written depends on the character that
      // follows it.
      ++backslashes;
      continue;
    }
    // Before a quote, each backslash is doubled and one more escapes the quote: one backslash and
    // a quote become three backslashes and a quote. Before other characters backslashes stay as
    // they are.
    if (c == L'"') {
      quoted.append(std::size_t(backslashes) * 2 + 1, L'\\');
    } else {
      quoted.append(std::size_t(backslashes), L'\\');
    }
    backslashes = 0;
    quoted += c;
  }
  quoted.append(std::size_t(backslashes) * 2, L'\\');
  return quoted + L"\"";
}

// The caption the window system keeps for a window; asks the window nothing, so it is safe inside
// an enumeration of other processes' windows.
std::wstring Caption(HWND window) {
  // Longer captions are cut to 511 characters plus the terminator, so a longer search text can't
  // match.
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

std::wstring ClassName(HWND window) {
  wchar_t name[128] = {};
  GetClassNameW(window, name, 128);
  return name;
}

}  // namespace

std::string WindowsPath(std::string path) {
  // An absolute Unix path goes to Z:, which Wine maps to the root by default: /tmp/a.png becomes
  // Z:\tmp\a.png. Relative paths only get their slashes turned.
  if (!path.empty() && path.front() == '/') path = "Z:" + path;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

bool PollUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    // One last check at the deadline catches a condition that came true since the check above.
    // Even a zero timeout therefore tests the condition, and done must bear repeated calls.
    if (std::chrono::steady_clock::now() >= end) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

ChildProcess::ChildProcess(const std::string& executable, const std::vector<std::string>& args,
                           const std::string& workingFolder) {
  const std::wstring program = WideFromUtf8(executable);
  std::wstring commandLine = Quoted(program);
  for (const std::string& arg : args) commandLine += L" " + Quoted(WideFromUtf8(arg));
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  const std::wstring folder = WideFromUtf8(workingFolder);
  // CreateProcessW may write into the command line, hence the mutable buffer. An empty folder
  // passes null, which gives the child the caller's current directory.
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
    throw std::runtime_error("cannot start " + executable + " (error " +
                             std::to_string(GetLastError()) + ")");
  }
  const KernelHandle thread(info.hThread);
  process_.reset(info.hProcess);
  id_ = info.dwProcessId;
}

ChildProcess::ChildProcess(DWORD processId) : id_(processId) {
  // The rights match later use: terminating for Kill, querying for the exit code, synchronizing
  // for the waits.
  process_.reset(
      OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, processId));
  if (!process_) throw std::runtime_error("cannot open process " + std::to_string(processId));
}

// Asks the process to close first and terminates it only if it is still there after five seconds.
// This applies equally to a process that was opened by id rather than started here.
ChildProcess::~ChildProcess() {
  if (Running() && Close(std::chrono::seconds(5)) == -1) Kill();
}

bool ChildProcess::Running() const {
  return WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT;
}

int ChildProcess::Close(std::chrono::milliseconds timeout) {
  // The windows the user sees; hidden helper windows (COM's, tooltips) go with the process.
  for (HWND window : TopWindows(id_, L"")) PostMessageW(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process_.get(), DWORD(timeout.count())) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  GetExitCodeProcess(process_.get(), &code);
  return int(code);
}

void ChildProcess::Kill() {
  TerminateProcess(process_.get(), 99);
  // Termination only begins with the call above; the wait lets the process really end before the
  // caller goes on.
  WaitForSingleObject(process_.get(), 10000);
}

std::vector<HWND> TopWindows(DWORD processId, const std::wstring& className,
                             const std::wstring& caption, bool visibleOnly) {
  struct Search {
    DWORD processId;
    const std::wstring* className;
    const std::wstring* caption;
    bool visibleOnly;
    std::vector<HWND> found;
  } search{processId, &className, &caption, visibleOnly, {}};
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(param);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != s.processId) return TRUE;
        if (s.visibleOnly && !IsWindowVisible(window)) return TRUE;
        if (!s.className->empty() && ClassName(window) != *s.className) return TRUE;
        if (!s.caption->empty() && Caption(window) != *s.caption) return TRUE;
        s.found.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND AnyTopWindow(const std::wstring& className) {
  for (HWND window = FindWindowExW(nullptr, nullptr, className.c_str(), nullptr); window;
       window = FindWindowExW(nullptr, window, className.c_str(), nullptr)) {
    if (IsWindowVisible(window)) return window;
  }
  return nullptr;
}

HWND WaitTopWindow(DWORD processId, const std::wstring& className, const std::wstring& caption,
                   std::chrono::milliseconds timeout) {
  HWND found = nullptr;
  PollUntil(
      [&] {
        const auto windows = TopWindows(processId, className, caption);
        // Reset on every poll, so the result reflects the last look and is null after a timeout.
        found = windows.empty() ? nullptr : windows.front();
        return found != nullptr;
      },
      timeout);
  return found;
}

// Looks at direct children only and returns the first exact match. The text compared is the
// caption, which suits buttons and labels but not the contents of another process's edit box.
HWND FindControl(HWND parent, const std::wstring& className, const std::wstring& text) {
  for (HWND child = FindWindowExW(parent, nullptr, className.c_str(), nullptr); child;
       child = FindWindowExW(parent, child, className.c_str(), nullptr)) {
    if (Caption(child) == text) return child;
  }
  return nullptr;
}

// True once neither the window nor any descendant has an area waiting to be repainted. The first
// child with one ends the enumeration.
bool Painted(HWND window) {
  if (GetUpdateRect(window, nullptr, FALSE)) return false;
  bool painted = true;
  EnumChildWindows(
      window,
      [](HWND child, LPARAM all) {
        if (!GetUpdateRect(child, nullptr, FALSE)) return TRUE;
        *reinterpret_cast<bool*>(all) = false;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&painted));
  return painted;
}

std::vector<HWND> SingleLineEdits(HWND parent) {
  struct Placed {
    HWND window;
    POINT at;
  };
  std::vector<Placed> edits;
  for (HWND child = FindWindowExW(parent, nullptr, L"EDIT", nullptr); child;
       child = FindWindowExW(parent, child, L"EDIT", nullptr)) {
    if (!IsWindowVisible(child) || (GetWindowLongW(child, GWL_STYLE) & ES_MULTILINE)) continue;
    RECT rect;
    GetWindowRect(child, &rect);
    edits.push_back({child, {rect.left, rect.top}});
  }
  // Reading order, by screen position: edits at (300,40), (10,80) and (10,40) come back as
  // (10,40), (300,40), (10,80). Tops one pixel apart already count as different rows.
  std::sort(edits.begin(), edits.end(), [](const Placed& a, const Placed& b) {
    return a.at.y != b.at.y ? a.at.y < b.at.y : a.at.x < b.at.x;
  });
  std::vector<HWND> windows;
  for (const Placed& p : edits) windows.push_back(p.window);
  return windows;
}

std::wstring WindowText(HWND window) {
  const auto length = SendWithin(window, WM_GETTEXTLENGTH, 0, 0);
  std::wstring text(std::size_t(length) + 1, L'\0');
  const auto copied = SendWithin(window, WM_GETTEXT, WPARAM(text.size()), LPARAM(text.data()));
  // The length may be larger than the text really is, so the count actually copied, without the
  // terminator, decides the size.
  text.resize(std::size_t(copied));
  return text;
}

std::string WindowTextUtf8(HWND window) {
  return Utf8FromWide(WindowText(window));
}

void SetEditText(HWND edit, const std::string& utf8) {
  const std::wstring text = WideFromUtf8(utf8);
  SendWithin(edit, WM_SETTEXT, 0, LPARAM(text.c_str()));
}

void PostLeftClick(HWND window, int column, int row) {
  PostMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(column, row));
  PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(column, row));
  PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(column, row));
}

void PostText(HWND window, const std::string& utf8) {
  // One message per UTF-16 unit, so a character outside the basic plane arrives as two surrogates
  // in order.
  for (const wchar_t c : WideFromUtf8(utf8)) PostMessageW(window, WM_CHAR, WPARAM(c), 1);
}

void PostKey(HWND window, WPARAM key) {
  PostMessageW(window, WM_KEYDOWN, key, 1);
  // The bits say repeat count 1, key previously down, key now released.
  PostMessageW(window, WM_KEYUP, key, LPARAM(0xC0000001));
}

void PostWheel(HWND window, int column, int row, int notches) {
  POINT screen{column, row};
  // Wheel messages carry screen coordinates, unlike the button messages of PostLeftClick. Two
  // notches send a delta of 240.
  ClientToScreen(window, &screen);
  PostMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(0, notches * WHEEL_DELTA),
               MAKELPARAM(screen.x, screen.y));
}

void PostClick(HWND button) {
  // Sends the parent the notification a click would cause. Posting keeps the caller free even if
  // the handler opens a modal dialog.
  PostMessageW(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
               LPARAM(button));
}

void SetCheck(HWND box, bool checked) {
  SendWithin(box, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  // BM_SETCHECK doesn't notify the parent, so that is done here, after the change, for the handler
  // to find the new state.
  SendWithin(GetParent(box), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box), BN_CLICKED), LPARAM(box));
}

bool IsChecked(HWND box) {
  return SendWithin(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void SelectListItem(HWND list, int index) {
  // Selecting by message raises no LBN_SELCHANGE either, so the parent is told separately.
  SendWithin(list, LB_SETCURSEL, WPARAM(index), 0);
  SendWithin(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE),
             LPARAM(list));
}

std::vector<std::string> ListItems(HWND list) {
  std::vector<std::string> items;
  const auto count = SendWithin(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    const auto length = SendWithin(list, LB_GETTEXTLEN, WPARAM(i), 0);
    std::wstring text(std::size_t(length) + 1, L'\0');
    const auto copied = SendWithin(list, LB_GETTEXT, WPARAM(i), LPARAM(text.data()));
    // LB_GETTEXT answers a negative value on error, which becomes an empty item.
    text.resize(std::size_t(std::max<LRESULT>(copied, 0)));
    items.push_back(Utf8FromWide(text));
  }
  return items;
}

ResourceCounts CountResources(HANDLE process) {
  ResourceCounts counts;
  counts.gdiObjects = GetGuiResources(process, GR_GDIOBJECTS);
  GetProcessHandleCount(process, &counts.handles);
  return counts;
}

std::string ReadFileText(const std::string& path) {
  // Binary mode keeps line endings as stored. A file that can't be opened reads as an empty
  // string, so FileExists is needed to tell the two apart.
  std::ifstream file(std::filesystem::path(WideFromUtf8(path)), std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

bool FileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(WideFromUtf8(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace rectiq::e2e
