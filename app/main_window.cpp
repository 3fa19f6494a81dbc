#include "app/main_window.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "app/command_in_progress.h"
#include "app/settings_file.h"
#include "app/target_cad_dialog.h"
#include "cad/cad_commands.h"
#include "platform/desktop.h"
#include "platform/file_error.h"
#include "platform/read_file.h"
#include "platform/texts.h"
#include "platform/trace.h"
#include "platform/utf8_path.h"
#include "ui/application.h"
#include "workflows/capture_workflow.h"
#include "workflows/image_file_workflow.h"
#include "workflows/outlets.h"
#include "workflows/output_file.h"

namespace rectiq::app {

cad::RefPtr<cad::TMessageFilter> MessageFilter;
MainWindow* TheMainWindow = nullptr;

namespace {

// A path Explorer can be pointed at with the file selected: an existing file whose name cannot
// break out of the quotes we put around it. Windows file names never hold quotes or control
// characters, so refusing them loses no real file.
bool IsSelectableFile(const std::string& path) {
  if (path.empty()) return false;
  for (const char c : path) {
    if (c == '"' || (c >= 0 && c < 0x20)) return false;
  }
  return platform::IsRegularFile(path);
}

void TraceShown(const char* where, const std::string& text) {
  if (platform::TraceOn()) {
    platform::RecordTrace(platform::TraceKind::kShown, where + platform::VisibleControls(text));
  }
}

// A command of the main window in the trace: what it was asked to do, and its end (the lines
// between say why it ended as it did).
class TracedCommand {
 public:
  TracedCommand(std::string name, const cad::Target& target, const std::string& details)
      : name_(std::move(name)) {
    if (!platform::TraceOn()) return;
    const std::string named = target.Name() + " (" + target.ProgID() + ")";
    platform::RecordTrace(platform::TraceKind::kRequest,
                          name_ + " begins; target " + named +
                              (details.empty() ? "" : "; " + platform::VisibleControls(details)));
  }
  ~TracedCommand() {
    if (!platform::TraceOn()) return;
    try {
      platform::RecordTrace(platform::TraceKind::kRequest,
                            name_ + (std::uncaught_exceptions() ? " ends by a failure" : " ends"));
    } catch (...) {
    }
  }
  TracedCommand(const TracedCommand&) = delete;
  TracedCommand& operator=(const TracedCommand&) = delete;

 private:
  std::string name_;
};

std::string OnOff(const char* option, bool on) {
  return std::string(option) + (on ? " on" : " off");
}

// Every outlet of the layers below, implemented once on the main window's components: the
// picking, the warp, the workflows and the CAD commands all write the same fields.
class MainWindowOutlets final : public workflows::CorrectionOutlets, public cad::CommandOutlets {
 public:
  explicit MainWindowOutlets(MainWindow& form) : form_(form) {}

  void ShowSourceSize(const std::string& text) override {
    TraceShown("Edit1: ", text);
    form_.Edit1.SetText(text);
  }
  void SetResultText(const std::string& text) override {
    TraceShown("Edit2: ", text);
    form_.Edit2.SetText(text);
  }
  void ShowSourcePath(const std::string& path) override {
    TraceShown("Edit3: ", path);
    form_.Edit3.SetText(path);
  }
  void ShowOutputPath(const std::string& path) override {
    TraceShown("Edit4: ", path);
    form_.Edit4.SetText(path);
  }

  void ClearImageViews() override {
    form_.Image1.ClearPicture();
    form_.Image2.ClearPicture();
  }
  void ShowSource(const engine::Raster& source) override { form_.Image1.SetPicture(source); }
  void ShowCorrected(const engine::Raster& corrected) override {
    form_.Image2.SetPicture(corrected);
  }

  void MinimizeMainWindow() override { form_.SetWindowState(ui::WindowState::kMinimized); }
  void HideMainWindow() override { form_.SetVisible(false); }
  void RestoreMainWindow() override {
    form_.SetVisible(true);
    form_.SetWindowState(ui::WindowState::kNormal);
  }
  void ShowMessage(const std::string& text) override {
    TraceShown("message box: ", text);
    ui::ShowMessage(text);
  }
  void PumpMessages() override { ui::ProcessMessages(); }

  void ClearLog() override { form_.Memo1.ClearLines(); }
  void AppendLog(const std::string& line) override {
    TraceShown("log: ", line);
    form_.Memo1.AddLine(line);
  }

