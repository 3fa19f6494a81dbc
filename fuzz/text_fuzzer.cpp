// Text decoding as the settings and target list files go through it: byte-order marks, UTF-8,
// UTF-16 in both byte orders and the ANSI code page, line splitting.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/scratch_folder.h"
#include "platform/text_encoding.h"
#include "platform/text_file.h"

using namespace rectiq::platform;
using rectiq::fuzz::Broken;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = rectiq::fuzz::AsText(data, size);

  const ByteOrderMark mark = DetectByteOrderMark(bytes);
  if (mark.length > bytes.size()) Broken("mark longer than the text");
  for (const TextEncoding encoding :
       {TextEncoding::kAnsi, TextEncoding::kUtf8, TextEncoding::kUtf16LE, TextEncoding::kUtf16BE}) {
    // Whatever the bytes, the text inside is well-formed UTF-8.
    const std::string decoded = DecodeText(bytes.substr(mark.length), encoding);
    if (ValidUtf8(decoded) != decoded) Broken("decoded text is not UTF-8");
  }

  // Well-formed text survives every encoding that can hold it, and UTF-16 in memory.
  const std::string text = ValidUtf8(bytes);
  if (ValidUtf8(text) != text) Broken("ValidUtf8 is not idempotent");
  for (const TextEncoding encoding :
       {TextEncoding::kUtf8, TextEncoding::kUtf16LE, TextEncoding::kUtf16BE}) {
    bool lossless = true;
    const std::string encoded = EncodeText(text, encoding, &lossless);
    if (!lossless) Broken("a Unicode encoding lost a character");
    if (DecodeText(encoded, encoding) != text) Broken("encoding round trip changed the text");
  }
  if (Utf8FromUtf16(Utf16FromUtf8(text)) != text) Broken("UTF-16 round trip changed the text");

  // Code point by code point: every step advances and re-encodes to the valid text.
  std::string rebuilt;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t before = pos;
    AppendUtf8(rebuilt, NextCodePoint(text, &pos));
    if (pos <= before) Broken("NextCodePoint did not advance");
  }
  if (rebuilt != text) Broken("code points do not rebuild the text");

  for (const std::string& line : SplitLines(text)) {
    if (line.find_first_of("\r\n") != std::string::npos) Broken("a line holds a line end");
  }
  return 0;
}
