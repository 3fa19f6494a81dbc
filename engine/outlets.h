#pragma once
// Outlets: how the layers below the main window reach it. Each role is a small interface
// declared once, in the lowest layer that needs it; each layer's `...Outlets` interface is the
// set of roles it uses. The main window implements every role once, so a line appended by the
// picking and one appended by the warp go to the same log list.
//
// Roles inherit virtually into the outlets, so that an outlets interface made of several others
// (the correction workflows take those of the picking and of the warp) holds each role once.

#include <string>

#include "engine/raster.h"

namespace rectiq::engine {

// The main window's hidden log list (Memo1).
class LogList {
 public:
  virtual void AppendLog(const std::string& line) = 0;

 protected:
  ~LogList() = default;
};

// Edit2: progress while the warp runs, then the corrected size ("852 x 639").
class ResultField {
 public:
  virtual void SetResultText(const std::string& text) = 0;

 protected:
  ~ResultField() = default;
};

// Image2; it keeps its own copy of the picture.
class CorrectedView {
 public:
  virtual void ShowCorrected(const Raster& corrected) = 0;

 protected:
  ~CorrectedView() = default;
};

// Dispatches the window messages that wait, so the window repaints during long work.
class MessagePump {
 public:
  virtual void PumpMessages() = 0;

 protected:
  ~MessagePump() = default;
};

// CheckBox2: bicubic sampling instead of the nearest pixel.
class SamplingOption {
 public:
  virtual bool BicubicChecked() = 0;

 protected:
  ~SamplingOption() = default;
};

// What the warp reads from and reports to the main window. It reads the sampling mode once per
// call; then it logs the corner matching, reports progress, the final size and the picture, and
// pumps messages, in that order.
class WarpOutlets : public virtual SamplingOption,
                    public virtual LogList,
                    public virtual ResultField,
                    public virtual CorrectedView,
                    public virtual MessagePump {
 protected:
  ~WarpOutlets() = default;
};

}  // namespace rectiq::engine
