// What the tool reads from the Windows system: the user's decimal separator, the ANSI code page,
// the running executable's path.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/executable_path.h"
#include "platform/locale_format.h"
#include "platform/text_encoding.h"
#include "platform/utf8_path.h"
#include "platform/win32/program_arguments.h"

namespace rectiq::platform {
namespace {

// The number formatting of the system itself puts the same separator between 0 and 5; for the
// locales whose separator the test knows, it is that one. (Under Wine the user's locale follows
// LC_ALL, but it is also written to the prefix's registry, which tests running at the same time
// share: try other locales by hand, one process at a time, not from ctest.)
TEST(DecimalSeparatorWin32, IsTheOneTheSystemFormatsNumbersWith) {
  struct Known {
    const wchar_t* locale;
    char separator;
  };
  wchar_t locale[LOCALE_NAME_MAX_LENGTH] = {};
  ASSERT_GT(GetUserDefaultLocaleName(locale, LOCALE_NAME_MAX_LENGTH), 0);
  for (const Known& known :
       {Known{L"en-US", '.'}, Known{L"ja-JP", '.'}, Known{L"de-DE", ','}, Known{L"fr-FR", ','}}) {
    if (std::wstring(locale) == known.locale) {
      EXPECT_EQ(LocaleSeam::Current().DecimalSeparator(), known.separator);
    }
  }

  wchar_t formatted[32] = {};
  ASSERT_GT(GetNumberFormatEx(LOCALE_NAME_USER_DEFAULT, 0, L"0.5", nullptr, formatted, 32), 0);
  const char separator = LocaleSeam::Current().DecimalSeparator();
  EXPECT_EQ(std::wstring(formatted).substr(1, 1), std::wstring(1, wchar_t(separator)))
      << "system: " << std::string(formatted, formatted + wcslen(formatted));
  EXPECT_EQ(FormatGeneral(310.25), "310" + std::string(1, separator) + "25");
}

struct AnsiCase {
  const char* utf8;
  std::string ansi;
  bool lossless;
};

// Text through the ANSI code page, for the code pages whose bytes the test knows. A character
// the code page lacks is '?', never a look-alike that Windows' best fit would choose.
TEST(AnsiCodePageWin32, EncodesAndDecodesWithTheSystemsCodePage) {
  std::vector<AnsiCase> cases;
  switch (GetACP()) {
    case 1252:
      cases = {{"plain ASCII", "plain ASCII", true},
               {"Grüße, é",
                "Gr\xFC\xDF"
                "e, \xE9",
                true},
               {"€ 5", "\x80 5", true},
               {"写真", "??", false},
               {"a\xEF\xBC\xBC"
                "b",
                "a?b", false},                     // U+FF3C fullwidth backslash, not '\'
               {"\xE2\x88\x9E", "?", false},       // U+221E infinity, not '8'
               {"\xF0\x9F\x98\x80", "?", false}};  // outside the BMP: one '?', not two
      break;
    case 932:
      cases = {{"plain ASCII", "plain ASCII", true},
               {"写真.png", "\x8E\xCA\x90\x5E.png", true},
               {"ｱ", "\xB1", true},
               {"é", "?", false}};
      break;
    default:
      GTEST_SKIP() << "no cases for the ANSI code page " << GetACP();
  }
  for (const AnsiCase& c : cases) {
    bool lossless = !c.lossless;
    EXPECT_EQ(AnsiFromUtf8(c.utf8, &lossless), c.ansi) << c.utf8;
    EXPECT_EQ(lossless, c.lossless) << c.utf8;
    if (c.lossless) {
      EXPECT_EQ(Utf8FromAnsi(c.ansi), c.utf8);
    }
  }
  bool lossless = true;
  EXPECT_EQ(AnsiFromUtf8("a\xFF", &lossless), "a?");  // malformed UTF-8
  EXPECT_FALSE(lossless);
}

// Long text goes through the system in pieces; none of it may be lost or doubled at their seams,
// and in a double-byte code page no piece may end between a lead byte and its trail byte (the
// leading "a" puts lead bytes on odd and even positions alike).
TEST(AnsiCodePageWin32, LongTextIsConvertedWhole) {
  std::string unit, ansiUnit;
  switch (GetACP()) {
    case 1252:
      unit = "é€ ", ansiUnit = "\xE9\x80 ";
      break;
    case 932:
      unit = "写真", ansiUnit = "\x8E\xCA\x90\x5E";
      break;
    default:
      GTEST_SKIP() << "no case for the ANSI code page " << GetACP();
  }
  std::string text = "a", ansi = "a";
  for (int i = 0; i < 700000; ++i) {
    text += unit;
    ansi += ansiUnit;
  }
  bool lossless = false;
  EXPECT_TRUE(AnsiFromUtf8(text, &lossless) == ansi);
  EXPECT_TRUE(lossless);
  EXPECT_TRUE(Utf8FromAnsi(ansi) == text);
  EXPECT_TRUE(AnsiFromUtf8(text + "\xF0\x9F\x98\x80", &lossless) == ansi + "?");
  EXPECT_FALSE(lossless);
}

// Arguments in UTF-8, whatever the ANSI code page: a Japanese file name survives on a Western
// system. Quoting as the C runtime reads it.
TEST(CommandLineWin32, SplitsIntoUtf8Arguments) {
  using Args = std::vector<std::string>;
  struct Case {
    const wchar_t* line;
    Args args;
  };
  const Case cases[] = {
      {L"rectiq-cli.exe correct \"C:\\写真 1\\a.png\" out.png",
       {"rectiq-cli.exe", "correct", "C:\\写真 1\\a.png", "out.png"}},
      {L"\"C:\\Program Files\\r.exe\" --quad 1,2,3,4  \"\" x\\\"y",
       {"C:\\Program Files\\r.exe", "--quad", "1,2,3,4", "", "x\"y"}},
      {L"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(win32::SplitCommandLine(c.line), c.args);

  const Args own = win32::CommandLineArguments();
  ASSERT_FALSE(own.empty());
  EXPECT_NE(own[0].find("platform_tests"), std::string::npos) << own[0];
}

TEST(ExecutablePathWin32, IsTheRunningExe) {
  const std::string path = ExecutablePath();
  ASSERT_GT(path.size(), 4u);
  std::string extension = path.substr(path.size() - 4);
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(extension, ".exe") << path;
  EXPECT_TRUE(std::filesystem::is_regular_file(PathFromUtf8(path))) << path;
  EXPECT_EQ(ExecutableFolder().back(), '\\') << ExecutableFolder();
  EXPECT_EQ(ExecutablePathWithExtension(".ini"), path.substr(0, path.size() - 4) + ".ini");
}

}  // namespace
}  // namespace rectiq::platform
