#include <string>

#include "platform/image_codec.h"

namespace rectiq::platform {

SourceFormat SourceFormatOf(const std::string& path) {
  // Paths from the CAD application use "\" on Windows; "/" may come from anywhere.
  const std::size_t nameStart = path.find_last_of("/\\");
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (nameStart != std::string::npos && dot < nameStart)) {
    return SourceFormat::kBitmap;
  }
  std::string extension = path.substr(dot);
  // ASCII letters only: the comparison must not depend on the user's locale.
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  if (extension == ".png") return SourceFormat::kPng;
  if (extension == ".jpg" || extension == ".jpeg") return SourceFormat::kJpeg;
  return SourceFormat::kBitmap;
}

}  // namespace rectiq::platform
