#pragma once
// Whole text files in and out, in the encoding they were found in: what the settings file and the
// target list file need.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_encoding.h"

namespace rectiq::platform {

// How a text file is stored: its encoding and whether it begins with that encoding's mark.
struct TextFormat {
  TextEncoding encoding = TextEncoding::kAnsi;
  bool byteOrderMark = false;
  friend bool operator==(const TextFormat&, const TextFormat&) = default;
};

struct TextFileContent {
  std::string text;  // UTF-8
  TextFormat format;
};

// Reads the file at `path` (UTF-8): a byte-order mark of UTF-8, UTF-16 LE or UTF-16 BE selects
// that encoding, any other file is read in the system's ANSI code page. Malformed text is read
// as far as it goes (U+FFFD for what cannot be decoded). Throws FileError when the file cannot
// be read or holds more than `maxBytes` bytes.
TextFileContent ReadTextFile(const std::string& path, std::size_t maxBytes);

// Replaces (or creates) the file at `path` with `text` in the format's encoding, preceded by its
// byte-order mark when the format has one, through a temporary file renamed over the target. Text
// that the ANSI code page cannot hold, or that would be read back as beginning with a mark, is
// written as UTF-8 with its mark instead, so nothing is lost. Returns the format actually written.
// Throws FileError.
TextFormat WriteTextFile(const std::string& path, std::string_view text, TextFormat format);

// Splits text into lines at CR LF, CR or LF. A line end at the very end starts no further line;
// empty text has no lines.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace rectiq::platform
