#pragma once
// The target CAD dialog: the user's list of named ProgIDs, kept in "TargetCAD_APIVersion.txt"
// beside the executable, one "name<TAB>ProgID" entry per line, from which the main window takes
// its target CAD.

#include <string>
#include <utility>

#include "cad/target_cad.h"
#include "platform/text_file.h"
#include "ui/controls.h"
#include "ui/form.h"

namespace rectiq::app {

inline constexpr const char* kTargetListFileName = "TargetCAD_APIVersion.txt";
// Largest list file we read; a list of CAD products is a few kilobytes.
inline constexpr std::size_t kMaxTargetListBytes = 1 << 20;

// The list file in the executable's folder.
std::string TargetListFilePath();

class TargetCadDialog : public ui::Form {
 public:
  // Builds the dialog, hidden; the global TheTargetCadDialog points to it while it lives.
  TargetCadDialog();
  ~TargetCadDialog() override;

  ui::ListBox ListBox1{this, "ListBox1"};
  ui::GroupBox GroupBox1{this, "GroupBox1"};
  ui::Label Label1{&GroupBox1, "Label1"};
  ui::Edit Edit1{&GroupBox1, "Edit1"};
  ui::Label Label2{&GroupBox1, "Label2"};
  ui::Edit Edit2{&GroupBox1, "Edit2"};
  ui::SpeedButton SpeedButton1{&GroupBox1, "SpeedButton1"};
  ui::SpeedButton SpeedButton2{&GroupBox1, "SpeedButton2"};
  ui::SpeedButton SpeedButton3{&GroupBox1, "SpeedButton3"};
  ui::Button Button1{this, "Button1"};
  ui::Button Button2{this, "Button2"};

  // The ProgID whose entry FormShow pre-selects: the main window's target, set before showing.
  void SetSelectedProgID(std::string progId) { selectedProgID_ = std::move(progId); }
  const std::string& SelectedProgID() const { return selectedProgID_; }
  // The target the two fields name, which OK makes the main window's.
  cad::Target ChosenTarget() const { return cad::Target(Edit2.Text(), Edit1.Text()); }

  // Reloads the list from the file and pre-selects the entry of SelectedProgID().
  void FormShow(ui::Component* Sender);
  // Fills the two fields from the selected entry.
  void ListBox1Click(ui::Component* Sender);
  // Add, Delete, Change; each writes the list file.
  void SpeedButton1Click(ui::Component* Sender);
  void SpeedButton2Click(ui::Component* Sender);
  void SpeedButton3Click(ui::Component* Sender);
  // OK: the button's result closes the dialog.
  void Button1Click(ui::Component* Sender);
  // Enter in either field performs Change.
  void Edit1KeyPress(ui::Component* Sender, char32_t& Key);

  // How the list file is written: as found at the last load in this run; before any load, the
  // system's ANSI code page without a mark.

 private:
  void SaveList();

  platform::TextFormat listFileFormat_;
  std::string selectedProgID_;
};

extern TargetCadDialog* TheTargetCadDialog;

}  // namespace rectiq::app
