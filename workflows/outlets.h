#pragma once
// The main window as the two correction workflows see it: the roles they add to those of the
// picking (cad/outlets.h) and of the warp (engine/outlets.h). The main window implements them;
// the workflows do not know the window behind them.

#include <string>

#include "cad/outlets.h"
#include "engine/outlets.h"
#include "engine/raster.h"
#include "platform/texts.h"

namespace rectiq::workflows {

// Each request starts with an empty log list.
class LogReset {
 public:
  virtual void ClearLog() = 0;

 protected:
  ~LogReset() = default;
};

// Edit4: the path of the PNG file, once it is written.
class OutputField {
 public:
  virtual void ShowOutputPath(const std::string& path) = 0;

 protected:
  ~OutputField() = default;
};

// Image1 shows the source; Image2's picture is what the workflows save.
class PictureViews {
 public:
  virtual void ShowSource(const engine::Raster& source) = 0;  // Image1, repainted
  virtual const engine::Raster& CorrectedPicture() = 0;       // what Image2 shows

 protected:
  ~PictureViews() = default;
};

// The option boxes the workflows read.
class OptionBoxes {
 public:
  virtual bool DrawOutlineChecked() = 0;  // CheckBox1: the trapezoid outline on the source
  // "実際の縦横比で補正": the output takes the real proportions; off where a window lacks it.
  virtual bool RealProportionsChecked() { return false; }
  // "輪郭を写真の縁に合わせる": the traced outline snapped to the photo's edges first.
  virtual bool SnapOutlineChecked() { return false; }

 protected:
  ~OptionBoxes() = default;
};

// The screen-capture route keeps the always-on-top main window out of the pixels it copies.
class WindowHiding {
 public:
  // Out of sight altogether, also where a minimised window stays on the screen (a desktop
  // without a window manager); RestoreMainWindow shows it again.
  virtual void HideMainWindow() = 0;

 protected:
  ~WindowHiding() = default;
};

// Everything a correction request uses of the main window.
class CorrectionOutlets : public virtual cad::PickOutlets,
                          public virtual engine::WarpOutlets,
                          public virtual LogReset,
                          public virtual OutputField,
                          public virtual PictureViews,
                          public virtual OptionBoxes,
                          public virtual WindowHiding {
 protected:
  ~CorrectionOutlets() = default;
};

// The text the user sees when the trapezoid polyline has not four vertices.
inline constexpr platform::Text kVertexCountMessage{platform::TextKey::kVertexCount};

}  // namespace rectiq::workflows
