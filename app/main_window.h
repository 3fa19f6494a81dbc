#pragma once
// The main window: five command buttons, four options, the status fields, the two image views
// and the hidden log list. It restores and saves the settings file, creates the output folder
// and keeps the OLE message filter registered while it lives.

#include <string>
#include <utility>

#include "app/settings_file.h"
#include "app/version.h"
#include "cad/message_filter.h"
#include "cad/target_cad.h"
#include "ui/controls.h"
#include "ui/form.h"
#include "workflows/correction_pipeline.h"

namespace rectiq::app {

// The application title; the caption is the title followed by the target CAD's name.
inline constexpr const char* kApplicationTitle = "CAD Rectiq2 - " RECTIQ_VERSION_TEXT;

// The OLE message filter registered at the end of FormCreate and revoked by FormDestroy; this
// variable holds one reference to it meanwhile.
extern cad::RefPtr<cad::TMessageFilter> MessageFilter;

// "CAD Rectiq2 - 0.85 [ BricsCAD ]" (for version 0.85): the application's title and the target's
// name.
std::string MainCaption(const std::string& targetName);

class MainWindow : public ui::Form {
 public:
  // Builds the window; the global TheMainWindow points to it while it lives.
  MainWindow();
  ~MainWindow() override;

  ui::Button Button4{this, "Button4"};
  ui::Button Button6{this, "Button6"};
  ui::Button Button7{this, "Button7"};
  ui::Button Button9{this, "Button9"};
  ui::Button Button8{this, "Button8"};
  ui::CheckBox CheckBox3{this, "CheckBox3"};
  ui::CheckBox CheckBox1{this, "CheckBox1"};
  ui::CheckBox CheckBox2{this, "CheckBox2"};
  ui::CheckBox CheckBox4{this, "CheckBox4"};  // the real proportions (off by default)
  ui::CheckBox CheckBox5{this, "CheckBox5"};  // the outline snapped to the photo (off by default)
  ui::Label Label1{this, "Label1"};
  ui::Edit Edit3{this, "Edit3"};
  ui::Label Label2{this, "Label2"};
  ui::Edit Edit4{this, "Edit4"};
  ui::Edit Edit1{this, "Edit1"};
  ui::Edit Edit2{this, "Edit2"};
  ui::Image Image1{this, "Image1"};
  ui::Image Image2{this, "Image2"};
  ui::Memo Memo1{this, "Memo1"};

  void FormCreate(ui::Component* Sender);
  void FormDestroy(ui::Component* Sender);
  // Change the target CAD through the target CAD dialog.
  void Button4Click(ui::Component* Sender);
  // Select the image and the trapezoid polyline and correct them.
  void Button6Click(ui::Component* Sender);
  // Attach the corrected image; change the image's real size (the CAD commands).
  void Button7Click(ui::Component* Sender);
  void Button9Click(ui::Component* Sender);
  // Open the output file's folder, or the output folder, in Explorer.
  void Button8Click(ui::Component* Sender);

  // The options of the correction as the check boxes show them.
  workflows::CorrectionOptions ChosenOptions() const;
  // The two correction workflows that Button6Click chooses between.
  virtual void UseCapture();
  virtual void UseImageFile();

  // The CAD application every command talks to: read from the settings file by FormCreate,
  // changed through the target CAD dialog, written back by FormDestroy. Setting it leaves the
  // caption alone.
  const cad::Target& CurrentTarget() const { return target_; }
  void SetTarget(cad::Target target) { target_ = std::move(target); }

 private:
  cad::Target target_ = cad::Target::Default();
};

extern MainWindow* TheMainWindow;

}  // namespace rectiq::app
