#pragma once
// Our own reader and writer of the Windows profile ("INI") format, with the profile functions'
// rules: sections and keys match without regard to letter case, the first of equal sections or
// keys counts, values are trimmed and lose one pair of enclosing quotes.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_file.h"

namespace rectiq::platform {

// A profile file held in memory: reading never fails (a missing, unreadable, oversized or
// garbled file reads as empty, so every value takes its default); writing changes only the
// lines of the keys written and keeps every other section, key, comment and line.
class IniFile {
 public:
  // Largest file we read; a settings file is a few hundred bytes.
  static constexpr std::size_t kMaxFileBytes = 1 << 20;

  explicit IniFile(std::string path);

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue) const;
  // Decimal, or hexadecimal after "0x" (or '$'), with an optional sign; anything else (a
  // missing key, "yes", "12abc", a number out of the 32-bit range) gives `defaultValue`.
  int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;
  // An integer; any value other than 0 is true.
  bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int value);
  void WriteBool(std::string_view section, std::string_view key, bool value);  // "1" or "0"

  // Replaces the file on disk with the current content, in the encoding it was read in, through
  // a temporary file. A file that exists but could not be read is left alone and reported
  // rather than overwritten. Throws FileError.
  void UpdateFile();

 private:
  struct Line {
    std::string text;
    std::string section;  // for a section header: its name
    std::string key;      // for a key line: its name
    bool isSection = false;
    bool isKey = false;
  };

  static Line ParseLine(std::string text);
  std::optional<std::size_t> FindSection(std::string_view section) const;
  std::optional<std::size_t> FindKey(std::size_t sectionLine, std::string_view key) const;

  std::string path_;
  std::vector<Line> lines_;
  TextFormat format_;
  std::optional<std::string> readError_;  // set when an existing file could not be read
};

// The integer in `text` by the profile's rules (see ReadInteger); nothing when it is none.
std::optional<int> ParseProfileInteger(std::string_view text);

}  // namespace rectiq::platform
