#include "cad/cad_commands.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace rectiq::cad {
namespace {

// Reads an AutoLISP string literal that starts at `text[0]` (the opening quote) the way the
// AutoLISP reader does: \\ is a backslash, \" a quote, \n \r \t \e and \nnn the usual escapes.
// Returns the string and sets `end` just past the closing quote; nothing when the literal is
// not closed on this line.
std::optional<std::string> ReadLispString(const std::string& text, std::size_t& end) {
  std::string value;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      end = i + 1;
      return value;
    }
    if (c == '\r' || c == '\n') return std::nullopt;  // the typed line ends here
    if (c != '\\') {
      value += c;
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case 'n':
        value += '\n';
        break;
      case 'r':
        value += '\r';
        break;
      case 't':
        value += '\t';
        break;
      case 'e':
        value += '\x1B';
        break;
      default:
        if (text[i] >= '0' && text[i] <= '7') {
          int code = 0;
          for (int digits = 0; digits < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7';
               ++digits, ++i) {
            code = code * 8 + (text[i] - '0');
          }
          --i;
          value += char(code);
        } else {
          value += text[i];
        }
    }
  }
  return std::nullopt;
}

struct EscapeCase {
  const char* label;
  std::string path;
  std::optional<std::string> escaped;  // nothing: refused
};

// Each path either reads back unchanged from the typed line, with the rest of the line being
// exactly the command's own text, or is refused.
TEST(CadCommandsTest, PathsAreEscapedSoThatTheTypedLineReadsThemBackUnchanged) {
  const EscapeCase cases[] = {
      {"backslashes doubled", R"(C:\Rectiq\IMAGE\240315142530.png)",
       R"(C:\\Rectiq\\IMAGE\\240315142530.png)"},
      {"trailing backslash", R"(C:\dir\)", R"(C:\\dir\\)"},
      {"nothing to escape", "/home/user/IMAGE/a b.png", "/home/user/IMAGE/a b.png"},
      {"quote escaped", R"(C:\a "quoted" name.png)", R"(C:\\a \"quoted\" name.png)"},
      {"quote closing the string early", R"(x.png" "y)", R"(x.png\" \"y)"},
      {"backslash before a quote", R"(C:\" (command "ERASE") ")",
       R"(C:\\\" (command \"ERASE\") \")"},
      {"escape letters stay letters", R"(C:\new\rect\t\e\101.png)",
       R"(C:\\new\\rect\\t\\e\\101.png)"},
      {"Japanese name", "C:\\画像\\補正.png", "C:\\\\画像\\\\補正.png"},
      {"empty", "", ""},
      {"carriage return refused", "C:\\a.png\r(command \"ERASE\" \"ALL\" \"\")\r", std::nullopt},
      {"line feed refused", "C:\\a\n.png", std::nullopt},
      {"tab refused", "C:\\a\t.png", std::nullopt},
      {"escape refused", "C:\\a\x1B.png", std::nullopt},
      {"delete refused", "C:\\a\x7F.png", std::nullopt},
      {"NUL refused", std::string("C:\\a\0.png", 9), std::nullopt},
  };
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(EscapeLispPath(c.path), c.escaped);

    const std::optional<std::string> line = AttachLine(c.path, "AutoCAD.Application");
    ASSERT_EQ(line.has_value(), c.escaped.has_value());
    if (!line) continue;
    const std::string prefix = "(vl-cmdf \"-IMAGE\" \"A\" ";
    ASSERT_EQ(line->substr(0, prefix.size()), prefix);
    std::size_t end = 0;
    const std::optional<std::string> read = ReadLispString(line->substr(prefix.size()), end);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, c.path);
    EXPECT_EQ(line->substr(prefix.size() + end), " PAUSE 1 0)(princ)\r");
  }
}

TEST(CadCommandsTest, AttachLineFormFollowsTheProduct) {
  struct Case {
    const char* progId;
    const char* prefix;
  };
  const Case cases[] = {
      {"BricscadApp.AcadApplication", "(vl-cmdf \"-IMAGEATTACH\" \""},
      {"BricscadApp.AcadApplication.24", "(vl-cmdf \"-IMAGEATTACH\" \""},
      {"MyBricsCAD.Application", "(vl-cmdf \"-IMAGEATTACH\" \""},       // at any position
      {"bricscadapp.acadapplication", "(vl-cmdf \"-IMAGE\" \"A\" \""},  // exact case only
      {"BRICSCADAPP.ACADAPPLICATION", "(vl-cmdf \"-IMAGE\" \"A\" \""},
      {"AutoCAD.Application.24", "(vl-cmdf \"-IMAGE\" \"A\" \""},
      {"Gcad.Application", "(vl-cmdf \"-IMAGE\" \"A\" \""},
      {"ZWCAD.Application", "(vl-cmdf \"-IMAGE\" \"A\" \""},
      {"", "(vl-cmdf \"-IMAGE\" \"A\" \""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progId);
    EXPECT_EQ(AttachLine(R"(C:\out\a.png)", c.progId),
              std::string(c.prefix) + R"(C:\\out\\a.png" PAUSE 1 0)(princ))" + "\r");
  }
}

TEST(CadCommandsTest, LoadLineQuotesTheEscapedPath) {
  EXPECT_EQ(LoadLine(R"(C:\Program Files\Rectiq\imageSize.lsp)"),
            R"((load "C:\\Program Files\\Rectiq\\imageSize.lsp")(princ))" + std::string("\r"));
  EXPECT_EQ(LoadLine("/opt/rectiq/imageSize.lsp"), "(load \"/opt/rectiq/imageSize.lsp\")(princ)\r");
  EXPECT_EQ(LoadLine("/opt/a\rb/imageSize.lsp"), std::nullopt);
  EXPECT_STREQ(kRunImageSizeLine, "imgSize\r");
}

}  // namespace
}  // namespace rectiq::cad
