#pragma once
// Every text the user sees, in one table: each known by what it is for and written in each
// language (texts.cpp). Layers name a text by its key; it reads in the current language
// (language.h) when it is used, so a text held in a constant follows the language of the run.

#include <ostream>
#include <string>

#include "platform/language.h"

namespace rectiq::platform {

enum class TextKey {
  // The main window: captions and tooltips.
  kTargetCadHint,
  kSelectCaption,
  kSelectHint,
  kAttachCaption,
  kAttachHint,
  kRealSizeCaption,
  kRealSizeHint,
  kOpenFolderCaption,
  kOpenFolderHint,
  kUseCaptureCaption,
  kDrawOutlineCaption,
  kBicubicCaption,
  kRealProportionsCaption,
  kSnapCaption,
  kSourceLabel,
  kOutputLabel,
  kSettingsNotWritten,
  // The target CAD dialog.
  kTargetCadCaption,
  kTargetNameLabel,
  kTargetProgIdLabel,
  kAddCaption,
  kDeleteCaption,
  kChangeCaption,
  kCancelCaption,
  // Reaching the CAD application.
  kNotRegistered,
  kNotRunning,
  kNotCompatible,
  kNoAnswer,
  // The picking.
  kNoPolyline,
  kVertexCount,
  kImageNotTurned,
  kSourcePixelSize,
  kSourceDrawingSize,
  kSourceRotation,
  kSourceOrigin,
  // The mapping to pixels.
  kOutlineDrawingCoordinates,
  kOutlineCadCoordinates,
  kOutlinePixelCoordinates,
  // The image file.
  kPolylineTurnedHere,
  kSourceUnreadable,
  kImageFileRead,
  kImageNotFound,
  kFoldersSearched,
  kNoFolders,
  kExifOrientation,
  kSizeMismatch,
  kSizeInCad,
  kSizeOfFile,
  // Real proportions.
  kProportions,
  kProportionsTypicalFocalLength,
  kProportionsCameraModel,
  kProportionsParallelSides,
  kProportionsOnePairParallel,
  kProportionsNoFocalLength,
  kProportionsFocalLengthOutOfRange,
  kProportionsNotConvex,
  kNoImageForProportions,
  kRecordedFocal,
  kRecorded35mm,
  kRecordedFocalPlane,
  kRecordedUsed,
  kRecordedContradicted,
  kRecordedImplausible,
  kRecordedUnconfirmed,
  kRecordedNotNeeded,
  // The outline snapped to the photo's edges.
  kSnapSide,
  kSnapMoved,
  kSnapMovedUnit,
  kSnapKept,
  kSnapNoEdge,
  kSnapRivalEdges,
  kSnapOtherAngle,
  kSnapLeavesPicture,
  kSnapTooShort,
  // The screen capture.
  kTwistedView,
  kLayoutView,
  kViewportUnknown,
  kNothingDrawn,
  // The command line's lines on the same outcomes: shorter, with plain decimal points.
  kConsoleSnapSide,
  kConsoleSnapMoved,
  kConsoleSnappedQuad,
  kConsoleAspect,
  kConsoleCameraModel,
  kConsoleParallelSides,
  kConsoleTypicalFocalLength,
  kConsoleOnePairParallel,
  kConsoleNoFocalLength,
  kConsoleFocalLengthOutOfRange,
  kConsoleNotConvex,
  kConsoleRecordedFocal,
  kConsoleRecorded35mm,
  kConsoleRecordedFocalPlane,
  kConsoleRecordedContradicted,
  kConsoleRecordedImplausible,
  kConsoleRecordedUnconfirmed,
  kConsoleRecordedNotNeeded,
  kCount
};

// The text for `key` in `language`; one that holds it in the current language follows.
const char* TextIn(TextKey key, Language language);

// A text known by its key; it reads in the current language wherever it becomes a string.
class Text {
 public:
  constexpr explicit Text(TextKey key) : key_(key) {}
  TextKey Key() const { return key_; }
  const char* c_str() const { return TextIn(key_, CurrentLanguage()); }
  // Wherever a std::string or a C string is wanted (a std::string made directly from a Text
  // would be ambiguous: take c_str() there).
  operator std::string() const { return c_str(); }
  operator const char*() const { return c_str(); }

 private:
  TextKey key_;
};

inline std::string operator+(const Text& text, const std::string& tail) {
  return text.c_str() + tail;
}
inline std::string operator+(const std::string& head, const Text& text) {
  return head + text.c_str();
}
inline std::string operator+(const Text& head, const Text& tail) {
  return std::string(head.c_str()) + tail.c_str();
}
inline bool operator==(const std::string& a, const Text& b) {
  return a == b.c_str();
}
inline std::ostream& operator<<(std::ostream& out, const Text& text) {
  return out << text.c_str();
}

}  // namespace rectiq::platform
