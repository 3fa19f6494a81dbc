#pragma once
// A top-level window: the main window and the dialogs.

#include <string>

#include "ui/component.h"

namespace rectiq::ui {

// Where the form appears when first shown: where its bounds say, or centred on the primary
// screen.
enum class FormPosition { kDesigned, kScreenCenter };

struct BorderIcons {
  bool systemMenu = true;
  bool minimize = true;
  bool maximize = true;
  friend bool operator==(const BorderIcons&, const BorderIcons&) = default;
};

class Form : public Control {
 public:
  explicit Form(std::string name);

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);

  int ClientWidth() const { return clientWidth_; }
  int ClientHeight() const { return clientHeight_; }
  // The outer size follows from the client size and the backend's frame for the border style.
  void SetClientSize(int width, int height);

  BorderStyle GetBorderStyle() const { return borderStyle_; }
  const BorderIcons& GetBorderIcons() const { return borderIcons_; }
  void SetBorder(BorderStyle style, BorderIcons icons);

  FormPosition Position() const { return position_; }
  void SetPosition(FormPosition position) { position_ = position; }

  WindowState GetWindowState() const { return windowState_; }
  void SetWindowState(WindowState state);

  // The topmost band: a topmost window stays above all windows that are not. The always-on-top
  // form style puts the form there; a dialog may be moved into it and out again.
  bool Topmost() const { return topmost_; }
  void SetTopmost(bool topmost);

  ModalResult GetModalResult() const { return modalResult_; }
  // Closes a modal showing with this result (kNone keeps it open).
  void SetModalResult(ModalResult result);
  bool Modal() const { return modal_; }

  void Show();
  void Hide();
  // Shows the form and returns when it closes, with its modal result. Runs OnShow first.
  ModalResult ShowModal();
  // Closes the form: a modal showing ends with kCancel, otherwise the form is hidden.
  void Close();

  // Run by the application right after the form is built, and just before it is destroyed.
  void DoCreate();
  void DoDestroy();

  NotifyEvent OnCreate;
  NotifyEvent OnDestroy;
  NotifyEvent OnShow;

 private:
  void PlaceAtFirstShow();
  void UpdateOuterSize();

  std::string caption_;
  int clientWidth_ = 0;
  int clientHeight_ = 0;
  BorderStyle borderStyle_ = BorderStyle::kSizeable;
  BorderIcons borderIcons_;
  FormPosition position_ = FormPosition::kDesigned;
  WindowState windowState_ = WindowState::kNormal;
  bool topmost_ = false;
  ModalResult modalResult_ = ModalResult::kNone;
  bool modal_ = false;
  bool shownBefore_ = false;
};

}  // namespace rectiq::ui
