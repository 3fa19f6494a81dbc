#include "platform/text_encoding.h"

namespace rectiq::platform {

// Linux has no ANSI code page; its files are UTF-8, so that is what stands in for it.
std::string Utf8FromAnsi(std::string_view bytes) {
  return ValidUtf8(bytes);
}

std::string AnsiFromUtf8(std::string_view text, bool* lossless) {
  if (lossless) *lossless = true;
  return ValidUtf8(text);
}

}  // namespace rectiq::platform