 private:
  MainWindow& form_;
};

}  // namespace

std::string MainCaption(const std::string& targetName) {
  return ui::Application::Current().Title() + " [ " + targetName + " ]";
}

MainWindow::MainWindow() : ui::Form("Form102") {
  TheMainWindow = this;
  SetBorder(ui::BorderStyle::kSingle, {.systemMenu = true, .minimize = true, .maximize = false});
  SetClientSize(650, 445);
  SetTopmost(true);
  SetFont({.name = "Tahoma", .size = 8});

  using Key = platform::TextKey;
  const auto text = [](Key key) -> std::string { return platform::Text(key); };
  struct ButtonLayout {
    ui::Button& button;
    std::string caption;
    std::string hint;
    platform::PixelRect bounds;
  };
  const ButtonLayout buttons[] = {
      {Button4, "CAD", text(Key::kTargetCadHint), {2, 2, 59, 25}},
      {Button6, text(Key::kSelectCaption), text(Key::kSelectHint), {67, 2, 200, 25}},
      {Button7, text(Key::kAttachCaption), text(Key::kAttachHint), {273, 2, 126, 25}},
      {Button9, text(Key::kRealSizeCaption), text(Key::kRealSizeHint), {405, 1, 113, 25}},
      {Button8, text(Key::kOpenFolderCaption), text(Key::kOpenFolderHint), {524, 1, 120, 25}},
  };
  for (const ButtonLayout& b : buttons) {
    b.button.SetCaption(b.caption);
    b.button.SetHint(b.hint);
    b.button.SetBounds(b.bounds.left, b.bounds.top, b.bounds.width, b.bounds.height);
  }

  CheckBox3.SetCaption(text(Key::kUseCaptureCaption));
  CheckBox3.SetBounds(67, 33, 115, 17);
  CheckBox1.SetCaption(text(Key::kDrawOutlineCaption));
  CheckBox1.SetBounds(202, 33, 159, 17);
  CheckBox2.SetCaption(text(Key::kBicubicCaption));
  CheckBox2.SetBounds(372, 33, 123, 17);
  CheckBox4.SetCaption(text(Key::kRealProportionsCaption));
  CheckBox4.SetBounds(506, 33, 138, 17);
  // The options' row is full: this one sits under the image views, which gave up its height.
  CheckBox5.SetCaption(text(Key::kSnapCaption));
  CheckBox5.SetBounds(2, 424, 190, 17);

  Label1.SetCaption(text(Key::kSourceLabel));
  Label1.SetBounds(14, 58, 0, 0);
  Label2.SetCaption(text(Key::kOutputLabel));
  Label2.SetBounds(2, 78, 0, 0);

  // The status fields: not reached by the Tab key; the two path fields accept typing, so a path
  // may be entered by hand for the attach and open-folder commands.
  Edit3.SetBounds(56, 53, 588, 22);
  Edit4.SetBounds(56, 74, 588, 22);
  Edit1.SetBounds(2, 98, 317, 22);
  Edit2.SetBounds(325, 98, 319, 22);
  for (ui::Edit* edit : {&Edit3, &Edit4, &Edit1, &Edit2}) {
    edit->SetTabStop(false);
    edit->SetFont({.name = "Tahoma", .size = 9});
  }
  for (ui::Edit* edit : {&Edit1, &Edit2}) {
    edit->SetReadOnly(true);
    edit->SetAlignment(ui::Alignment::kCenter);
  }
  Edit2.SetText("0 x 0");

  Image1.SetBounds(2, 126, 320, 294);
  Image2.SetBounds(325, 126, 320, 294);
  for (ui::Image* image : {&Image1, &Image2}) image->SetLayout(true, true, true);

  Memo1.SetVisible(false);
  Memo1.SetScrollBars(ui::ScrollBars::kVertical);

  OnCreate = [this](ui::Component* sender) { FormCreate(sender); };
  OnDestroy = [this](ui::Component* sender) { FormDestroy(sender); };
  Button4.OnClick = [this](ui::Component* sender) { Button4Click(sender); };
  Button6.OnClick = [this](ui::Component* sender) { Button6Click(sender); };
  Button8.OnClick = [this](ui::Component* sender) { Button8Click(sender); };
  Button7.OnClick = [this](ui::Component* sender) { Button7Click(sender); };
  Button9.OnClick = [this](ui::Component* sender) { Button9Click(sender); };
}

MainWindow::~MainWindow() {
  if (TheMainWindow == this) TheMainWindow = nullptr;
}

void MainWindow::FormCreate(ui::Component*) {
  const cad::Target byDefault = cad::Target::Default();
  Edit1.SetText(std::to_string(Image1.Picture().Width()) + " x " +
                std::to_string(Image1.Picture().Height()));

  const platform::ScreenSize screen = platform::CurrentDesktop().PrimaryScreenSize();
  const Settings settings = ReadSettings(SettingsFilePath(), {.left = (screen.width - Width()) / 2,
                                                              .top = (screen.height - Height()) / 2,
                                                              .targetProgID = byDefault.ProgID(),
                                                              .targetName = byDefault.Name()});
  int left = settings.left;
  int top = settings.top;
  // Only the right and bottom edges are pulled back on screen; a negative left or top edge is
  // kept, it may belong to a monitor left of or above the primary one.
  if (left + Width() > screen.width) left = screen.width - Width();
  if (top + Height() > screen.height) top = screen.height - Height();
  SetBounds(left, top, Width(), Height());

  SetTarget(cad::Target(settings.targetProgID, settings.targetName));
  CheckBox1.SetChecked(settings.drawLine);
  CheckBox2.SetChecked(settings.useBicubic);
  CheckBox3.SetChecked(settings.useCapture);
  CheckBox4.SetChecked(settings.realProportions);
  CheckBox5.SetChecked(settings.snapOutline);

  SetCaption(MainCaption(target_.Name()));

  // The workflows report a folder they cannot write to when they save; nothing to say here.
  std::error_code ignored;
  std::filesystem::create_directories(platform::PathFromUtf8(workflows::OutputFolder()), ignored);

  MessageFilter = cad::TMessageFilter::Create();
  MessageFilter->RegisterFilter();
}

void MainWindow::FormDestroy(ui::Component*) {
  try {
    WriteSettings(SettingsFilePath(), {.left = Left(),
                                       .top = Top(),
                                       .targetProgID = target_.ProgID(),
                                       .targetName = target_.Name(),
                                       .drawLine = CheckBox1.Checked(),
                                       .useBicubic = CheckBox2.Checked(),
                                       .useCapture = CheckBox3.Checked(),
                                       .realProportions = CheckBox4.Checked(),
                                       .snapOutline = CheckBox5.Checked()});
  } catch (const platform::FileError& e) {
    ui::ShowMessage(platform::Text(platform::TextKey::kSettingsNotWritten) + e.what());
  }
  // The filter goes in any case: a settings file that cannot be written is no reason to leave
  // the thread with a filter that is about to be freed.
  if (MessageFilter) {
    MessageFilter->RevokeFilter();
    MessageFilter.reset();
  }
}

void MainWindow::Button4Click(ui::Component*) {
  const CommandInProgress command;
  if (!command.Entered()) return;
  TargetCadDialog& dialog = *TheTargetCadDialog;
  dialog.SetSelectedProgID(target_.ProgID());

  // While the dialog is open it lies above the main window, which otherwise stays above all.
  SetTopmost(false);
  dialog.SetTopmost(true);
  struct RestoreBand {
    MainWindow& main;
    TargetCadDialog& dialog;
    ~RestoreBand() {
      dialog.SetTopmost(false);
      main.SetTopmost(true);
    }
  } restoreBand{*this, dialog};

  if (dialog.ShowModal() == ui::ModalResult::kOk) {
    SetTarget(dialog.ChosenTarget());
    SetCaption(MainCaption(target_.Name()));
  }
}

void MainWindow::Button6Click(ui::Component*) {
  const CommandInProgress command;
  if (!command.Entered()) return;
  const TracedCommand traced("Button6Click (select and correct)", target_,
                             OnOff("capture", CheckBox3.Checked()) + ", " +
                                 OnOff("outline", CheckBox1.Checked()) + ", " +
                                 OnOff("bicubic", CheckBox2.Checked()) + ", " +
                                 OnOff("real proportions", CheckBox4.Checked()) + ", " +
                                 OnOff("snap", CheckBox5.Checked()));
  if (CheckBox3.Checked()) {
    UseCapture();
  } else {
    UseImageFile();
  }
}

void MainWindow::Button7Click(ui::Component*) {
  const CommandInProgress command;
  if (!command.Entered()) return;
  const TracedCommand traced("Button7Click (attach)", target_, "Edit4 " + Edit4.Text());
  MainWindowOutlets outlets(*this);
  cad::AttachCorrectedImage(target_, Edit4.Text(), outlets);
}

void MainWindow::Button9Click(ui::Component*) {
  const CommandInProgress command;
  if (!command.Entered()) return;
  const TracedCommand traced("Button9Click (real size)", target_, "");
  MainWindowOutlets outlets(*this);
  cad::ChangeImageRealSize(target_, outlets);
}

void MainWindow::Button8Click(ui::Component*) {
  const std::string path = Edit4.Text();
  // The path goes in quotes: typed by hand, it could otherwise carry a comma and further
  // Explorer switches after the one we give.
  platform::CurrentDesktop().StartExplorer(IsSelectableFile(path) ? "/select,\"" + path + "\""
                                                                  : workflows::OutputFolder());
}

workflows::CorrectionOptions MainWindow::ChosenOptions() const {
  return {.drawOutline = CheckBox1.Checked(),
          .bicubic = CheckBox2.Checked(),
          .realProportions = CheckBox4.Checked(),
          .snap = CheckBox5.Checked()};
}

void MainWindow::UseCapture() {
  MainWindowOutlets outlets(*this);
  workflows::UseCapture(target_, outlets, ChosenOptions());
}

void MainWindow::UseImageFile() {
  MainWindowOutlets outlets(*this);
  workflows::UseImageFile(target_, outlets, ChosenOptions());
}

}  // namespace rectiq::app
