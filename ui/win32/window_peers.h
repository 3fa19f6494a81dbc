#pragma once
// The peers of the Windows backend: one window per component. A peer creates its window from
// the component's state when the form's windows are first needed, mirrors every later change of
// the component into it, and turns what the user does in it back into the component's "User..."
// entry points and handlers.

#include <windows.h>

#include <map>
#include <string>
#include <tuple>

#include "ui/backend.h"
#include "ui/controls.h"
#include "ui/win32/gdi_owners.h"
#include "ui/win32/picture_view.h"

namespace rectiq::ui::win32 {

class Win32Backend;
class FormPeer;

class WindowPeer : public Peer {
 public:
  WindowPeer(Win32Backend& backend, Component& component)
      : backend_(backend), component_(component) {}
  ~WindowPeer() override;
  WindowPeer(const WindowPeer&) = delete;
  WindowPeer& operator=(const WindowPeer&) = delete;

  Component& GetComponent() const { return component_; }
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

  Win32Backend& backend_;
  Component& component_;
  UniqueWindow window_;
  // Set while the peer itself updates the component, so that the change it causes is not
  // mirrored back into the window that reported it.
  bool reporting_ = false;
};

// A control: a child window of its form's window.
class ControlPeer : public WindowPeer {
 public:
  using WindowPeer::WindowPeer;

  Control& GetControl() const { return static_cast<Control&>(component_); }
  FormPeer* Form() const;

  HWND HandleNeeded() override;
  void PropertyChanged(Property property) override;

  // Creates the window inside the form's window, after the controls created before it.
  void Create(FormPeer& form);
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

class ButtonPeer : public ControlPeer {
 public:
  using ControlPeer::ControlPeer;
  void Command(WORD code) override;
  bool DrawItem(const DRAWITEMSTRUCT& item) override;
  LRESULT ControlMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  WindowRecipe Recipe() const override;
  void Apply(Property property) override;

 private:
  bool Speed() const { return component_.Kind() == ComponentKind::kSpeedButton; }
  const std::string& Caption() const;
  bool hot_ = false;
};

class CheckBoxPeer : public ControlPeer {
 public:
  using ControlPeer::ControlPeer;
  void Command(WORD code) override;

 protected:
  WindowRecipe Recipe() const override;
  void Apply(Property property) override;
};

class LabelPeer : public ControlPeer {
 public:
  using ControlPeer::ControlPeer;

 protected:
  WindowRecipe Recipe() const override;
  void Apply(Property property) override;
  RECT Placement() const override;
};

class EditPeer : public ControlPeer {
 public:
  using ControlPeer::ControlPeer;
  void Command(WORD code) override;
  HBRUSH ControlColor(HDC dc) override;
  LRESULT ControlMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  WindowRecipe Recipe() const override;
  void Apply(Property property) override;

 private:
  Edit& GetEdit() const { return static_cast<Edit&>(component_); }
  LRESULT Character(WPARAM wParam, LPARAM lParam);
  wchar_t highSurrogate_ = 0;
  bool settingText_ = false;
};

class MemoPeer : public ControlPeer {
 public:
  using ControlPeer::ControlPeer;
  HBRUSH ControlColor(HDC dc) override;

 protected:
  WindowRecipe Recipe() const override;
  void Apply(Property property) override;
};

class ListBoxPeer : public ControlPeer {
 public:
  using ControlPeer::ControlPeer;
  void Command(WORD code) override;
  HBRUSH ControlColor(HDC dc) override;
  LRESULT ControlMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  WindowRecipe Recipe() const override;
  void Apply(Property property) override;

 private:
  ListBox& GetList() const { return static_cast<ListBox&>(component_); }
  void MirrorItems();
};

class GroupBoxPeer : public ControlPeer {
 public:
  using ControlPeer::ControlPeer;
  LRESULT ControlMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  WindowRecipe Recipe() const override;
  void Apply(Property property) override;
  bool TakesTabStop() const override { return false; }
};

class ImagePeer : public ControlPeer {
 public:
  using ControlPeer::ControlPeer;
  LRESULT ControlMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  WindowRecipe Recipe() const override;
  void Apply(Property property) override;
  bool TakesTabStop() const override { return false; }

 private:
  Image& GetImage() const { return static_cast<Image&>(component_); }
  void Paint();
  DibPicture picture_;
  bool pictureCurrent_ = false;
};

// A form: a top-level window, owner of its controls' fonts and of the tooltip window.
class FormPeer : public WindowPeer {
 public:
  FormPeer(Win32Backend& backend, Component& component);
  ~FormPeer() override;

  ui::Form& GetForm() const { return static_cast<ui::Form&>(component_); }
  Win32Backend& Backend() const { return backend_; }
  UINT Dpi() const { return dpi_; }
  HWND Tooltip() const { return tooltip_.get(); }
  // The font of `font` at the form's DPI; the form keeps it while it lives.
  HFONT FontOf(const Font& font);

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

  UINT dpi_ = 0;
  UniqueWindow tooltip_;
  HWND lastFocus_ = nullptr;
  // The owner this form disabled while it is shown modally.
  HWND disabledOwner_ = nullptr;
  std::map<std::tuple<std::string, int, int, UINT>, UniqueFont> fonts_;
};

}  // namespace rectiq::ui::win32
