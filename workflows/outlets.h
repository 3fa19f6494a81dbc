#pragma once
// The main window as the two correction requests see it: the roles they add to those of the
// picking (cad/outlets.h). The main window implements them; the requests do not know the window
// behind them. The correction itself takes and gives values (correction_pipeline.h).

#include <string>

#include "cad/outlets.h"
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

// The result field: progress while the warp runs, then the corrected size ("852 x 639").
class ResultField {
 public:
  virtual void SetResultText(const std::string& text) = 0;

 protected:
  ~ResultField() = default;
};

// The output path field: the path of the PNG file, once it is written.
class OutputField {
 public:
  virtual void ShowOutputPath(const std::string& path) = 0;

 protected:
  ~OutputField() = default;
};

// The source and result views; each keeps its own copy of the picture it is given.
class PictureViews {
 public:
  virtual void ShowSource(const engine::Raster& source) = 0;  // repainted at once
  virtual void ShowCorrected(const engine::Raster& corrected) = 0;

 protected:
  ~PictureViews() = default;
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
                          public virtual cad::MessagePump,
                          public virtual LogReset,
                          public virtual ResultField,
                          public virtual OutputField,
                          public virtual PictureViews,
                          public virtual WindowHiding {
 protected:
  ~CorrectionOutlets() = default;
};

// The text the user sees when the trapezoid polyline has not four vertices.
inline constexpr platform::Text kVertexCountMessage{platform::TextKey::kVertexCount};

}  // namespace rectiq::workflows
