/*
 * Edits a list of name and ProgID pairs that lives both in the list box, as raw tab-separated
 * lines, and in a text file. Showing the dialog loads the file and remembers its text format;
 * selecting a line splits it into the two fields. Add, Delete and Change work on the list box
 * first and then write the whole list back at once, so Cancel does not undo them. The caller's
 * choice is read from the fields, not from the list.
 */
#include "app/target_cad_dialog.h"

#include "platform/executable_path.h"
#include "platform/file_error.h"
#include "platform/read_file.h"
#include "platform/text_compare.h"
#include "platform/texts.h"
#include "ui/application.h"

namespace rectiq::app {

TargetCadDialog* TheTargetCadDialog = nullptr;

namespace {

constexpr char kTab = '\t';

// Builds the line layout that ListBox1Click splits and FormShow searches: the name "My CAD" and
// the ProgID "X.App" are joined by a single tab.
std::string Entry(const std::string& name, const std::string& progId) {
  std::string entry = name;
  entry += kTab;
  entry += progId;
  return entry;
}

}  // namespace

// No separator is added here, so the folder has to arrive with its trailing one.
std::string TargetListFilePath() {
  return platform::ExecutableFolder() + kTargetListFileName;
}

TargetCadDialog::TargetCadDialog() : ui::Form("TargetCADForm") {
  TheTargetCadDialog = this;
  using Key = platform::TextKey;
  const auto text = [](Key key) -> std::string { return platform::Text(key); };
  SetCaption(text(Key::kTargetCadCaption));
  SetBorder(ui::BorderStyle::kDialog, {.systemMenu = true, .minimize = false, .maximize = false});
  SetClientSize(315, 307);
  SetPosition(ui::FormPosition::kScreenCenter);
  SetFont({.name = "Tahoma", .height = 11});

  ListBox1.SetBounds(8, 8, 297, 137);
  // Sorting means a new entry need not land at the end, which is why SpeedButton1Click looks it
  // up.
  ListBox1.SetSorted(true);
  GroupBox1.SetBounds(8, 151, 297, 105);
  Label1.SetCaption(text(Key::kTargetNameLabel));
  Label1.SetBounds(16, 3, 0, 0);
  Edit1.SetBounds(16, 23, 198, 24);
  Label2.SetCaption(text(Key::kTargetProgIdLabel));
  Label2.SetBounds(16, 53, 0, 0);
  Edit2.SetBounds(16, 73, 198, 24);
  for (ui::Control* control :
       {static_cast<ui::Control*>(&ListBox1), static_cast<ui::Control*>(&Edit1),
        static_cast<ui::Control*>(&Edit2)}) {
    control->SetFont({.name = "Tahoma", .height = 13});
  }
  for (ui::Label* label : {&Label1, &Label2}) label->SetFont({.name = "Tahoma", .height = 12});
  // Names and ProgIDs are typed in Latin letters; the input method would only get in the way.
  for (ui::Edit* edit : {&Edit1, &Edit2}) edit->SetImeMode(ui::ImeMode::kClose);

  struct SpeedButtonLayout {
    ui::SpeedButton& button;
    Key caption;
    int top;
  };
  // The tops are 28 apart and the buttons 22 high, leaving gaps of 6: 21 to 43, then 49 to 71,
  // then 77.
  for (const SpeedButtonLayout& b : {SpeedButtonLayout{SpeedButton1, Key::kAddCaption, 21},
                                     SpeedButtonLayout{SpeedButton2, Key::kDeleteCaption, 49},
                                     SpeedButtonLayout{SpeedButton3, Key::kChangeCaption, 77}}) {
    b.button.SetCaption(text(b.caption));
    b.button.SetFlat(true);
    b.button.SetBounds(220, b.top, 71, 22);
  }

  Button1.SetCaption("OK");
  Button1.SetBounds(80, 271, 75, 25);
  Button1.SetModalResult(ui::ModalResult::kOk);
  Button2.SetCaption(text(Key::kCancelCaption));
  Button2.SetBounds(161, 271, 88, 25);
  Button2.SetModalResult(ui::ModalResult::kCancel);

  OnShow = [this](ui::Component* sender) { FormShow(sender); };
  ListBox1.OnClick = [this](ui::Component* sender) { ListBox1Click(sender); };
  SpeedButton1.OnClick = [this](ui::Component* sender) { SpeedButton1Click(sender); };
  SpeedButton2.OnClick = [this](ui::Component* sender) { SpeedButton2Click(sender); };
  SpeedButton3.OnClick = [this](ui::Component* sender) { SpeedButton3Click(sender); };
  Button1.OnClick = [this](ui::Component* sender) { Button1Click(sender); };
  Edit1.OnKeyPress = [this](ui::Component* sender, char32_t& key) { Edit1KeyPress(sender, key); };
  Edit2.OnKeyPress = Edit1.OnKeyPress;
}

TargetCadDialog::~TargetCadDialog() {
  // If another dialog has since taken over the global, it must keep pointing there.
  if (TheTargetCadDialog == this) TheTargetCadDialog = nullptr;
}

void TargetCadDialog::FormShow(ui::Component*) {
  const std::string path = TargetListFilePath();
  // Only a plain file is read: a folder or a device of that name counts as no list.
  if (!platform::IsRegularFile(path)) return;

  platform::TextFileContent content;
  try {
    content = platform::ReadTextFile(path, kMaxTargetListBytes);
  } catch (const platform::FileError& e) {
    ui::ShowMessage(e.what());
    return;
  }
  listFileFormat_ = content.format;
  ListBox1.SetItems(platform::SplitLines(content.text));

  // The leading tab ties the match to the start of the ProgID part, so the same text inside a name
  // does not select that entry.
  const std::string wanted = kTab + selectedProgID_;
  for (int i = 0; i < ListBox1.Count(); ++i) {
    if (ListBox1.Item(i).find(wanted) != std::string::npos) {
      ListBox1.SetItemIndex(i);
      ListBox1Click(&ListBox1);
      break;
    }
  }
}

void TargetCadDialog::ListBox1Click(ui::Component*) {
  const int index = ListBox1.ItemIndex();
  if (index < 0) return;
  const std::string& entry = ListBox1.Item(index);
  const std::size_t tab = entry.find(kTab);
  // A line without a tab counts as a bare ProgID with an empty name; Change would rewrite it with
  // a tab in front.
  if (tab == std::string::npos) {
    Edit1.SetText("");
    Edit2.SetText(entry);
  } else {
    Edit1.SetText(entry.substr(0, tab));
    // With the tab as last character, tab + 1 equals the length and substr gives an empty ProgID.
    Edit2.SetText(entry.substr(tab + 1));
  }
}

void TargetCadDialog::SpeedButton1Click(ui::Component*) {
  const std::string entry = Entry(Edit1.Text(), Edit2.Text());
  ListBox1.AddItem(entry);
  // Finds the new entry's place by its text; among entries equal but for case, the first is
  // selected.
  for (int i = 0; i < ListBox1.Count(); ++i) {
    if (platform::SameTextIgnoringCase(ListBox1.Item(i), entry)) {
      ListBox1.SetItemIndex(i);
      ListBox1Click(&ListBox1);
      break;
    }
  }
  SaveList();
}

void TargetCadDialog::SpeedButton2Click(ui::Component*) {
  const int index = ListBox1.ItemIndex();
  Edit1.SetText("");
  Edit2.SetText("");
  // Nothing selected: nothing to remove, and the file stays as it is.
  if (index < 0) return;
  ListBox1.DeleteItem(index);
  const int count = ListBox1.Count();
  // The selection stays near the removed line. Of three entries, deleting index 1 selects the old
  // third, now at 1; deleting index 2 selects 1; deleting a sole entry selects nothing and leaves
  // the fields blank.
  if (index < count) {
    ListBox1.SetItemIndex(index);
    ListBox1Click(&ListBox1);
  } else if (index - 1 >= 0) {
    ListBox1.SetItemIndex(index - 1);
    ListBox1Click(&ListBox1);
  } else {
    ListBox1.SetItemIndex(-1);
  }
  SaveList();
}

void TargetCadDialog::SpeedButton3Click(ui::Component*) {
  const int index = ListBox1.ItemIndex();
  // Nothing selected: nothing to change, and the file stays as it is.
  if (index < 0) return;
  ListBox1.SetItem(index, Entry(Edit1.Text(), Edit2.Text()));
  ListBox1.SetItemIndex(index);
  SaveList();
}

// Empty because each edit is already saved and ChosenTarget reads the fields, so text typed but
// never added still counts.
void TargetCadDialog::Button1Click(ui::Component*) {}

void TargetCadDialog::Edit1KeyPress(ui::Component* Sender, char32_t& Key) {
  if (Key != 13) return;
  Key = 0;
  SpeedButton3Click(Sender);
}

// Rewrites the whole file, each entry ending in CR LF, the last included. On failure the message
// is shown and the list box keeps its change.
void TargetCadDialog::SaveList() {
  std::string text;
  for (const std::string& entry : ListBox1.Items()) {
    text += entry;
    text += "\r\n";
  }
  try {
    platform::WriteTextFile(TargetListFilePath(), text, listFileFormat_);
  } catch (const platform::FileError& e) {
    ui::ShowMessage(e.what());
  }
}

}  // namespace rectiq::app
