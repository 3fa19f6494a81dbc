/*
 * Handles a form's size, placement and showing, both ordinary and modal. The client size is the
 * value kept, and the outer bounds are recomputed from it whenever it or the border changes.
 * ShowModal clears the old result, shows the form, runs OnShow and then hands over to the
 * backend's modal loop, which a result other than kNone ends.
 */
#include "ui/form.h"

#include <stdexcept>

#include "platform/desktop.h"
#include "ui/backend_interface.h"

namespace rectiq::ui {

// Here rather than beside the rest of Control: it needs Form whole, and forms are controls.
Form* Control::ParentForm() {
  // The cast relies on the kind: only a root that says it is a form is treated as one, and a
  // control tree without a form gives null.
  Control* control = this;
  while (control->Parent()) control = control->Parent();
  return control->Kind() == ComponentKind::kForm ? static_cast<Form*>(control) : nullptr;
}

Form::Form(std::string name) : Control(ComponentKind::kForm, nullptr, std::move(name)) {}

void Form::SetCaption(std::string caption) {
  if (caption == caption_) return;
  caption_ = std::move(caption);
  Changed(Property::kCaption);
}

void Form::SetClientSize(int width, int height) {
  clientWidth_ = width;
  clientHeight_ = height;
  UpdateOuterSize();
}

void Form::SetBorder(BorderStyle style, BorderIcons icons) {
  borderStyle_ = style;
  borderIcons_ = icons;
  Changed(Property::kBorder);
  UpdateOuterSize();
}

void Form::UpdateOuterSize() {
  // With a frame of 8 left, 8 right, 31 top and 8 bottom, a 400 by 300 client area gives outer
  // bounds of 416 by 339.
  const FrameExtents frame = CurrentBackend().FrameOf(borderStyle_);
  SetBounds(Left(), Top(), clientWidth_ + frame.left + frame.right,
            clientHeight_ + frame.top + frame.bottom);
}

void Form::SetWindowState(WindowState state) {
  if (state == windowState_) return;
  windowState_ = state;
  Changed(Property::kWindowState);
}

void Form::SetTopmost(bool topmost) {
  if (topmost == topmost_) return;
  topmost_ = topmost;
  Changed(Property::kTopmost);
}

void Form::SetModalResult(ModalResult result) {
  modalResult_ = result;
  Changed(Property::kModalResult);
}

void Form::PlaceAtFirstShow() {
  if (shownBefore_) return;
  shownBefore_ = true;
  if (position_ == FormPosition::kScreenCenter) {
    const platform::ScreenSize screen = platform::CurrentDesktop().PrimaryScreenSize();
    // Uses the outer size: a 416 by 339 form on a 1920 by 1080 screen lands at 752, 370. A form
    // larger than the screen gets a negative left or top.
    SetBounds((screen.width - Width()) / 2, (screen.height - Height()) / 2, Width(), Height());
  }
}

void Form::Show() {
  PlaceAtFirstShow();
  // A form already on screen does not run OnShow again.
  if (Visible()) return;
  SetVisible(true);
  if (OnShow) OnShow(this);
}

void Form::Hide() {
  SetVisible(false);
}

ModalResult Form::ShowModal() {
  if (modal_ || Visible()) throw std::logic_error("cannot show a visible window modally");
  // A result left from the previous showing would otherwise end this one before the loop starts.
  modalResult_ = ModalResult::kNone;
  PlaceAtFirstShow();
  // Hidden again on every way out, an error in OnShow or in the modal loop included.
  struct EndModal {
    Form& form;
    ~EndModal() {
      form.modal_ = false;
      form.SetVisible(false);
    }
  } endModal{*this};
  modal_ = true;
  SetVisible(true);
  if (OnShow) OnShow(this);
  // OnShow may already have closed the form; entering the loop then would wait for an answer that
  // has been given.
  if (modalResult_ != ModalResult::kNone) return modalResult_;
  return CurrentBackend().RunModal(*this);
}

void Form::Close() {
  if (modal_) {
    // Only sets the result; hiding is left to ShowModal as it returns.
    SetModalResult(ModalResult::kCancel);
  } else {
    Hide();
  }
}

void Form::DoCreate() {
  if (OnCreate) OnCreate(this);
}

void Form::DoDestroy() {
  if (OnDestroy) OnDestroy(this);
}

}  // namespace rectiq::ui
