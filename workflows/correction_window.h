#pragma once
// The main window as the two correction workflows see it. The main window implements these
// small interfaces; the workflows do not know the window behind them.

#include <string>

#include "cad/entity_picking.h"
#include "engine/keystone_warp.h"
#include "engine/raster.h"
#include "workflows/log_list.h"

namespace rectiq::workflows {

// The four status fields.
class StatusFields {
 public:
  virtual ~StatusFields() = default;
  virtual void ShowSourceSize(const std::string& text) = 0;  // Edit1, "832 x 576"
  virtual void SetResultText(const std::string& text) = 0;   // Edit2, "0 x 0"
  virtual void ShowSourcePath(const std::string& path) = 0;  // Edit3
  virtual void ShowOutputPath(const std::string& path) = 0;  // Edit4
};

// The source and corrected image views; each keeps its own copy of the picture.
class ImageViews {
 public:
  virtual ~ImageViews() = default;
  virtual void ClearImageViews() = 0;                               // Image1 and Image2 emptied
  virtual void ShowSource(const engine::Raster& source) = 0;        // Image1, repainted
  virtual void ShowCorrected(const engine::Raster& corrected) = 0;  // Image2, repainted
  virtual const engine::Raster& CorrectedPicture() = 0;             // what Image2 shows
};

class OptionBoxes {
 public:
  virtual ~OptionBoxes() = default;
  virtual bool DrawOutlineChecked() = 0;  // CheckBox1: the trapezoid outline on the source
  // "実際の縦横比で補正": the output takes the real proportions; off where a window lacks it.
  virtual bool RealProportionsChecked() { return false; }
};

class MainWindowState {
 public:
  virtual ~MainWindowState() = default;
  virtual void MinimizeMainWindow() = 0;
  // Out of sight altogether, also where a minimised window stays on the screen (a desktop
  // without a window manager).
  virtual void HideMainWindow() = 0;
  virtual void RestoreMainWindow() = 0;  // shown, window state back to normal
};

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  virtual void ShowMessage(const std::string& text) = 0;  // default position
};

// Everything a correction request uses of the main window, including the views of it that the
// picking and the warp take.
class CorrectionWindow : public StatusFields,
                         public ImageViews,
                         public OptionBoxes,
                         public MainWindowState,
                         public MessageBoxes,
                         public LogList {
 public:
  virtual cad::PickOutlets& PickingOutlets() = 0;
  virtual engine::WarpOutlets& WarpingOutlets() = 0;
};

// The text the user sees when the trapezoid polyline has not four vertices.
inline constexpr const char* kVertexCountMessage = "ポリラインの頂点数が 4 ではありません。";

}  // namespace rectiq::workflows
