// The main window: its components, the select command's choice of workflow, the open-folder
// command, and the CAD command with the target CAD dialog.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/main_window.h"
#include "app/startup.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/form_layout.h"

namespace rectiq::app {
namespace {

using ::testing::ElementsAre;
using Kind = ui::HeadlessBackend::EventKind;

class MainWindowTest : public ShellTest {};

TEST_F(MainWindowTest, ComponentsAsLaidOut) {
  const MainWindow form;
  // The two path fields share a pixel row.
  testing::ExpectDeclaredLayout(
      form,
      {&form.Button4, &form.Button6, &form.Button7, &form.Button9, &form.Button8, &form.CheckBox3,
       &form.CheckBox1, &form.CheckBox2, &form.CheckBox4, &form.CheckBox5, &form.Label1,
       &form.Edit3, &form.Label2, &form.Edit4, &form.Edit1, &form.Edit2, &form.Image1, &form.Image2,
       &form.Memo1},
      {{&form.Edit3, &form.Edit4}});
  EXPECT_EQ(form.GetBorderStyle(), ui::BorderStyle::kSingle);
  EXPECT_EQ(form.GetBorderIcons(),
            (ui::BorderIcons{.systemMenu = true, .minimize = true, .maximize = false}));
  EXPECT_TRUE(form.Topmost());
  EXPECT_EQ(form.EffectiveFont(), (ui::Font{.name = "Tahoma", .size = 8}));

  struct Expected {
    const ui::Control& control;
    std::string caption;
    std::string hint;
  };
  const Expected buttons[] = {
      {form.Button4, "CAD", "ターゲット CAD を変更"},
      {form.Button6, "画像と台形ポリラインを一緒に選択", "画像と台形補正用のポリランを選択"},
      {form.Button7, "補正画像をアタッチ", "イメージアタッチを実行"},
      {form.Button9, "画像の実寸を変更", "画像の実寸を変更"},
      {form.Button8, "出力フォルダを開く", "台形補正後のファイルフォルダを開く"},
  };
  for (const Expected& e : buttons) {
    SCOPED_TRACE(e.control.Name());
    EXPECT_EQ(static_cast<const ui::Button&>(e.control).Caption(), e.caption);
    EXPECT_EQ(e.control.Hint(), e.hint);
    EXPECT_TRUE(e.control.ShowHint());
  }
  const Expected checkBoxes[] = {
      {form.CheckBox3, "画面キャプチャを使う", ""},
      {form.CheckBox1, "画像上に台形ポリラインを描く", ""},
      {form.CheckBox2, "バイキュービックを使う", ""},
  };
  for (const Expected& e : checkBoxes) {
    SCOPED_TRACE(e.control.Name());
    EXPECT_EQ(static_cast<const ui::CheckBox&>(e.control).Caption(), e.caption);
  }
  EXPECT_EQ(form.Label1.Caption(), "元画像");
  EXPECT_EQ(form.Label2.Caption(), "作成画像");

  struct ExpectedEdit {
    const ui::Edit& edit;
    bool readOnly;
    ui::Alignment alignment;
  };
  const ExpectedEdit edits[] = {
      {form.Edit3, false, ui::Alignment::kLeft},
      {form.Edit4, false, ui::Alignment::kLeft},
      {form.Edit1, true, ui::Alignment::kCenter},
      {form.Edit2, true, ui::Alignment::kCenter},
  };
  for (const ExpectedEdit& e : edits) {
    SCOPED_TRACE(e.edit.Name());
    EXPECT_EQ(e.edit.ReadOnly(), e.readOnly);
    EXPECT_EQ(e.edit.GetAlignment(), e.alignment);
    EXPECT_FALSE(e.edit.TabStop());
    EXPECT_EQ(e.edit.EffectiveFont(), (ui::Font{.name = "Tahoma", .size = 9}));
  }
  EXPECT_EQ(form.Edit3.Text(), "");
  EXPECT_EQ(form.Edit4.Text(), "");
  EXPECT_EQ(form.Edit2.Text(), "0 x 0");

  for (const ui::Image* image : {&form.Image1, &form.Image2}) {
    EXPECT_TRUE(image->Stretch() && image->Proportional() && image->Center());
    EXPECT_TRUE(image->Picture().Empty());
  }
  EXPECT_FALSE(form.Memo1.Visible());
  EXPECT_EQ(form.Memo1.GetScrollBars(), ui::ScrollBars::kVertical);
}

// The workflows themselves are tested with the workflows; here only the choice between them.
class DispatchingForm : public MainWindow {
 public:
  void UseCapture() override { calls.push_back("UseCapture"); }
  void UseImageFile() override { calls.push_back("UseImageFile"); }
  std::vector<std::string> calls;
};

TEST_F(MainWindowTest, SelectCommandChoosesTheWorkflowByTheCaptureOption) {
  DispatchingForm form;
  form.CheckBox3.SetChecked(true);
  backend.Click(form.Button6);
  backend.Click(form.CheckBox3);  // unticked by the user
  backend.Click(form.Button6);
  EXPECT_THAT(form.calls, ElementsAre("UseCapture", "UseImageFile"));
}

TEST_F(MainWindowTest, OpenFolderSelectsAnExistingFileElseOpensTheOutputFolder) {
  MainWindow form;
  Write("existing.png", "x");
  Write("a, b c.png", "x");
  Write("quo\"te.png", "x");
  std::filesystem::create_directory(folder / "a folder");
#ifdef _WIN32
  const std::string outputFolder = File("IMAGE") + "\\";
#else
  const std::string outputFolder = File("IMAGE") + "/";
#endif

  const struct {
    std::string edit4;
    std::string parameters;
  } cases[] = {
      {"", outputFolder},
      {File("missing.png"), outputFolder},
      {File("a folder"), outputFolder},
      {File("existing.png"), "/select,\"" + File("existing.png") + "\""},
      // Commas and spaces stay inside the quotes, so they cannot start another argument.
      {File("a, b c.png"), "/select,\"" + File("a, b c.png") + "\""},
      // A quote would end ours early; no Windows file name has one, so this names no file.
      {File("quo\"te.png"), outputFolder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit4);
    desktop.explorerStarts.clear();
    form.Edit4.SetText(c.edit4);
    backend.Click(form.Button8);
    EXPECT_THAT(desktop.explorerStarts, ElementsAre(c.parameters));
  }
}

class CadCommandTest : public ShellTest {
 protected:
  CadCommandTest() {
    Write("TargetCAD_APIVersion.txt",
          "BricsCAD\tBricscadApp.AcadApplication\r\nZWCAD\tZWCAD.Application\r\n");
  }
};

TEST_F(CadCommandTest, OkTakesTheDialogsFieldsAsTheNewTarget) {
  RectiqApplication rectiq;
  MainWindow& form = rectiq.MainForm();
  TargetCadDialog& dialog = rectiq.TargetCADDialog();
  backend.ClearJournal();
  backend.AnswerModal([&](ui::Form&) {
    EXPECT_EQ(dialog.SelectedProgID(), "BricscadApp.AcadApplication");
    EXPECT_EQ(dialog.ListBox1.ItemIndex(), 0);  // the current target, pre-selected
    EXPECT_FALSE(form.Topmost());
    EXPECT_TRUE(dialog.Topmost());
    backend.Select(dialog.ListBox1, 1);
    backend.Click(dialog.Button1);
  });
  backend.Click(form.Button4);

  EXPECT_EQ(form.Caption(), std::string(kApplicationTitle) + " [ ZWCAD ]");
  EXPECT_EQ(form.CurrentTarget().Name(), "ZWCAD");
  EXPECT_EQ(form.CurrentTarget().ProgID(), "ZWCAD.Application");
  EXPECT_EQ(backend.PendingAnswers(), 0u);
  // The dialog lies above the main window only while it is open.
  std::vector<std::string> band;
  for (const auto& event : backend.Journal()) {
    if (event.kind == Kind::kTopmost) band.push_back(event.component + " " + event.text);
  }
  EXPECT_THAT(band, ElementsAre("Form102 not topmost", "TargetCADForm topmost",
                                "TargetCADForm not topmost", "Form102 topmost"));
  EXPECT_FALSE(dialog.Visible());
}

TEST_F(CadCommandTest, CancelChangesNothingAndOkWithEmptyFieldsEmptiesTheTarget) {
  RectiqApplication rectiq;
  MainWindow& form = rectiq.MainForm();
  TargetCadDialog& dialog = rectiq.TargetCADDialog();

  backend.AnswerModal([&](ui::Form&) {
    backend.Select(dialog.ListBox1, 1);
    backend.Click(dialog.Button2);
  });
  backend.Click(form.Button4);
  EXPECT_EQ(form.Caption(), std::string(kApplicationTitle) + " [ BricsCAD ]");
  EXPECT_EQ(form.CurrentTarget().Name(), "BricsCAD");
  EXPECT_EQ(form.CurrentTarget().ProgID(), "BricscadApp.AcadApplication");
  EXPECT_TRUE(form.Topmost());

  backend.AnswerModal([&](ui::Form&) {
    dialog.Edit1.SetText("");
    dialog.Edit2.SetText("");
    backend.Click(dialog.Button1);
  });
  backend.Click(form.Button4);
  EXPECT_EQ(form.Caption(), std::string(kApplicationTitle) + " [  ]");
  EXPECT_EQ(form.CurrentTarget().Name(), "");
  EXPECT_EQ(form.CurrentTarget().ProgID(), "");
}

}  // namespace
}  // namespace rectiq::app
