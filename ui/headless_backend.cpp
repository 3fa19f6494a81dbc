/*
 * Stands in for a screen by writing form changes, message boxes, titles and styles to one journal,
 * in the order they happen. Simulated user actions go through DispatchEvent into the components'
 * own entry points; the resulting changes come back through the peers and end up in the journal.
 * Modal dialogs take their answers from a queue, one per showing that reaches RunModal. The query
 * methods filter the journal, so clearing it also empties their results.
 */
#include "ui/headless_backend.h"

#include <utility>

#include "platform/text_encoding.h"
#include "ui/application.h"

namespace rectiq::ui {

namespace {

const char* WindowStateName(WindowState state) {
  switch (state) {
    case WindowState::kMinimized:
      return "minimized";
    case WindowState::kMaximized:
      return "maximized";
    case WindowState::kNormal:
      break;
  }
  return "normal";
}

// The text without its last character.
std::string WithoutLastCharacter(const std::string& text) {
  std::size_t last = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    last = pos;
    platform::NextCodePoint(text, &pos);
  }
  return text.substr(0, last);
}

}  // namespace

// Keeps nothing of its own: the component holds the state. Forms report what a person sees of
// a window as a whole.
class HeadlessBackend::HeadlessPeer : public Peer {
 public:
  // Only stores the references: it runs inside the Component constructor, when the derived form or
  // control does not exist yet.
  HeadlessPeer(HeadlessBackend& backend, Component& component)
      : backend_(backend), component_(component) {}

  void PropertyChanged(Property property) override {
    // The cast below is valid only for forms, so this test must come first. Changes to other
    // controls leave no journal entry.
    if (component_.Kind() != ComponentKind::kForm) return;
    const auto& form = static_cast<const Form&>(component_);
    switch (property) {
      case Property::kCaption:
        backend_.Record(EventKind::kCaption, form.Name(), form.Caption());
        break;
      case Property::kWindowState:
        backend_.Record(EventKind::kWindowState, form.Name(),
                        WindowStateName(form.GetWindowState()));
        break;
      case Property::kTopmost:
        backend_.Record(EventKind::kTopmost, form.Name(),
                        form.Topmost() ? "topmost" : "not topmost");
        break;
      case Property::kVisible:
        // Relies on the form storing its new visibility before reporting it; one property thus
        // yields either of two events.
        backend_.Record(form.Visible() ? EventKind::kShown : EventKind::kHidden, form.Name(), {});
        break;
      default:
        break;
    }
  }

 private:
  HeadlessBackend& backend_;
  Component& component_;
};

void HeadlessBackend::Record(EventKind kind, std::string component, std::string text,
                             std::string caption) {
  journal_.push_back({kind, std::move(component), std::move(text), std::move(caption)});
}

std::vector<HeadlessBackend::MessageBox> HeadlessBackend::MessageBoxes() const {
  std::vector<MessageBox> boxes;
  for (const Event& event : journal_) {
    if (event.kind == EventKind::kMessageBox) boxes.push_back({event.text, event.caption});
  }
  return boxes;
}

std::vector<std::string> HeadlessBackend::Captions(const Form& form) const {
  std::vector<std::string> captions;
  for (const Event& event : journal_) {
    // Matches by name, not by object, so two forms with the same name share their entries.
    if (event.kind == EventKind::kCaption && event.component == form.Name()) {
      captions.push_back(event.text);
    }
  }
  return captions;
}

std::vector<WindowState> HeadlessBackend::WindowStates(const Form& form) const {
  std::vector<WindowState> states;
  for (const Event& event : journal_) {
    if (event.kind != EventKind::kWindowState || event.component != form.Name()) continue;
    // The journal holds the state as text, so each name is compared to find the value again. Both
    // directions use WindowStateName and cannot drift apart.
    for (const WindowState state :
         {WindowState::kNormal, WindowState::kMinimized, WindowState::kMaximized}) {
      if (event.text == WindowStateName(state)) states.push_back(state);
    }
  }
  return states;
}

