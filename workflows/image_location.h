#pragma once
// The picked raster image's file, found as the CAD application finds it: ImageFile is the path as
// saved in the drawing, often relative to the drawing's folder (".\photo.jpg",
// "..\photos\photo.jpg") or a bare name the application finds through its support folders.

#include <string>
#include <vector>

#include "cad/variant.h"
#include "platform/texts.h"

namespace rectiq::workflows {

// The log line that names the file actually read, when it is not the text ImageFile reports.
inline constexpr platform::Text kImageFileReadLog{platform::TextKey::kImageFileRead};
// The start of the message when no file was found; the saved path and the folders tried follow.
inline constexpr platform::Text kImageNotFoundMessage{platform::TextKey::kImageNotFound};

// True for a path that names its file on its own: a drive path ("C:\..." or "C:/..."), a UNC
// path ("\\server\..."), or one from the root where the system has such paths ("/...").
bool IsAbsoluteImagePath(const std::string& path);

// The files that may hold the picture saved as `saved` (not absolute), in the order they are
// tried in `folder`: `saved` in it, ".\" and "..\" resolved and "\" and "/" both taken as
// separators, then the bare file name in it (once, when the two are one).
std::vector<std::string> CandidatesInFolder(const std::string& saved, const std::string& folder);

// The folders of a support path text: ";"-separated, blanks around each trimmed, empty ones
// left out.
std::vector<std::string> SplitSupportPath(const std::string& text);

// The file to read for the picked image's `saved` path. An absolute path is the file itself and
// nothing is asked of the CAD application. Otherwise the first regular file among the candidates
// in the document's folder (its Path; an unsaved drawing has none), then, asked only now, the
// bare name in each of the application's support folders (Preferences.Files.SupportPath, where
// the application answers). Only absolute folders are tried: a relative one would be taken from
// this tool's working folder, which the drawing knows nothing of. Throws SourceUnreadable
// naming `saved` and the folders tried when no file is there.
std::string LocateImageFile(const std::string& saved, const cad::Variant& application,
                            const cad::Variant& document);

}  // namespace rectiq::workflows
