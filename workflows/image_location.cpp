#include "workflows/image_location.h"

#include <filesystem>
#include <functional>

#include "cad/automation_error.h"
#include "cad/dispatch.h"
#include "platform/read_file.h"
#include "platform/texts.h"
#include "platform/trace.h"
#include "platform/utf8_path.h"
#include "workflows/request_steps.h"

namespace rectiq::workflows {

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The parts of a saved path between its separators, empty ones and "." left out.
std::vector<std::string> PathParts(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (const char c : path + '\\') {
    if (!IsSeparator(c)) {
      part += c;
      continue;
    }
    if (!part.empty() && part != ".") parts.push_back(part);
    part.clear();
  }
  return parts;
}

// The text a property of the CAD application gives; empty where the application does not answer
// it (a product without the member, or one that refuses it).
std::string TextOrNothing(const std::function<cad::Variant()>& read) {
  try {
    return read().AsString();
  } catch (const cad::AutomationError& error) {
    platform::ReportSwallowed("TextOrNothing: taken as empty", error);
    return "";
  }
}

std::string FirstRegularFile(const std::vector<std::string>& candidates) {
  for (const std::string& candidate : candidates) {
    if (platform::IsRegularFile(candidate)) return candidate;
  }
  return "";
}

std::string TriedFoldersText(const std::vector<std::string>& folders) {
  if (folders.empty()) return platform::Text(platform::TextKey::kNoFolders);
  std::string text;
  for (const std::string& folder : folders) text += (text.empty() ? "" : "; ") + folder;
  return text;
}

}  // namespace

bool IsAbsoluteImagePath(const std::string& path) {
  const bool drive =
      path.size() >= 3 && IsAsciiLetter(path[0]) && path[1] == ':' && IsSeparator(path[2]);
  const bool unc = path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
  return drive || unc || platform::PathFromUtf8(path).is_absolute();
}

std::vector<std::string> CandidatesInFolder(const std::string& saved, const std::string& folder) {
  const std::vector<std::string> parts = PathParts(saved);
  if (parts.empty()) return {};
  std::filesystem::path joined = platform::PathFromUtf8(folder);
  for (const std::string& part : parts) joined /= platform::PathFromUtf8(part);
  std::vector<std::string> candidates = {platform::Utf8FromPath(joined.lexically_normal())};
  if (parts.back() != "..") {
    const std::string bare = platform::Utf8FromPath(
        (platform::PathFromUtf8(folder) / platform::PathFromUtf8(parts.back())).lexically_normal());
    if (bare != candidates.front()) candidates.push_back(bare);
  }
  return candidates;
}

std::vector<std::string> SplitSupportPath(const std::string& text) {
  std::vector<std::string> folders;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    std::string folder = text.substr(start, end - start);
    const std::size_t first = folder.find_first_not_of(" \t");
    const std::size_t last = folder.find_last_not_of(" \t");
    if (first != std::string::npos) folders.push_back(folder.substr(first, last - first + 1));
    start = end + 1;
  }
  return folders;
}

std::string LocateImageFile(const std::string& saved, const cad::Variant& application,
                            const cad::Variant& document) {
  if (IsAbsoluteImagePath(saved)) return saved;
  std::vector<std::string> tried;

  const std::string drawingFolder =
      TextOrNothing([&] { return document.AsDispatch()->Get("Path"); });
  if (IsAbsoluteImagePath(drawingFolder)) {
    tried.push_back(drawingFolder);
    const std::string found = FirstRegularFile(CandidatesInFolder(saved, drawingFolder));
    if (!found.empty()) return found;
  }

  // The support folders are searched for the file's name alone, as the application does.
  const std::vector<std::string> parts = PathParts(saved);
  const std::string supportPath = TextOrNothing([&] {
    return application.AsDispatch()
        ->Get("Preferences")
        .AsDispatch()
        ->Get("Files")
        .AsDispatch()
        ->Get("SupportPath");
  });
  for (const std::string& folder : SplitSupportPath(supportPath)) {
    if (!IsAbsoluteImagePath(folder) || parts.empty()) continue;
    tried.push_back(folder);
    const std::string found = FirstRegularFile(CandidatesInFolder(parts.back(), folder));
    if (!found.empty()) return found;
  }
  throw SourceUnreadable(kImageNotFoundMessage + saved +
                         platform::Text(platform::TextKey::kFoldersSearched) +
                         TriedFoldersText(tried) + ")");
}

}  // namespace rectiq::workflows
