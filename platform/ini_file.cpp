#include "platform/ini_file.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "platform/file_error.h"
#include "platform/text_compare.h"
#include "platform/utf8_path.h"

namespace rectiq::platform {

namespace {

std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// The value part of a key line, as the profile functions hand it out.
std::string ValueOf(std::string_view line) {
  std::string_view value = Trim(line.substr(line.find('=') + 1));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

// A value must stay on its own line: line breaks would start new keys or sections.
std::string OneLine(std::string_view value) {
  std::string line(value);
  for (char& c : line) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return line;
}

}  // namespace

std::optional<int> ParseProfileInteger(std::string_view text) {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
  } else if (text.starts_with('$')) {
    base = 16;
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Decimal covers the 32-bit range with its sign; hexadecimal covers 32 bits, so 0xFFFFFFFF is
  // -1 as the profile functions and the VCL read it.
  const std::uint64_t limit = base == 16 ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
  std::uint64_t value = 0;
  for (const char c : text) {
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    value = value * std::uint64_t(base) + std::uint64_t(digit);
    if (value > limit) return std::nullopt;
  }
  const auto bits = std::uint32_t(negative ? 0u - std::uint32_t(value) : std::uint32_t(value));
  return std::int32_t(bits);
}

IniFile::IniFile(std::string path) : path_(std::move(path)) {
  std::error_code error;
  if (!std::filesystem::exists(PathFromUtf8(path_), error)) return;
  try {
    TextFileContent content = ReadTextFile(path_, kMaxFileBytes);
    format_ = content.format;
    for (std::string& line : SplitLines(content.text)) lines_.push_back(ParseLine(std::move(line)));
  } catch (const FileError& e) {
    readError_ = e.what();
  }
}

IniFile::Line IniFile::ParseLine(std::string text) {
  Line line;
  const std::string_view trimmed = Trim(text);
  if (trimmed.starts_with('[')) {
    const std::size_t close = trimmed.find(']');
    line.section = std::string(Trim(
        trimmed.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
    line.isSection = true;
  } else if (!trimmed.starts_with(';') && trimmed.find('=') != std::string_view::npos) {
    line.key = std::string(Trim(trimmed.substr(0, trimmed.find('='))));
    line.isKey = true;
  }
  line.text = std::move(text);
  return line;
}

std::optional<std::size_t> IniFile::FindSection(std::string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].isSection && SameTextIgnoringCase(lines_[i].section, section)) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> IniFile::FindKey(std::size_t sectionLine, std::string_view key) const {
  for (std::size_t i = sectionLine + 1; i < lines_.size() && !lines_[i].isSection; ++i) {
    if (lines_[i].isKey && SameTextIgnoringCase(lines_[i].key, key)) return i;
  }
  return std::nullopt;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
  if (const auto sectionLine = FindSection(section)) {
    if (const auto keyLine = FindKey(*sectionLine, key)) return ValueOf(lines_[*keyLine].text);
  }
  return std::string(defaultValue);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
  return ParseProfileInteger(ReadString(section, key, "")).value_or(defaultValue);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  std::string text(key);
  text.append("=").append(OneLine(value));
  Line keyLine = ParseLine(std::move(text));
  const auto sectionLine = FindSection(section);
  if (!sectionLine) {
    std::string header = "[";
    header.append(section).append("]");
    lines_.push_back(ParseLine(std::move(header)));
    lines_.push_back(std::move(keyLine));
    return;
  }
  if (const auto existing = FindKey(*sectionLine, key)) {
    lines_[*existing] = std::move(keyLine);
    return;
  }
  // A new key goes after the section's last line that is not blank, so blank lines that part
  // it from the next section stay where they are.
  std::size_t insertAt = *sectionLine + 1;
  for (std::size_t i = insertAt; i < lines_.size() && !lines_[i].isSection; ++i) {
    if (!Trim(lines_[i].text).empty()) insertAt = i + 1;
  }
  lines_.insert(lines_.begin() + std::ptrdiff_t(insertAt), std::move(keyLine));
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void IniFile::UpdateFile() {
  if (readError_) {
    throw FileError(*readError_ + "; the file was left as it is");
  }
  std::string text;
  for (const Line& line : lines_) {
    text += line.text;
    text += "\r\n";
  }
  format_ = WriteTextFile(path_, text, format_);
}

}  // namespace rectiq::platform
