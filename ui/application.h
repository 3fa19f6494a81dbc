#pragma once
// The application: start-up services, the forms it owns, the default handling of errors that
// handlers let out, message boxes, and the message pump, the one place where window messages
// are dispatched on demand (the warp every tenth row, the CAD waits after each poll).

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rectiq::ui {

class Form;

// Dispatches all pending window messages through the current backend while an application
// lives; does nothing otherwise (there are no windows yet to repaint).
void ProcessMessages();

// One per run. While it lives it is the current application; destroying it destroys its forms.
class Application {
 public:
  Application();
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The application that lives now; a bare one (no title, no forms) when none does.
  static Application& Current();

  void Initialize();
  void SetMainFormOnTaskBar(bool onTaskBar);
  // Applies the visual style; when it cannot, shows the error and goes on with the default look.
  void ApplyStyle(const std::string& name);

  const std::string& Title() const { return title_; }
  void SetTitle(std::string title);

  // Builds a form, runs its OnCreate and keeps it until DestroyForms; the first form made is the
  // main form.
  template <class T, class... Args>
  T& CreateForm(Args&&... args) {
    auto form = std::make_unique<T>(std::forward<Args>(args)...);
    T& result = *form;
    AdoptForm(std::move(form));
    return result;
  }
  Form* MainForm() const { return mainForm_; }

  // Shows the main form and runs the message loop until it closes (a headless backend returns
  // at once).
  void Run();
  // Runs every form's OnDestroy and frees it, the last made first.
  void DestroyForms();

  // The default handling of an error that a handler let out: a message box with its text.
  void ShowException(const std::string& message);
  // ShowException for the exception being handled now.
  void HandleException();

 private:
  struct BareTag {};
  explicit Application(BareTag);  // current nowhere, installs no pump
  void AdoptForm(std::unique_ptr<Form> form);

  bool bare_ = false;
  Application* previous_ = nullptr;
  std::string title_;
  std::vector<std::unique_ptr<Form>> forms_;
  Form* mainForm_ = nullptr;
};

// A message box with `text` and the application's title, at the default position.
void ShowMessage(const std::string& text);

// Runs `handler` as the backend runs an event handler: an error it lets out goes to the
// application's default handling instead of further up.
void DispatchEvent(const std::function<void()>& handler);

}  // namespace rectiq::ui
