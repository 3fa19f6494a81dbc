#pragma once
// The server's window: the application's and the document's HWND at once, a top-level window
// whose client area shows the view at its top left, SCREENSIZE pixels painted from simcad's
// rendered view, and under it the command-line pane (the command history and the current prompt,
// as CAD applications show them). The person works in it as in a CAD application: picks while
// SelectOnScreen waits, answers the prompts of commands with clicks and typed text, zooms with
// the mouse wheel and pans with the middle button. (Under Wine another process can copy the
// pixels of a top-level window only, so the drawing window is not a child of a frame as in a CAD
// application.) Scene options it shows: a UCS and a view twist (in the view variables), tiled
// viewports and a layout (the client area split; clicks go to the current viewport), and a view
// the GPU draws (a window of its own over the client area, which the drawing window's device
// context does not hold). Not: a window the system scales for DPI (Wine does not scale windows).

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/gdi_handles.h"
#include "platform/win32/system_handles.h"
#include "simcad/application.h"
#include "simcad/drawing.h"
#include "simcad/selection.h"

namespace simcad::server {

// Lines of text the pane shows: the last history lines, then the current one.
inline constexpr int kPaneLines = 5;
// The pane's font, in points, and the room around its lines, in pixels at 96 DPI.
inline constexpr int kPaneFontPoints = 9;
inline constexpr int kPanePadding = 3;

class ViewWindow {
 public:
  // Creates and shows the window at the screen's top-left corner; throws ServerError when
  // it cannot. A person at the window answers the command line's prompts from now on.
  ViewWindow(std::shared_ptr<Application> application, const std::string& caption);
  ~ViewWindow();
  ViewWindow(const ViewWindow&) = delete;
  ViewWindow& operator=(const ViewWindow&) = delete;

  // The application's window (HWND of the application object).
  HWND FrameWindow() const { return window_.get(); }
  // The drawing window (HWND of the document): the same window.
  HWND DrawingWindow() const { return window_.get(); }

  // Brings the window up to date with the application after a call: it takes the window state
  // it was given, and is repainted at once when the drawing, the view or the command line
  // changed (so a copy of its pixels made after the call sees the new picture).
  void Refresh();

  // Told after the person's input has been handled (a click, a key, the wheel), which may have
  // changed the drawing, the view or the command line.
  void SetOnPersonInput(std::function<void()> handler) { onPersonInput_ = std::move(handler); }

  // The user's selection in the view: clicks pick entities (a polyline on its line, an image
  // anywhere on it; Shift and a click takes one back), Enter, Space or a right click ends it,
  // Esc cancels. Runs the thread's messages meanwhile. Closing the window cancels too (and the
  // server then ends).
  Pick PickInteractively(const EntityFilter& filter);

  // The entity at the view's pixel (column, row): polylines on their lines first, the last
  // drawn first, then images by area; null when none.
  std::shared_ptr<Entity> EntityAt(int column, int row) const;

  // The command-line pane in client coordinates, the lines it shows (the current one last) and
  // the font it shows them in.
  RECT PaneRect() const;
  std::vector<std::string> PaneLines() const;
  HFONT PaneFont() const { return paneFont_.get(); }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static ViewWindow* WindowOf(HWND window, UINT message, LPARAM lParam);
  static LRESULT CALLBACK GpuViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  SIZE FrameSize() const;
  // The current viewport's top-left pixel in the client area.
  POINT ViewOrigin() const;
  // Keeps the GPU view's window over the client area.
  void PlaceGpuView();
  bool InView(int column, int row) const;

  struct Snapshot {
    View view;
    std::vector<Bounds> entities;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
  };
  Snapshot TakeSnapshot() const;
  void Paint(HDC dc);
  void PaintView(HDC dc);  // the rendered view and the selection's highlight
  void PaintPane(HDC dc);
  void RenderIfStale();
  void ApplyWindowState();
  void EndPick(Pick::Outcome outcome);
  void UpdateCaption();

  // The person's input.
  void Click(int column, int row, WPARAM keys);
  void Enter();
  void Escape();
  void Type(wchar_t character);
  void Backspace();
  void ZoomAbout(int column, int row, int wheelDelta);
  void PanBy(int dx, int dy);
  void PersonInputDone();

  std::shared_ptr<Application> application_;
  CommandLine& commandLine_;
  std::string caption_;
  rectiq::platform::win32::UniqueWindow window_;
  rectiq::platform::win32::UniqueWindow gpuView_;  // only for a view the GPU draws
  rectiq::platform::win32::UniqueGdiObject<HFONT> paneFont_;
  int paneLineHeight_ = 0;
  int panePadding_ = 0;
  std::function<void()> onPersonInput_;

  // The rendered view as a top-down DIB with padded rows, and what it was rendered from.
  std::vector<unsigned char> bits_;
  int bitsWidth_ = 0;
  int bitsHeight_ = 0;
  bool stale_ = true;
  Snapshot shown_;
  std::vector<std::string> shownPane_;
  std::string shownCaption_;
  int shownState_ = 0;  // the window state last applied to or read from the window

  // What the person types at the current prompt (UTF-8), and a pan in progress.
  std::string typed_;
  bool panning_ = false;
  POINT panFrom_{};

  // The selection in progress.
  bool picking_ = false;
  bool pickEnded_ = false;
  Pick::Outcome pickOutcome_ = Pick::Outcome::kEndedEmpty;
  std::vector<std::shared_ptr<Entity>> picked_;
};

}  // namespace simcad::server
