#pragma once
// Text in the encodings the tool meets in its files: UTF-8, UTF-16 in either byte order, and the
// system's ANSI code page. Inside the tool all text is UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

namespace rectiq::platform {

enum class TextEncoding { kAnsi, kUtf8, kUtf16LE, kUtf16BE };

struct ByteOrderMark {
  TextEncoding encoding = TextEncoding::kAnsi;  // kAnsi when the bytes carry no mark
  std::size_t length = 0;                       // bytes the mark takes
};

// The mark of UTF-8, UTF-16 LE or UTF-16 BE at the start of `bytes`.
ByteOrderMark DetectByteOrderMark(std::string_view bytes);
// The bytes of the mark of `encoding` ("" for the ANSI code page, which has none).
std::string_view ByteOrderMarkBytes(TextEncoding encoding);

// Decodes `bytes` (without a mark) to UTF-8. Never fails: a malformed sequence becomes U+FFFD.
std::string DecodeText(std::string_view bytes, TextEncoding encoding);
// Encodes UTF-8 `text` (without a mark). Characters the encoding cannot hold (only the ANSI code
// page has such) become '?', and `*lossless` (when given) is set to false.
std::string EncodeText(std::string_view text, TextEncoding encoding, bool* lossless = nullptr);

// UTF-8 and UTF-16 code units; malformed input becomes U+FFFD.
std::u16string Utf16FromUtf8(std::string_view text);
std::string Utf8FromUtf16(std::u16string_view text);
// `text` with every malformed UTF-8 sequence replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

// Next code point of UTF-8 `text` at `*pos` (advanced past it); U+FFFD for a malformed sequence.
char32_t NextCodePoint(std::string_view text, std::size_t* pos);
void AppendUtf8(std::string& out, char32_t codePoint);

// The system's ANSI code page (MultiByteToWideChar / WideCharToMultiByte with CP_ACP on
// Windows). A system without one (Linux) takes UTF-8 as its ANSI code page.
std::string Utf8FromAnsi(std::string_view bytes);
std::string AnsiFromUtf8(std::string_view text, bool* lossless = nullptr);

}  // namespace rectiq::platform
