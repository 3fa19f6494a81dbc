#pragma once
// The form's peer: a top-level window with its controls' windows inside.

#include <windows.h>

#include "ui/form.h"
#include "ui/win32/gdi_owners.h"
#include "ui/win32/window_peer.h"

namespace rectiq::ui::win32 {

// A form: a top-level window, owner of its controls' fonts and of the tooltip window.
class FormPeer : public ControlHost {
 public:
  FormPeer(PeerHost& host, Component& component);
  ~FormPeer() override;

  ui::Form& GetForm() const { return static_cast<ui::Form&>(component_); }

  HWND HandleNeeded() override;
  void PropertyChanged(Property property) override;
  // Repaints the form and its controls in the current look.
  void ApplyLook();

  static ATOM RegisterWindowClass();
  static DWORD StyleOf(BorderStyle border, const BorderIcons& icons);
  static DWORD ExStyleOf(BorderStyle border);

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam);
  void CreateControls(Control& parent);
  DWORD Style() const;
  DWORD ExStyle() const;
  // The outer size of the window at `dpi`.
  SIZE OuterSize(UINT dpi) const;
  // The component's bounds take the outer size at `dpi` (left and top stay).
  void KeepOuterSize(UINT dpi);
  void PlaceWindow();
  void ApplyWindowState();
  void ApplyTopmost();
  void ApplyVisible();
  void WindowMoved();
  void DpiChanged(UINT dpi, const RECT& suggested);
  void ForEachControl(Control& parent, void (ControlPeer::*action)());

  HWND lastFocus_ = nullptr;
  // The owner this form disabled while it is shown modally.
  HWND disabledOwner_ = nullptr;
};

}  // namespace rectiq::ui::win32