void HeadlessBackend::Click(Button& button) {
  DispatchEvent([&] { button.Click(); });
}

void HeadlessBackend::Click(SpeedButton& button) {
  DispatchEvent([&] { button.Click(); });
}

void HeadlessBackend::Click(CheckBox& box) {
  // Uses the user entry point, since SetChecked alone would flip the mark without running OnClick.
  DispatchEvent([&] { box.UserToggle(); });
}

void HeadlessBackend::Type(Edit& edit, std::string_view text) {
  // Each code point is an event of its own, so OnChange sees the text grow character by character.
  for (std::size_t pos = 0; pos < text.size();) PressKey(edit, platform::NextCodePoint(text, &pos));
}

void HeadlessBackend::PressKey(Edit& edit, char32_t key) {
  DispatchEvent([&] {
    // The handler runs even for a read-only field, and what it returns decides the rest: a comma
    // replaced by a point enters the point, and a key replaced by 8 deletes.
    const char32_t entered = edit.UserKeyPress(key);
    if (entered == 0 || edit.ReadOnly()) return;
    if (entered == 8) {
      edit.UserSetText(WithoutLastCharacter(edit.Text()));
    } else if (entered >= 0x20 && entered != 0x7F) {
      std::string text = edit.Text();
      platform::AppendUtf8(text, entered);
      edit.UserSetText(std::move(text));
    }
  });
}

void HeadlessBackend::Select(ListBox& list, int index) {
  DispatchEvent([&] { list.UserSelect(index); });
}

void HeadlessBackend::AnswerModal(std::function<void(Form&)> answer) {
  answers_.push_back(std::move(answer));
}

std::unique_ptr<Peer> HeadlessBackend::CreatePeer(Component& component) {
  return std::make_unique<HeadlessPeer>(*this, component);
}

FrameExtents HeadlessBackend::FrameOf(BorderStyle style) {
  return style == BorderStyle::kNone ? FrameExtents{} : kWindowFrame;
}

void HeadlessBackend::SetTitle(const std::string& title) {
  Record(EventKind::kTitle, {}, title);
}

void HeadlessBackend::ApplyStyle(const std::string& name) {
  // An empty refusedStyle refuses nothing. The error is thrown before anything is stored, so after
  // a refusal Style still names the previous style and the journal has no entry.
  if (!refusedStyle.empty() && name == refusedStyle) {
    throw StyleError("the style \"" + name + "\" cannot be applied");
  }
  style_ = name;
  Record(EventKind::kStyle, {}, name);
}

void HeadlessBackend::ShowMessage(const std::string& text, const std::string& caption) {
  Record(EventKind::kMessageBox, {}, text, caption);
}

ModalResult HeadlessBackend::RunModal(Form& form) {
  // A form that got its result in OnShow never comes here, so its queued answer stays for the next
  // showing.
  if (answers_.empty()) {
    Record(EventKind::kModalUnanswered, form.Name(), {});
  } else {
    // Taken off the queue before it runs, so an answer that opens another dialog leaves that one
    // the next answer, and one that throws is not used again.
    std::function<void(Form&)> answer = std::move(answers_.front());
    answers_.pop_front();
    answer(form);
  }
  // Guarantees a result other than kNone to the caller. An answer that clicks OK keeps kOk; one
  // that does nothing ends as kCancel.
  if (form.GetModalResult() == ModalResult::kNone) form.SetModalResult(ModalResult::kCancel);
  return form.GetModalResult();
}

void HeadlessBackend::Run(Form&) {}

void HeadlessBackend::ProcessMessages() {
  // Counted before the callback, which therefore sees its own run included: 1 on the first call.
  ++processMessagesCount_;
  if (onProcessMessages) onProcessMessages();
}

}  // namespace rectiq::ui
