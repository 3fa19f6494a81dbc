#pragma once
// What a correction did, in words: each event of the pipeline as the lines of the main window's
// log list, or as the command line prints it. Every word comes from the text table.

#include <string>
#include <vector>

#include "engine/proportions.h"
#include "platform/exif_orientation.h"
#include "platform/texts.h"
#include "workflows/correction_pipeline.h"

namespace rectiq::workflows {

enum class TextStyle {
  kLogList,  // the main window's log: numbers in the user's locale, three decimals
  kConsole,  // rectiq-cli: shorter lines, a plain decimal point
};

// The warp's progress as the result field and the terminal show it: "120 / 639".
std::string ProgressText(int done, int rows);

// The lines that tell `event`, in order.
std::vector<std::string> EventLines(const CorrectionEvent& event, TextStyle style);

// The log line that says which proportions were used and where they came from, e.g.
// "実際の縦横比= 1.414 (カメラモデル, 焦点距離= 3024.000 px)".
std::string ProportionsLogLine(const engine::Proportions& p);

// The log line that says what became of the focal length the photo's EXIF data records, e.g.
// "EXIF の焦点距離: 35 mm 換算 26.000 mm = 3018.000 px, 使用".
std::string RecordedFocalLogLine(const engine::Proportions& p,
                                 const platform::ExifFocalLength& recorded);

// The log line of the capture route when no raster image was picked with the polyline: the
// size is then the capture's own.
inline constexpr platform::Text kNoImageForProportions{platform::TextKey::kNoImageForProportions};

}  // namespace rectiq::workflows
