#include "platform/text_encoding.h"

#include <cstdint>

namespace rectiq::platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsSurrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDFFF;
}

// Appends the UTF-16 code units in `bytes` (two bytes each, in the given order) as UTF-8. An odd
// last byte or an unpaired surrogate is malformed.
std::string DecodeUtf16(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size());
  const std::size_t units = bytes.size() / 2;
  auto unitAt = [&](std::size_t i) -> char32_t {
    const auto first = std::uint8_t(bytes[2 * i]);
    const auto second = std::uint8_t(bytes[2 * i + 1]);
    return bigEndian ? char32_t(first << 8 | second) : char32_t(second << 8 | first);
  };
  for (std::size_t i = 0; i < units; ++i) {
    const char32_t unit = unitAt(i);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
      const char32_t next = unitAt(i + 1);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
        ++i;
        continue;
      }
    }
    AppendUtf8(out, IsSurrogate(unit) ? kReplacement : unit);
  }
  if (bytes.size() % 2 != 0) AppendUtf8(out, kReplacement);
  return out;
}

std::string EncodeUtf16(std::string_view text, bool bigEndian) {
  std::string out;
  out.reserve(text.size() * 2);
  auto put = [&](char32_t unit) {
    const char high = char(unit >> 8 & 0xFF);
    const char low = char(unit & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
  };
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = NextCodePoint(text, &pos);
    if (c >= 0x10000) {
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
  }
  return out;
}

}  // namespace

char32_t NextCodePoint(std::string_view text, std::size_t* pos) {
  const std::size_t start = *pos;
  const auto lead = std::uint8_t(text[start]);
  *pos = start + 1;
  if (lead < 0x80) return lead;
  int length = 0;
  char32_t c = 0;
  char32_t minimum = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07, minimum = 0x10000;
  } else {
    return kReplacement;
  }
  if (start + length > text.size()) return kReplacement;
  for (int i = 1; i < length; ++i) {
    const auto next = std::uint8_t(text[start + i]);
    if ((next & 0xC0) != 0x80) return kReplacement;
    c = c << 6 | (next & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not characters.
  if (c < minimum || c > 0x10FFFF || IsSurrogate(c)) return kReplacement;
  *pos = start + length;
  return c;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c > 0x10FFFF || IsSurrogate(c)) c = kReplacement;
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | c >> 6);
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | c >> 12);
    out += char(0x80 | (c >> 6 & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | c >> 18);
    out += char(0x80 | (c >> 12 & 0x3F));
    out += char(0x80 | (c >> 6 & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

std::string ValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) AppendUtf8(out, NextCodePoint(text, &pos));
  return out;
}

std::u16string Utf16FromUtf8(std::string_view text) {
  const std::string bytes = EncodeUtf16(text, false);
  std::u16string out(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = char16_t(std::uint8_t(bytes[2 * i]) | std::uint8_t(bytes[2 * i + 1]) << 8);
  }
  return out;
}

std::string Utf8FromUtf16(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (const char16_t unit : text) {
    bytes += char(unit & 0xFF);
    bytes += char(unit >> 8);
  }
  return DecodeUtf16(bytes, false);
}

ByteOrderMark DetectByteOrderMark(std::string_view bytes) {
  for (const TextEncoding encoding :
       {TextEncoding::kUtf8, TextEncoding::kUtf16LE, TextEncoding::kUtf16BE}) {
    const std::string_view mark = ByteOrderMarkBytes(encoding);
    if (bytes.starts_with(mark)) return {encoding, mark.size()};
  }
  return {};
}

std::string_view ByteOrderMarkBytes(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUtf8:
      return "\xEF\xBB\xBF";
    case TextEncoding::kUtf16LE:
      return "\xFF\xFE";
    case TextEncoding::kUtf16BE:
      return "\xFE\xFF";
    case TextEncoding::kAnsi:
      break;
  }
  return "";
}

std::string DecodeText(std::string_view bytes, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUtf8:
      return ValidUtf8(bytes);
    case TextEncoding::kUtf16LE:
      return DecodeUtf16(bytes, false);
    case TextEncoding::kUtf16BE:
      return DecodeUtf16(bytes, true);
    case TextEncoding::kAnsi:
      break;
  }
  return Utf8FromAnsi(bytes);
}

std::string EncodeText(std::string_view text, TextEncoding encoding, bool* lossless) {
  if (lossless) *lossless = true;
  switch (encoding) {
    case TextEncoding::kUtf8:
      return ValidUtf8(text);
    case TextEncoding::kUtf16LE:
      return EncodeUtf16(text, false);
    case TextEncoding::kUtf16BE:
      return EncodeUtf16(text, true);
    case TextEncoding::kAnsi:
      break;
  }
  return AnsiFromUtf8(text, lossless);
}

}  // namespace rectiq::platform
