// The text rules under the two files: decoding what others wrote, malformed bytes included,
// and comparing without letter case.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/text_compare.h"
#include "platform/text_encoding.h"
#include "platform/text_file.h"
#include "tests/support/temp_folder.h"

namespace rectiq::platform {
namespace {

using ::testing::ElementsAre;
using namespace std::string_literals;

TEST(TextEncodingTest, MalformedUtf8BecomesReplacementCharacters) {
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"plain", "plain"},
      {"\xE5\x9B\xB3\xF0\xA0\xAE\xB7", "\xE5\x9B\xB3\xF0\xA0\xAE\xB7"},  // 図, 𠮷
      {"a\xC0\xAF"
       "b",
       "a\xEF\xBF\xBD\xEF\xBF\xBD"
       "b"},                                                                     // overlong '/'
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                  // a surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // past U+10FFFF
      {"x\xE3\x81", "x\xEF\xBF\xBD\xEF\xBF\xBD"},                                // cut short
      {"\0\xFF"s, "\0\xEF\xBF\xBD"s},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeText(c.bytes, TextEncoding::kUtf8), c.text) << c.bytes;
  }
}

TEST(TextEncodingTest, Utf16InBothByteOrdersWithSurrogatePairs) {
  const std::string text = "A図\xF0\xA0\xAE\xB7";  // A, 図, 𠮷 (a surrogate pair in UTF-16)
  const std::string le = "A\0\xF3\x56\x42\xD8\xB7\xDF"s;
  const std::string be = "\0A\x56\xF3\xD8\x42\xDF\xB7"s;
  EXPECT_EQ(EncodeText(text, TextEncoding::kUtf16LE), le);
  EXPECT_EQ(EncodeText(text, TextEncoding::kUtf16BE), be);
  EXPECT_EQ(DecodeText(le, TextEncoding::kUtf16LE), text);
  EXPECT_EQ(DecodeText(be, TextEncoding::kUtf16BE), text);
  EXPECT_EQ(Utf8FromUtf16(Utf16FromUtf8(text)), text);
  // A low surrogate first, a high one last: neither makes a character.
  EXPECT_EQ(DecodeText("\x37\xDC"
                       "A\0\x42\xD8"s,
                       TextEncoding::kUtf16LE),
            "\xEF\xBF\xBD"
            "A\xEF\xBF\xBD");

  EXPECT_EQ(DetectByteOrderMark("\xEF\xBB\xBFx").encoding, TextEncoding::kUtf8);
  EXPECT_EQ(DetectByteOrderMark("\xFF\xFEx").length, 2u);
  EXPECT_EQ(DetectByteOrderMark("\xFE\xFFx").encoding, TextEncoding::kUtf16BE);
  EXPECT_EQ(DetectByteOrderMark("\xEF\xBB").encoding, TextEncoding::kAnsi);
}

TEST(TextFileTest, TextBeginningLikeAMarkKeepsItsFirstCharacter) {
  // A list file without a mark whose first name begins with U+FEFF: written as it stands, the
  // character would be read back as the mark of UTF-8 and dropped.
  const platform::TempFolder folder;
  const std::string path = folder.File("list.txt");
  const std::string text = "\xEF\xBB\xBFName\tApp.Id\r\nOther\tX\r\n";
  const TextFormat written = WriteTextFile(path, text, {TextEncoding::kAnsi, false});
  const TextFileContent read = ReadTextFile(path, 1000);
  EXPECT_EQ(read.text, text);
  EXPECT_EQ(read.format, written);
  EXPECT_TRUE(written.byteOrderMark);
  // Text that does not look like a mark keeps the format it was given.
  EXPECT_EQ(WriteTextFile(path, "Name\tApp.Id\r\n", {TextEncoding::kAnsi, false}),
            (TextFormat{TextEncoding::kAnsi, false}));
}

TEST(TextEncodingTest, LinesEndAtCrLfCrOrLf) {
  EXPECT_THAT(SplitLines("a\r\nb\rc\nd"), ElementsAre("a", "b", "c", "d"));
  EXPECT_THAT(SplitLines("a\r\n"), ElementsAre("a"));
  EXPECT_THAT(SplitLines("\n\r\n\r"), ElementsAre("", "", ""));
  EXPECT_THAT(SplitLines("\n\r"), ElementsAre("", ""));  // LF then a lone CR: two ends
  EXPECT_THAT(SplitLines(""), ElementsAre());
}

TEST(TextCompareTest, LetterCaseIsIgnoredBeyondAscii) {
  EXPECT_TRUE(SameTextIgnoringCase("BricsCAD", "bricscad"));
  EXPECT_TRUE(SameTextIgnoringCase("ÉCOLE", "école"));
  EXPECT_TRUE(SameTextIgnoringCase("ＡＢ", "ａｂ"));
  EXPECT_TRUE(SameTextIgnoringCase("ΣΑ", "σα"));
  EXPECT_FALSE(SameTextIgnoringCase("a", "a "));
  EXPECT_LT(CompareTextIgnoringCase("ab", "B"), 0);
  EXPECT_LT(CompareTextIgnoringCase("a", "ab"), 0);
  EXPECT_LT(CompareTextIgnoringCase("Z", "図"), 0);
}

}  // namespace
}  // namespace rectiq::platform
