#pragma once
// The peers of the Windows backend: one window per component. A peer creates its window from
// the component's state when the form's windows are first needed, mirrors every later change of
// the component into it, and turns what the user does in it back into the component's "User..."
// entry points and handlers. This file holds what every peer has, what every control has and what
// the controls need of their form; control_peers.h the controls, form_peer.h the rest of the form.
// The peers sit below the backend that makes them and reach it through PeerHost.

#include <windows.h>

#include <map>
#include <string>
#include <tuple>

#include "ui/backend_interface.h"
#include "ui/controls.h"
#include "ui/win32/gdi_owners.h"
#include "ui/win32/peer_host.h"

namespace rectiq::ui::win32 {

class WindowPeer : public Peer {
 public:
  WindowPeer(PeerHost& host, Component& component) : host_(host), component_(component) {}
  ~WindowPeer() override;
  WindowPeer(const WindowPeer&) = delete;
  WindowPeer& operator=(const WindowPeer&) = delete;

  HWND Handle() const { return window_.get(); }
  // Creates the windows of this peer's form, this one among them, when they do not exist yet.
  virtual HWND HandleNeeded() = 0;

  // The peer of a window made by this backend; null for any other window or one going away.
  static WindowPeer* FromHandle(HWND window);
  static WindowPeer* Of(const Component& component);

 protected:
  // Links the window to this peer.
  void Attach(HWND window);
  // The window went away without us (its parent was destroyed).
  void Detach();

  PeerHost& host_;
  Component& component_;
  UniqueWindow window_;
  // Set while the peer itself updates the component, so that the change it causes is not
  // mirrored back into the window that reported it.
  bool reporting_ = false;
};

// The part of a form's peer that its controls use: the DPI of the form's window, fonts at that
// DPI and the tooltip window. The rest of the form's peer is FormPeer (form_peer.h).
class ControlHost : public WindowPeer {
 public:
  using WindowPeer::WindowPeer;

  UINT Dpi() const { return dpi_; }
  HWND Tooltip() const { return tooltip_.get(); }
  // The font of `font` at the form's DPI; the form keeps it while it lives.
  HFONT FontOf(const Font& font);

 protected:
  UINT dpi_ = 0;
  UniqueWindow tooltip_;
  std::map<std::tuple<std::string, int, int, UINT>, UniqueFont> fonts_;
};

// A control: a child window of its form's window.
class ControlPeer : public WindowPeer {
 public:
  using WindowPeer::WindowPeer;

  Control& GetControl() const { return static_cast<Control&>(component_); }
  ControlHost* Form() const;

  HWND HandleNeeded() override;
  void PropertyChanged(Property property) override;

  // Creates the window inside the form's window, after the controls created before it.
  void Create(ControlHost& form);
  // Places, shows and sets the font again from the component (after a change of DPI, or of a
  // group box that holds the control).
  void Relayout();
  void ApplyFont();
  void ApplyVisibleAndEnabled();
  void ApplyTool();

  // What the control tells its parent window, passed on by the form.
  virtual void Command(WORD) {}
  virtual bool DrawItem(const DRAWITEMSTRUCT&) { return false; }
  virtual HBRUSH ControlColor(HDC dc);
  // Messages to the control's own window.
  virtual LRESULT ControlMessage(UINT message, WPARAM wParam, LPARAM lParam);

 protected:
  struct WindowRecipe {
    const wchar_t* className;
    DWORD style;
    DWORD exStyle;
    std::wstring text;
  };
  virtual WindowRecipe Recipe() const = 0;
  // Mirrors one property into the existing window; the base handles those every control has.
  virtual void Apply(Property property);
  // Where the control goes at the form's DPI, relative to the form's client area.
  virtual RECT Placement() const;
  // Whether the user's Tab key stops here.
  virtual bool TakesTabStop() const { return GetControl().TabStop(); }
  void ApplyStyleBit(DWORD bit, bool on);

 private:
  static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR id, DWORD_PTR data);
  bool toolAdded_ = false;
};

// What the peers' own files share.

// The window property that links a window to its peer, and the window classes of ours.
inline constexpr const wchar_t* kPeerProperty = L"Rectiq.Peer";
inline constexpr const wchar_t* kFormClass = L"RectiqForm";
inline constexpr const wchar_t* kImageViewClass = L"RectiqImageView";

// An error that a window procedure's work lets out goes to the application's default handling:
// nothing may be thrown through the system's code that called the window procedure.
void ReportError();
HINSTANCE Instance();
std::wstring WindowText(HWND window);

// Runs `action` for every control below `parent`, depth first in the order they were added.
template <class Action>
void ForEachDescendant(const Control& parent, Action&& action) {
  for (Control* child : parent.Children()) {
    if (auto* peer = dynamic_cast<ControlPeer*>(child->GetPeer())) action(*peer);
    ForEachDescendant(*child, action);
  }
}

}  // namespace rectiq::ui::win32
