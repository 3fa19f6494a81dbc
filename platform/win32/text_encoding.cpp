// The ANSI code page on Windows.
// Supports: decoding and encoding with the system's ANSI code page (CP_ACP), single- and
// double-byte ones (1252, 932 and the rest) and UTF-8 when the system has made that its ANSI code
// page. Characters the code page lacks become '?', never a look-alike: Windows would otherwise
// pick a "best fit" (U+FF3C FULLWIDTH REVERSE SOLIDUS to '\', U+221E INFINITY to '8'), which can
// turn a harmless name into a path separator or another word.
// Does not: use the thread's or the console's code page, or the OEM one.

#include <windows.h>

#include <string>

#include "platform/text_encoding.h"
#include "platform/win32/wide_text.h"

namespace rectiq::platform {

std::string Utf8FromAnsi(std::string_view bytes) {
  if (bytes.empty()) return "";
  if (GetACP() == CP_UTF8) return ValidUtf8(bytes);
  // Our strings can be longer than an int can count; convert in pieces that end on a whole
  // character, which in a double-byte code page means not between a lead byte and its trail.
  std::wstring wide;
  std::size_t start = 0;
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  while (start < bytes.size()) {
    std::size_t end = std::min(bytes.size(), start + kPiece);
    if (end < bytes.size()) {
      std::size_t cut = start;
      for (std::size_t i = start; i < end; ++i) {
        if (IsDBCSLeadByte(BYTE(bytes[i]))) {
          ++i;
          if (i >= end) break;
        }
        cut = i + 1;
      }
      end = cut;
    }
    const int count = int(end - start);
    const int needed = MultiByteToWideChar(CP_ACP, 0, bytes.data() + start, count, nullptr, 0);
    if (needed > 0) {
      const std::size_t offset = wide.size();
      wide.resize(offset + std::size_t(needed));
      MultiByteToWideChar(CP_ACP, 0, bytes.data() + start, count, wide.data() + offset, needed);
    }
    start = end;
  }
  return win32::Utf8FromWide(wide);
}

std::string AnsiFromUtf8(std::string_view text, bool* lossless) {
  if (lossless) *lossless = true;
  if (text.empty()) return "";
  if (GetACP() == CP_UTF8) {
    std::string valid = ValidUtf8(text);
    if (lossless && valid != text) *lossless = false;
    return valid;
  }
  // No ANSI code page holds a character beyond U+FFFF, and Windows would turn each half of its
  // surrogate pair into a '?' of its own: one character, one '?'. A malformed sequence counts as
  // a character that does not fit as well.
  bool fits = true;
  std::wstring wide;
  wide.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const char32_t c = NextCodePoint(text, &pos);
    const bool malformed = c == 0xFFFD && text.substr(start, pos - start) != "\xEF\xBF\xBD";
    if (c > 0xFFFF || malformed) {
      wide += L'?';
      fits = false;
    } else {
      wide += wchar_t(c);
    }
  }
  std::string out;
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  for (std::size_t start = 0; start < wide.size(); start += kPiece) {
    const int count = int(std::min(kPiece, wide.size() - start));
    BOOL usedDefault = FALSE;
    const int needed = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data() + start, count,
                                           nullptr, 0, "?", &usedDefault);
    if (needed > 0) {
      const std::size_t offset = out.size();
      out.resize(offset + std::size_t(needed));
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data() + start, count,
                          out.data() + offset, needed, "?", &usedDefault);
    }
    if (usedDefault) fits = false;
  }
  if (lossless) *lossless = fits;
  return out;
}

}  // namespace rectiq::platform
