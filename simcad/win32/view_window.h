#pragma once
// The server's window: the application's and the document's HWND at once, a top-level window
// whose client area is the view, SCREENSIZE pixels, painted from simcad's rendered view; and
// on-screen picking in it. (Under Wine another process can copy the pixels of a top-level window
// only, so the drawing window is not a child of a frame as in a CAD application.)

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "simcad/application.h"
#include "simcad/drawing.h"
#include "simcad/selection.h"

namespace simcad::server {

class ViewWindow {
 public:
  // Creates and shows the window at the screen's top-left corner; throws std::runtime_error when
  // it cannot.
  ViewWindow(std::shared_ptr<Application> application, const std::string& caption);
  ~ViewWindow();
  ViewWindow(const ViewWindow&) = delete;
  ViewWindow& operator=(const ViewWindow&) = delete;

  // The application's window (HWND of the application object).
  HWND FrameWindow() const { return window_; }
  // The drawing window (HWND of the document): the same window.
  HWND DrawingWindow() const { return window_; }

  // Brings the window up to date with the application after a call: it takes the window state
  // it was given, and is repainted at once when the drawing or the view changed (so a copy of
  // its pixels made after the call sees the new picture).
  void Refresh();

  // The user's selection in the view: clicks pick entities (a polyline on its line, an image
  // anywhere on it; Shift and a click takes one back), Enter, Space or a right click ends it,
  // Esc cancels. Runs the thread's messages meanwhile. Closing the window cancels too (and the
  // server then ends).
  Pick PickInteractively(const EntityFilter& filter);

  // The entity at the view's pixel (column, row): polylines on their lines first, the last
  // drawn first, then images by area; null when none.
  std::shared_ptr<Entity> EntityAt(int column, int row) const;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  SIZE FrameSize(const View& view) const;

  struct Snapshot {
    View view;
    std::vector<Bounds> entities;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
  };
  Snapshot TakeSnapshot() const;
  void Paint(HDC dc);
  void RenderIfStale();
  void ApplyWindowState();
  void EndPick(Pick::Outcome outcome);
  void SetPickingCaption(bool picking);

  std::shared_ptr<Application> application_;
  std::string caption_;
  HWND window_ = nullptr;

  // The rendered view as a top-down DIB with padded rows, and what it was rendered from.
  std::vector<unsigned char> bits_;
  int bitsWidth_ = 0;
  int bitsHeight_ = 0;
  bool stale_ = true;
  Snapshot shown_;
  int shownState_ = 0;  // the window state last applied to or read from the window

  // The selection in progress.
  bool picking_ = false;
  bool pickEnded_ = false;
  Pick::Outcome pickOutcome_ = Pick::Outcome::kEndedEmpty;
  std::vector<std::shared_ptr<Entity>> picked_;
};

}  // namespace simcad::server
