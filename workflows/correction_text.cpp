/*
 * Turns what a correction reports into lines of text, in the wording of the main window's log or
 * of the command line. EventLines hands the event to a visitor that carries the chosen style, and
 * the visitor picks the builder for that kind of event. The builders join entries of the text
 * table with formatted numbers: Fixed for the console, the platform's three-decimal format for the
 * log. Nothing is kept between calls, so a line depends only on its arguments and on what the text
 * table and number format give.
 */
#include "workflows/correction_text.h"

#include <cstdio>

#include "platform/locale_format.h"

namespace rectiq::workflows {

namespace {

using Key = platform::TextKey;

std::string T(Key key) {
  return platform::Text(key);
}

// A plain decimal point, whatever the user's locale: the command line's lines are read by
// scripts too.
std::string Fixed(double v, int decimals) {
  // A value too long for the 64 characters is cut short by snprintf, still terminated, and never
  // written past the end.
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// Why the snap left a side on its traced line, with the closing parenthesis.
Key KeptBecause(engine::SideSnap outcome) {
  using engine::SideSnap;
  switch (outcome) {
    case SideSnap::kRivalEdges:
      return Key::kSnapRivalEdges;
    case SideSnap::kOtherAngle:
      return Key::kSnapOtherAngle;
    case SideSnap::kLeavesPicture:
      return Key::kSnapLeavesPicture;
    case SideSnap::kTooShort:
      return Key::kSnapTooShort;
    // SideLine asks only about sides that stayed, so kMoved is listed just to complete the switch;
    // it shares the "no edge" text below.
    case SideSnap::kNoClearEdge:
    case SideSnap::kMoved:
      break;
  }
  return Key::kSnapNoEdge;
}

// A side is named by the corners it joins, and the modulo closes the outline: side 0 reads "0-1",
// side 3 reads "3-0". The distance is printed only for a side that moved.
std::string SideLine(int side, const engine::SideResult& result, TextStyle style) {
  const bool console = style == TextStyle::kConsole;
  const std::string head = T(console ? Key::kConsoleSnapSide : Key::kSnapSide) +
                           std::to_string(side) + "-" + std::to_string((side + 1) % 4) + ": ";
  if (result.outcome != engine::SideSnap::kMoved) {
    return head + T(Key::kSnapKept) + T(KeptBecause(result.outcome));
  }
  if (console) return head + T(Key::kConsoleSnapMoved) + Fixed(result.moved, 1) + " px";
  return head + T(Key::kSnapMoved) + platform::FormatFixed3(result.moved) + T(Key::kSnapMovedUnit);
}

std::string QuadLine(const engine::PixelQuad& quad) {
  std::string text = T(Key::kConsoleSnappedQuad);
  for (int i = 0; i < 4; ++i) {
    // A space before the first corner and commas after it give eight numbers in one list: corners
    // (10, 20) and (110, 22) begin it as " 10,20,110,22".
    text += i ? ',' : ' ';
    text += std::to_string(quad[i].x) + "," + std::to_string(quad[i].y);
  }
  return text;
}

std::string ProportionsConsoleLine(const engine::Proportions& p) {
  using engine::ProportionsBasis;
  const std::string aspect = T(Key::kConsoleAspect) + Fixed(p.widthOverHeight, 4) + ": ";
  // Built ahead for the three cases that share it. It opens a parenthesis that the text appended
  // in those cases has to close.
  const std::string typical =
      T(Key::kConsoleTypicalFocalLength) + Fixed(p.focalLength, 0) + " px (";
  switch (p.basis) {
    case ProportionsBasis::kCameraModel:
      return aspect + T(Key::kConsoleCameraModel) + Fixed(p.focalLength, 0) + " px";
    case ProportionsBasis::kParallelSides:
      return aspect + T(Key::kConsoleParallelSides);
    case ProportionsBasis::kOnePairParallel:
      return aspect + typical + T(Key::kConsoleOnePairParallel);
    case ProportionsBasis::kImaginaryFocalLength:
      return aspect + typical + T(Key::kConsoleNoFocalLength);
    case ProportionsBasis::kImplausibleFocalLength:
      return aspect + typical + T(Key::kConsoleFocalLengthOutOfRange);
    case ProportionsBasis::kNotConvex:
      return aspect + T(Key::kConsoleNotConvex);
  }
  // A basis without a case above still gives a usable line, the aspect alone.
  return aspect;
}

// What became of the recorded focal length, in the words of `style`.
Key RecordedFocalOutcome(engine::RecordedFocal outcome, TextStyle style) {
  const bool console = style == TextStyle::kConsole;
  switch (outcome) {
    case engine::RecordedFocal::kUsed:
      return Key::kRecordedUsed;
    case engine::RecordedFocal::kContradicted:
      return console ? Key::kConsoleRecordedContradicted : Key::kRecordedContradicted;
    case engine::RecordedFocal::kImplausible:
      return console ? Key::kConsoleRecordedImplausible : Key::kRecordedImplausible;
    case engine::RecordedFocal::kUnconfirmed:
      return console ? Key::kConsoleRecordedUnconfirmed : Key::kRecordedUnconfirmed;
    case engine::RecordedFocal::kNone:
      // Callers come here only with a recorded focal length in hand, so kNone means that it played
      // no part, not that the photo lacks one.
      break;
  }
  return console ? Key::kConsoleRecordedNotNeeded : Key::kRecordedNotNeeded;
}

// The proportions supply only the outcome; the numbers come from the record. A 35 mm equivalent is
// rounded to whole millimetres, a focal-plane value keeps two decimals, as in "4.25".
std::string RecordedFocalConsoleLine(const engine::Proportions& p,
                                     const platform::ExifFocalLength& recorded) {
  const bool equivalent = recorded.source == platform::ExifFocalLength::Source::k35mmEquivalent;
  const std::string what =
      T(Key::kConsoleRecordedFocal) +
      (equivalent ? Fixed(recorded.millimetres, 0) + T(Key::kConsoleRecorded35mm)
                  : Fixed(recorded.millimetres, 2) + T(Key::kConsoleRecordedFocalPlane)) +
      " = " + Fixed(recorded.pixels, 0) + " px: ";
  return what + T(RecordedFocalOutcome(p.recordedFocal, TextStyle::kConsole));
}

// One overload for each alternative of CorrectionEvent: std::visit does not compile when an event
// type has none, so a new event needs its lines here.
struct Lines {
  TextStyle style;
  std::vector<std::string> operator()(const OutlineSnapped& e) const {
    std::vector<std::string> lines;
    for (int side = 0; side < 4; ++side) lines.push_back(SideLine(side, e.sides[side], style));
    // The corners follow the four sides, and only on the console; the log list gets four lines.
    if (style == TextStyle::kConsole) lines.push_back(QuadLine(e.quad));
    return lines;
  }
  std::vector<std::string> operator()(const ProportionsFound& e) const {
    const bool console = style == TextStyle::kConsole;
    std::vector<std::string> lines{console ? ProportionsConsoleLine(e.proportions)
                                           : ProportionsLogLine(e.proportions)};
    // Without a recorded focal length the proportions line stands alone; otherwise the record's
    // line comes second.
    if (e.recorded) {
      lines.push_back(console ? RecordedFocalConsoleLine(e.proportions, *e.recorded)
                              : RecordedFocalLogLine(e.proportions, *e.recorded));
    }
    return lines;
  }
  std::vector<std::string> operator()(const NoPhotoForProportions&) const {
    return {kNoImageForProportions};
  }
  // Which point of the outline each corner of the output took, top-left first: "1:100, 50".
  std::vector<std::string> operator()(const CornersMatched& e) const {
    std::vector<std::string> lines;
    for (int k = 0; k < 4; ++k) {
      const engine::PixelPoint& point = e.match.chosenPoints[k];
      // The output corner k is not printed, so the order of the four lines is what tells it. Both
      // styles get the same text.
      lines.push_back(std::to_string(e.match.chosen[k]) + ":" + std::to_string(point.x) + ", " +
                      std::to_string(point.y));
    }
    return lines;
  }
};

}  // namespace

std::string ProgressText(int done, int rows) {
  return std::to_string(done) + " / " + std::to_string(rows);
}

std::vector<std::string> EventLines(const CorrectionEvent& event, TextStyle style) {
  return std::visit(Lines{style}, event);
}

std::string ProportionsLogLine(const engine::Proportions& p) {
  using engine::ProportionsBasis;
  using platform::FormatFixed3;
  // The parenthesis opened here is closed by the camera model case itself and by the fallback at
  // the end; in the other cases the table's text must bring the closing one.
  const std::string head = T(Key::kProportions) + FormatFixed3(p.widthOverHeight) + " (";
  const std::string typical =
      T(Key::kProportionsTypicalFocalLength) + FormatFixed3(p.focalLength) + " px, ";
  switch (p.basis) {
    case ProportionsBasis::kCameraModel:
      return head + T(Key::kProportionsCameraModel) + FormatFixed3(p.focalLength) + " px)";
    case ProportionsBasis::kParallelSides:
      return head + T(Key::kProportionsParallelSides);
    case ProportionsBasis::kOnePairParallel:
      return head + typical + T(Key::kProportionsOnePairParallel);
    case ProportionsBasis::kImaginaryFocalLength:
      return head + typical + T(Key::kProportionsNoFocalLength);
    case ProportionsBasis::kImplausibleFocalLength:
      return head + typical + T(Key::kProportionsFocalLengthOutOfRange);
    case ProportionsBasis::kNotConvex:
      return head + T(Key::kProportionsNotConvex);
  }
  return head + ")";
}

// The 35 mm label stands before its number and the focal-plane label after it, so the two table
// entries cannot be swapped or merged.
std::string RecordedFocalLogLine(const engine::Proportions& p,
                                 const platform::ExifFocalLength& recorded) {
  using platform::FormatFixed3;
  const std::string what =
      T(Key::kRecordedFocal) +
      (recorded.source == platform::ExifFocalLength::Source::k35mmEquivalent
           ? T(Key::kRecorded35mm) + FormatFixed3(recorded.millimetres) + " mm"
           : FormatFixed3(recorded.millimetres) + T(Key::kRecordedFocalPlane)) +
      " = " + FormatFixed3(recorded.pixels) + " px, ";
  return what + T(RecordedFocalOutcome(p.recordedFocal, TextStyle::kLogList));
}

}  // namespace rectiq::workflows
