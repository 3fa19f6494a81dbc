#pragma once
// What the end-to-end tests use to run rectiq.exe against simcad-server.exe in another process
// and to work its windows the way a user would: processes that end with the test, windows found
// by process, class and caption, clicks and text through window messages, bounded polling.

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/system_handles.h"

namespace rectiq::e2e {

using KernelHandle = platform::win32::UniqueKernelHandle;

// A path as this (Windows) process opens it: a Unix absolute path from the build becomes the
// Z: drive path that Wine maps to it.
std::string WindowsPath(std::string path);

// Calls `done` until it answers true or `timeout` has passed; answers the last answer. The
// pause between tries is short: it only keeps the loop from spinning while another process works.
bool PollUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));

// A started program, ended when this goes: asked to close first (WM_CLOSE to its windows), then
// terminated when it does not end in time.
class ChildProcess {
 public:
  ChildProcess(const std::string& executable, const std::vector<std::string>& args,
               const std::string& workingFolder);
  // A program another one started (a command file's), ended when this goes as a child is.
  explicit ChildProcess(DWORD processId);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  DWORD Id() const { return id_; }
  HANDLE Handle() const { return process_.get(); }
  bool Running() const;
  // Posts WM_CLOSE to its visible top-level windows and waits for it to end; its exit code, or -1
  // when it is still running after `timeout`.
  int Close(std::chrono::milliseconds timeout = std::chrono::seconds(15));
  // Ends it at once (a crashed CAD application); waits until it is gone.
  void Kill();

 private:
  KernelHandle process_;
  DWORD id_ = 0;
};

// Top-level windows of process `processId` of `className`, optionally with `caption` (empty:
// any); visible ones only when `visibleOnly`.
std::vector<HWND> TopWindows(DWORD processId, const std::wstring& className,
                             const std::wstring& caption = L"", bool visibleOnly = true);
// A visible top-level window of `className` in any process; null when there is none.
HWND AnyTopWindow(const std::wstring& className);
// Polls TopWindows until one is there; null after the timeout.
HWND WaitTopWindow(DWORD processId, const std::wstring& className,
                   const std::wstring& caption = L"",
                   std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Whether `window` and all its child windows have painted what was last invalidated (no update
// region left): a window just restored from the taskbar draws its children only after this.
bool Painted(HWND window);

// The child control of `parent` with this class and window text; null when there is none.
HWND FindControl(HWND parent, const std::wstring& className, const std::wstring& text);
// The visible single-line EDIT controls of `parent`, top to bottom, left to right: how the main
// window's four status fields are told apart (Edit3, Edit4, Edit1, Edit2).
std::vector<HWND> SingleLineEdits(HWND parent);

std::wstring WindowText(HWND window);  // WM_GETTEXT: works across processes, also for EDITs
std::string WindowTextUtf8(HWND window);
void SetEditText(HWND edit, const std::string& utf8);  // WM_SETTEXT; the EDIT reports EN_CHANGE

// A click of the left mouse button at `column`, `row` of the window's client area, keys typed into
// it (characters as WM_CHAR) and a key pressed (WM_KEYDOWN, which the window's loop translates):
// queued as the window system queues a person's input.
void PostLeftClick(HWND window, int column, int row);
void PostText(HWND window, const std::string& utf8);
void PostKey(HWND window, WPARAM key);
// Turns the mouse wheel over the client point by `notches` (forward: positive).
void PostWheel(HWND window, int column, int row, int notches);

// Clicks a button as the user does, without waiting for its handler (which may run a modal
// dialog or a whole request): the parent gets BN_CLICKED.
void PostClick(HWND button);
// Sets a check box and tells its parent, as a click on it would; waits until handled.
void SetCheck(HWND box, bool checked);
bool IsChecked(HWND box);
// Selects item `index` of a list box and tells its parent (LBN_SELCHANGE); waits until handled.
void SelectListItem(HWND list, int index);
std::vector<std::string> ListItems(HWND list);

// The process's GDI object and handle counts.
struct ResourceCounts {
  DWORD gdiObjects = 0;
  DWORD handles = 0;
};
ResourceCounts CountResources(HANDLE process);

std::string ReadFileText(const std::string& path);
bool FileExists(const std::string& path);

}  // namespace rectiq::e2e
