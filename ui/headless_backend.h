#pragma once
// The backend without a screen: the components keep the state the windows would have, and this
// backend records what a person would have seen (message boxes, captions, window states, the
// topmost band, windows shown and hidden) in order. Tests and the demo act as the person: they
// click, type, tick and select through it, and answer modal dialogs from a script.
//
// Supports: everything the component layer asks of a backend. Does not: draw, lay out text,
// scale to a DPI, move the focus; Run returns at once, as nobody is there to close the window.

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/backend_interface.h"
#include "ui/controls.h"

namespace rectiq::ui {

class HeadlessBackend : public Backend {
 public:
  enum class EventKind {
    kMessageBox,       // text, caption
    kCaption,          // component, text: a form's new caption
    kWindowState,      // component, text: "normal", "minimized" or "maximized"
    kTopmost,          // component, text: "topmost" or "not topmost"
    kShown,            // component
    kHidden,           // component
    kModalUnanswered,  // component: a modal showing that no script answered, closed as Cancel
    kTitle,            // text: the application's title
    kStyle,            // text: the visual style applied
  };
  struct Event {
    EventKind kind;
    std::string component;
    std::string text;
    std::string caption;
    friend bool operator==(const Event&, const Event&) = default;
  };
  struct MessageBox {
    std::string text;
    std::string caption;
    friend bool operator==(const MessageBox&, const MessageBox&) = default;
  };

  // The frame of a single-border window at 96 DPI, as Windows 10 reports it.
  static constexpr FrameExtents kWindowFrame{8, 31, 8, 8};

  HeadlessBackend() = default;
  HeadlessBackend(const HeadlessBackend&) = delete;
  HeadlessBackend& operator=(const HeadlessBackend&) = delete;

  // What a person would have seen, in order.
  const std::vector<Event>& Journal() const { return journal_; }
  std::vector<MessageBox> MessageBoxes() const;
  std::vector<std::string> Captions(const Form& form) const;
  std::vector<WindowState> WindowStates(const Form& form) const;
  void ClearJournal() { journal_.clear(); }

  // The person. Every action runs its handlers as a message loop would: an error they let out
  // goes to the application's default handling.
  void Click(Button& button);
  void Click(SpeedButton& button);
  void Click(CheckBox& box);
  // Types `text` into the field one character at a time: each goes through OnKeyPress, then,
  // unless dropped, into the text (at the end) with OnChange. Backspace (8) removes the last
  // character; Enter (13) and other control characters enter nothing.
  void Type(Edit& edit, std::string_view text);
  void PressKey(Edit& edit, char32_t key);
  void Select(ListBox& list, int index);

  // The next modal showing runs `answer` while the dialog is open; it acts on the dialog (for
  // example clicks OK). A showing that the answer leaves open, or that has no answer queued,
  // is closed as with the close box: Cancel.
  void AnswerModal(std::function<void(Form&)> answer);
  std::size_t PendingAnswers() const { return answers_.size(); }

  // How often the message pump ran; `onProcessMessages` (when set) runs each time, as the
  // messages a person sent meanwhile would.
  int ProcessMessagesCount() const { return processMessagesCount_; }
  std::function<void()> onProcessMessages;

  bool Initialized() const { return initialized_; }
  bool MainFormOnTaskBar() const { return mainFormOnTaskBar_; }
  const std::string& Style() const { return style_; }
  // A style name that ApplyStyle refuses, to try the failure path.
  std::string refusedStyle;

  // Backend
  std::unique_ptr<Peer> CreatePeer(Component& component) override;
  FrameExtents FrameOf(BorderStyle style) override;
  void InitializeApplication() override { initialized_ = true; }
  void SetMainFormOnTaskBar(bool onTaskBar) override { mainFormOnTaskBar_ = onTaskBar; }
  void SetTitle(const std::string& title) override;
  void ApplyStyle(const std::string& name) override;
  void ShowMessage(const std::string& text, const std::string& caption) override;
  ModalResult RunModal(Form& form) override;
  void Run(Form& mainForm) override;
  void ProcessMessages() override;

 private:
  class HeadlessPeer;
  void Record(EventKind kind, std::string component, std::string text, std::string caption = {});

  std::vector<Event> journal_;
  std::deque<std::function<void(Form&)>> answers_;
  int processMessagesCount_ = 0;
  bool initialized_ = false;
  bool mainFormOnTaskBar_ = false;
  std::string style_;
};

}  // namespace rectiq::ui
