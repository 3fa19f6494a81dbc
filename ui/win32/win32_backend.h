#pragma once
// The Windows backend of the component layer: every component is a real window.
//
// Supports: forms as top-level windows (single, sizeable, dialog and no border; system menu,
// minimise and maximise boxes; always on top; window state; position kept in the component when
// the user moves the window); buttons and speed buttons (owner drawn, so that the dark look
// reaches their face), check boxes, labels (sized to their text when given no size), single-line
// edits (read-only, alignment, the input method switched off on focus, every typed character
// through OnKeyPress, Enter included), a hidden multi-line memo, list boxes mirroring the
// component's order, caption-less group boxes, image views painting their picture scaled with
// HALFTONE; fonts by point size or character height; tooltips from hints; the Tab key between
// controls; per-monitor DPI (sizes designed at 96 DPI, scaled when the window is created and
// when it moves to a monitor of another DPI); the "Windows10 Dark" look; modal loops that
// disable the owner; message boxes; the message pump.
//
// Under Wine 8 a window that owns another (the main window owns the dialog) no longer enters or
// leaves the topmost band through SetWindowPos; Windows moves it and its owned windows together.
//
// Does not: controls nested as windows (the controls of a group box are windows of the form,
// placed by the group box's offset), changing an edit's alignment while its window exists on
// systems that read it only at creation, mnemonics (captions are shown with their '&').
//
// A form's left and top are screen pixels; its width and height are kept as the real outer size
// at the DPI of the monitor it is on (the same as at 96 DPI on a 96-DPI screen), so that
// centring and the settings file see what the user sees. Controls keep their 96-DPI bounds.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/win32/com_apartment.h"
#include "ui/backend_interface.h"
#include "ui/win32/dark_look.h"
#include "ui/win32/peer_host.h"

namespace rectiq::ui::win32 {

class FormPeer;

class Win32Backend final : public Backend, public PeerHost {
 public:
  Win32Backend();
  ~Win32Backend() override;
  Win32Backend(const Win32Backend&) = delete;
  Win32Backend& operator=(const Win32Backend&) = delete;

  // The window of `component`; the windows of its form are created first when they do not exist
  // yet (they are otherwise created when the form is first shown). Null for a component made
  // under another backend.
  HWND WindowOf(Component& component);

  // Translates and dispatches one message, with the Tab key and the other dialog keys of our
  // forms handled as in a dialog.
  void Dispatch(MSG& message);

  // PeerHost
  const Palette& Look() const override { return palette_; }
  bool MainFormOnTaskBar() const override { return mainFormOnTaskBar_; }
  void Terminate() override;
  void AddForm(FormPeer* form) override;
  void RemoveForm(FormPeer* form) override;

  // Backend
  std::unique_ptr<Peer> CreatePeer(Component& component) override;
  FrameExtents FrameOf(BorderStyle style) override;
  void InitializeApplication() override;
  void SetMainFormOnTaskBar(bool onTaskBar) override { mainFormOnTaskBar_ = onTaskBar; }
  // Each window shows its form's caption, and message boxes get the application's title with
  // their text: nothing here shows the title itself.
  void SetTitle(const std::string&) override {}
  void ApplyStyle(const std::string& name) override;
  void ShowMessage(const std::string& text, const std::string& caption) override;
  ModalResult RunModal(Form& form) override;
  void Run(Form& mainForm) override;
  void ProcessMessages() override;

 private:
  FormPeer* FormOfWindow(HWND window) const;

  std::optional<platform::win32::ComApartment> apartment_;  // left after everything else
  bool mainFormOnTaskBar_ = true;
  bool terminated_ = false;
  Palette palette_{false};
  std::vector<FormPeer*> forms_;
};

}  // namespace rectiq::ui::win32
