#include "platform/text_file.h"

#include <cstdint>

#include "platform/atomic_file.h"
#include "platform/file_error.h"
#include "platform/read_file.h"

namespace rectiq::platform {

TextFileContent ReadTextFile(const std::string& path, std::size_t maxBytes) {
  // One byte past the limit tells a file at the limit from a larger one.
  const std::vector<std::uint8_t> data = ReadFileBytes(path, maxBytes + 1);
  if (data.size() > maxBytes) {
    throw FileError("cannot read " + path + ": the file is larger than " +
                    std::to_string(maxBytes) + " bytes");
  }
  const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
  const ByteOrderMark mark = DetectByteOrderMark(bytes);
  TextFileContent content;
  content.format = {mark.encoding, mark.length != 0};
  content.text = DecodeText(bytes.substr(mark.length), mark.encoding);
  return content;
}

TextFormat WriteTextFile(const std::string& path, std::string_view text, TextFormat format) {
  bool lossless = true;
  std::string body = EncodeText(text, format.encoding, &lossless);
  // Without a mark, text whose first bytes look like one (a name beginning with U+FEFF, or
  // "ÿþ" in code page 1252) would be read back as a mark and lose them.
  const bool misreadAsMarked = !format.byteOrderMark && DetectByteOrderMark(body).length != 0;
  if (!lossless || misreadAsMarked) {
    // A name typed in the dialog may hold characters the ANSI code page lacks; writing '?' in
    // their place would lose them for good. UTF-8 with its mark keeps everything.
    format = {TextEncoding::kUtf8, true};
    body = EncodeText(text, format.encoding);
  }
  std::string bytes(format.byteOrderMark ? ByteOrderMarkBytes(format.encoding) : "");
  bytes += body;
  WriteFileAtomically(path, std::string_view(bytes));
  return format;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

}  // namespace rectiq::platform
