#include "ui/application.h"

#include <exception>

#include "platform/trace.h"
#include "ui/backend_interface.h"
#include "ui/form.h"

namespace rectiq::ui {

namespace {
Application* currentApplication = nullptr;
}  // namespace

void ProcessMessages() {
  if (currentApplication) CurrentBackend().ProcessMessages();
}

Application::Application() : previous_(currentApplication) {
  currentApplication = this;
}

Application::Application(BareTag) : bare_(true) {}

Application::~Application() {
  DestroyForms();
  if (bare_) return;
  currentApplication = previous_;
}

Application& Application::Current() {
  if (currentApplication) return *currentApplication;
  // Code that runs without an application (a form in a unit test) still has a title to read
  // and a place to report errors.
  static Application bare{BareTag{}};
  return bare;
}

void Application::Initialize() {
  CurrentBackend().InitializeApplication();
}

void Application::SetMainFormOnTaskBar(bool onTaskBar) {
  CurrentBackend().SetMainFormOnTaskBar(onTaskBar);
}

void Application::ApplyStyle(const std::string& name) {
  try {
    CurrentBackend().ApplyStyle(name);
  } catch (const StyleError& e) {
    ShowException(e.what());
  }
}

void Application::SetTitle(std::string title) {
  title_ = std::move(title);
  CurrentBackend().SetTitle(title_);
}

void Application::AdoptForm(std::unique_ptr<Form> form) {
  Form& created = *form;
  forms_.push_back(std::move(form));
  if (!mainForm_) mainForm_ = &created;
  created.DoCreate();
}

void Application::Run() {
  if (!mainForm_) return;
  mainForm_->Show();
  CurrentBackend().Run(*mainForm_);
}

void Application::DestroyForms() {
  while (!forms_.empty()) {
    std::unique_ptr<Form> form = std::move(forms_.back());
    forms_.pop_back();
    if (form.get() == mainForm_) mainForm_ = nullptr;
    DispatchEvent([&] { form->DoDestroy(); });
  }
}

void Application::ShowException(const std::string& message) {
  CurrentBackend().ShowMessage(message, title_);
}

void Application::HandleException() {
  try {
    throw;
  } catch (const std::exception& e) {
    platform::ReportSwallowed("event handler: shown in a message box", e);
    ShowException(e.what());
  } catch (...) {
    ShowException("unknown error");
  }
}

void ShowMessage(const std::string& text) {
  CurrentBackend().ShowMessage(text, Application::Current().Title());
}

void DispatchEvent(const std::function<void()>& handler) {
  try {
    handler();
  } catch (...) {
    Application::Current().HandleException();
  }
}

}  // namespace rectiq::ui
