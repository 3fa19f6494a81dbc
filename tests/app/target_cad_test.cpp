// The target CAD dialog: loading and pre-selecting, Add, Delete and Change with their selection
// rules, Enter in the fields, and the list file's encodings and line ends.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string_view>

#include "app/target_cad_dialog.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/form_layout.h"
#include "ui/application.h"

namespace rectiq::app {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using namespace std::string_literals;

// Writes each 16-bit unit as two bytes and adds no mark; callers put that in front themselves. 図
// (0x56F3) gives F3 56 in little endian and 56 F3 in big endian. A surrogate pair is simply two
// units, high one first in both byte orders.
std::string Utf16Bytes(std::u16string_view text, bool bigEndian) {
  std::string bytes;
  for (const char16_t unit : text) {
    const char high = char(unit >> 8);
    const char low = char(unit & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

// One dialog serves the whole test, so its list, selection and fields carry over from one
// ShowDialog to the next. Several tests rely on that, and loops over cases have to reset whatever
// an earlier case left behind.
class TargetCadDialogTest : public ShellTest {
 protected:
  // The title is what the message box captions are compared with. The ProgID is one that no list
  // entry begins with, so a showing starts with nothing selected; an empty one would not do, as it
  // selects the first entry holding a TAB.
  TargetCadDialogTest() {
    application.SetTitle(kApplicationTitle);
    dialog.SetSelectedProgID("matches nothing");
  }

  // Shows the dialog as the CAD command does; `inside` acts while it is open, then Cancel.
  void ShowDialog(const std::function<void()>& inside = {}) {
    // The answer has to be in place before ShowModal, which returns only once Button2 has been
    // clicked. `inside` is tested first because calling an empty std::function throws.
    backend.AnswerModal([&](ui::Form&) {
      if (inside) inside();
      backend.Click(dialog.Button2);
    });
    // Cancel closes the dialog but takes nothing back: Add, Delete and Change act on the list and
    // the file at once, which is why tests can check both after this returns.
    EXPECT_EQ(dialog.ShowModal(), ui::ModalResult::kCancel);
  }
  void WriteList(const std::string& bytes) const { Write(kTargetListFileName, bytes); }
  std::string ListFile() const { return Read(kTargetListFileName); }
  void ExpectFields(const std::string& name, const std::string& progId) const {
    EXPECT_EQ(dialog.Edit1.Text(), name);
    EXPECT_EQ(dialog.Edit2.Text(), progId);
  }

  // Declared before the dialog, so it is built first and destroyed last. The folder and the
  // headless backend belong to the base class and outlive both.
  ui::Application application;
  TargetCadDialog dialog;
};

TEST_F(TargetCadDialogTest, ComponentsAsLaidOut) {
  EXPECT_EQ(dialog.Caption(), "ターゲット CAD");
  EXPECT_EQ(dialog.GetBorderStyle(), ui::BorderStyle::kDialog);
  EXPECT_EQ(dialog.Position(), ui::FormPosition::kScreenCenter);
  EXPECT_FALSE(dialog.Visible());
  EXPECT_TRUE(dialog.ListBox1.Sorted());
  testing::ExpectDeclaredLayout(
      dialog, {&dialog.ListBox1, &dialog.GroupBox1, &dialog.Label1, &dialog.Edit1, &dialog.Label2,
               &dialog.Edit2, &dialog.SpeedButton1, &dialog.SpeedButton2, &dialog.SpeedButton3,
               &dialog.Button1, &dialog.Button2});
  EXPECT_EQ(dialog.GroupBox1.Caption(), "");
  EXPECT_EQ(dialog.Label1.Caption(), "名称 （説明）");
  EXPECT_EQ(dialog.Label2.Caption(), "ProgID （クラス文字列）");
  // The seven controls sit inside the group box; the list and the two closing buttons are left out
  // of this check.
  for (const ui::Control* inFrame : std::initializer_list<const ui::Control*>{
           &dialog.Label1, &dialog.Edit1, &dialog.Label2, &dialog.Edit2, &dialog.SpeedButton1,
           &dialog.SpeedButton2, &dialog.SpeedButton3}) {
    EXPECT_EQ(inFrame->Parent(), &dialog.GroupBox1) << inFrame->Name();
  }
  const struct {
    const ui::SpeedButton& button;
    const char* caption;
  } speedButtons[] = {
      {dialog.SpeedButton1, "追加"}, {dialog.SpeedButton2, "削除"}, {dialog.SpeedButton3, "変更"}};
  for (const auto& b : speedButtons) {
    EXPECT_EQ(b.button.Caption(), b.caption);
    EXPECT_TRUE(b.button.Flat());
  }
  EXPECT_EQ(dialog.Button1.Caption(), "OK");
  EXPECT_EQ(dialog.Button1.GetModalResult(), ui::ModalResult::kOk);
  EXPECT_EQ(dialog.Button2.Caption(), "取り消し");
  EXPECT_EQ(dialog.Button2.GetModalResult(), ui::ModalResult::kCancel);
  EXPECT_EQ(dialog.Edit1.GetImeMode(), ui::ImeMode::kClose);
  EXPECT_EQ(dialog.Edit2.GetImeMode(), ui::ImeMode::kClose);
  EXPECT_EQ(dialog.Edit2.EffectiveFont(), (ui::Font{.name = "Tahoma", .height = 13}));
  EXPECT_EQ(dialog.ListBox1.EffectiveFont(), (ui::Font{.name = "Tahoma", .height = 13}));
  EXPECT_EQ(dialog.Label1.EffectiveFont(), (ui::Font{.name = "Tahoma", .height = 12}));
  EXPECT_EQ(dialog.Button1.EffectiveFont(), (ui::Font{.name = "Tahoma", .height = 11}));
}

TEST_F(TargetCadDialogTest, ShowingPreselectsTheEntryOfTheSelectedProgId) {
  // `index` counts in the sorted list, not in the file: in the first case AutoCAD moves ahead of
  // BricsCAD, which puts the wanted entry at 1. With the empty ProgID the order is "0 no tab", M,
  // Z, so the first entry with a TAB is M at 1.
  const struct {
    std::string file;
    std::string selected;
    int index;
    std::string name, progId;
  } cases[] = {
      {"BricsCAD\tBricscadApp.AcadApplication\r\nAutoCAD\tAutoCAD.Application\r\n",
       "BricscadApp.AcadApplication", 1, "BricsCAD", "BricscadApp.AcadApplication"},
      // A ProgID that only begins with it matches too; the first in list order wins.
      {"BricsCAD\tBricscadApp.AcadApplication\r\nA BricsCAD 24\tBricscadApp.AcadApplication.24\r\n",
       "BricscadApp.AcadApplication", 0, "A BricsCAD 24", "BricscadApp.AcadApplication.24"},
      // Empty: the first entry holding a TAB.
      {"0 no tab\r\nZ\tz.app\r\nM\tm.app\r\n", "", 1, "M", "m.app"},
      // Letter case counts; no match leaves the fields as they were.
      {"BricsCAD\tBricscadApp.AcadApplication\r\n", "bricscadapp.acadapplication", -1, "before",
       "before"},
      // Only text after a TAB is a ProgID.
      {"BricscadApp.AcadApplication\r\n", "BricscadApp.AcadApplication", -1, "before", "before"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    WriteList(c.file);
    // A marker for the cases without a match, which must leave the fields untouched. Without it
    // they would still hold the entry selected by the case before.
    dialog.Edit1.SetText("before");
    dialog.Edit2.SetText("before");
    // Set ahead of the showing, since that is when the entry is looked up.
    dialog.SetSelectedProgID(c.selected);
    ShowDialog();
    EXPECT_EQ(dialog.ListBox1.ItemIndex(), c.index);
    ExpectFields(c.name, c.progId);
  }
}

TEST_F(TargetCadDialogTest, WithoutAListFileTheDialogKeepsWhatItHeld) {
  // The held entry does match the selected ProgID, yet the index stays -1: without a file there is
  // neither a reload nor a preselection.
  dialog.ListBox1.SetItems({"Kept\tkept.app"});
  dialog.Edit1.SetText("name");
  dialog.Edit2.SetText("prog");
  dialog.SetSelectedProgID("kept.app");
  ShowDialog();
  EXPECT_THAT(dialog.ListBox1.Items(), ElementsAre("Kept\tkept.app"));
  EXPECT_EQ(dialog.ListBox1.ItemIndex(), -1);
  ExpectFields("name", "prog");
  EXPECT_FALSE(Exists(kTargetListFileName));
}

TEST_F(TargetCadDialogTest, SelectingAnEntrySplitsItAtTheFirstTab) {
  WriteList("NoTab\r\nA\tB\tC\r\n\r\n");
  ShowDialog([&] {
    // The blank last line is an entry of its own and sorts to the front, so the indexes below run
    // opposite to what the file order suggests.
    ASSERT_THAT(dialog.ListBox1.Items(), ElementsAre("", "A\tB\tC", "NoTab"));
    backend.Select(dialog.ListBox1, 2);
    // An entry without a TAB counts as a ProgID with no name.
    ExpectFields("", "NoTab");
    backend.Select(dialog.ListBox1, 1);
    ExpectFields("A", "B\tC");
    backend.Select(dialog.ListBox1, 0);
    ExpectFields("", "");
  });
}

TEST_F(TargetCadDialogTest, AddPutsTheEntryInPlaceSelectsTheFirstEqualOneAndWritesTheFile) {
  WriteList("BricsCAD\tBricscad.App\nZWCAD\tZWCAD.Application\n");
  ShowDialog([&] {
    // Differs from the stored entry in letter case only. Add does not refuse it: the new entry
    // goes in after its equal, at 1, but the selection goes to the first entry equal without
    // regard to case, at 0. The fields therefore switch from the typed spelling to the stored one.
    dialog.Edit1.SetText("bricscad");
    dialog.Edit2.SetText("BRICSCAD.APP");
    backend.Click(dialog.SpeedButton1);
  });
  EXPECT_THAT(
      dialog.ListBox1.Items(),
      ElementsAre("BricsCAD\tBricscad.App", "bricscad\tBRICSCAD.APP", "ZWCAD\tZWCAD.Application"));
  EXPECT_EQ(dialog.ListBox1.ItemIndex(), 0);
  ExpectFields("BricsCAD", "Bricscad.App");
  // The file had LF ends; writing it turns every line end into CR LF.
  EXPECT_EQ(ListFile(),
            "BricsCAD\tBricscad.App\r\nbricscad\tBRICSCAD.APP\r\nZWCAD\tZWCAD.Application\r\n");
}

TEST_F(TargetCadDialogTest, AddWithoutAListFileCreatesOneWithoutAMark) {
  // In the ANSI code page: UTF-8 here; on Windows a name that its code page can hold (one that
  // it cannot would be kept whole as UTF-8 with a mark).
#ifdef _WIN32
  const std::string name = "GstarCAD";
#else
  const std::string name = "図脳CAD";
#endif
  ShowDialog([&] {
    dialog.Edit1.SetText(name);
    dialog.Edit2.SetText("GCAD.Application");
    backend.Click(dialog.SpeedButton1);
  });
  EXPECT_EQ(ListFile(), name + "\tGCAD.Application\r\n");
  EXPECT_EQ(dialog.ListBox1.ItemIndex(), 0);
}

TEST_F(TargetCadDialogTest, DeleteSelectsTheFollowingEntryElseThePreviousOne) {
  // The entries are given in sorted order, so `deleted` is the same position in file and list.
  // Deleting 1 of A, B, C moves C up to 1, and the index stays; deleting 2 leaves nothing after
  // it, so the selection falls back to 1. Deleting the only entry gives -1 and empty fields.
  const struct {
    std::vector<std::string> entries;
    int deleted;
    std::vector<std::string> left;
    int selected;
    std::string name, progId;
  } cases[] = {
      {{"A\ta", "B\tb", "C\tc"}, 1, {"A\ta", "C\tc"}, 1, "C", "c"},
      {{"A\ta", "B\tb", "C\tc"}, 0, {"B\tb", "C\tc"}, 0, "B", "b"},
      {{"A\ta", "B\tb", "C\tc"}, 2, {"A\ta", "B\tb"}, 1, "B", "b"},
      {{"A\ta", "B\tb"}, 0, {"B\tb"}, 0, "B", "b"},
      {{"A\ta"}, 0, {}, -1, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deleted);
    std::string file;
    for (const std::string& entry : c.entries) file += entry + "\r\n";
    WriteList(file);
    ShowDialog([&] {
      backend.Select(dialog.ListBox1, c.deleted);
      backend.Click(dialog.SpeedButton2);
    });
    EXPECT_THAT(dialog.ListBox1.Items(), ElementsAreArray(c.left));
    EXPECT_EQ(dialog.ListBox1.ItemIndex(), c.selected);
    ExpectFields(c.name, c.progId);
    std::string expected;
    for (const std::string& entry : c.left) expected += entry + "\r\n";
    EXPECT_EQ(ListFile(), expected);
  }
}

TEST_F(TargetCadDialogTest, DeleteAndChangeWithNothingSelectedLeaveTheListAlone) {
  const std::string file = "A\ta\nB\tb\n";  // LF only: a rewrite would show as CR LF
  WriteList(file);
  dialog.SetSelectedProgID("nothing like it");
  ShowDialog([&] {
    dialog.Edit1.SetText("X");
    dialog.Edit2.SetText("x");
    // Change comes before Delete because Delete empties the fields, and the typed text is needed
    // to show that Change leaves it alone.
    backend.Click(dialog.SpeedButton3);
    ExpectFields("X", "x");
    backend.Click(dialog.SpeedButton2);
    ExpectFields("", "");  // Delete still clears the fields
  });
  EXPECT_THAT(dialog.ListBox1.Items(), ElementsAre("A\ta", "B\tb"));
  EXPECT_EQ(ListFile(), file);
  EXPECT_TRUE(backend.MessageBoxes().empty());
}

TEST_F(TargetCadDialogTest, ChangeReplacesTheEntryWhereItStandsUntilTheNextShowing) {
  WriteList("A\ta\r\nB\tb\r\nC\tc\r\n");
  ShowDialog([&] {
    backend.Select(dialog.ListBox1, 0);
    dialog.Edit1.SetText("Z");
    dialog.Edit2.SetText("z");
    backend.Click(dialog.SpeedButton3);
    // The list is sorted, but Change does not move the entry: Z stays at 0, ahead of B.
    EXPECT_THAT(dialog.ListBox1.Items(), ElementsAre("Z\tz", "B\tb", "C\tc"));
    EXPECT_EQ(dialog.ListBox1.ItemIndex(), 0);
  });
  EXPECT_EQ(ListFile(), "Z\tz\r\nB\tb\r\nC\tc\r\n");
  // The file was written in the order shown, Z first. Only this reload sorts it, which moves Z to
  // the end.
  ShowDialog();
  EXPECT_THAT(dialog.ListBox1.Items(), ElementsAre("B\tb", "C\tc", "Z\tz"));
}

TEST_F(TargetCadDialogTest, EnterInEitherFieldPerformsChangeAndKeepsTheDialogOpen) {
  WriteList("A\ta\r\nB\tb\r\n");
  ShowDialog([&] {
    backend.Select(dialog.ListBox1, 1);
    // Typing adds to the text the selection put there: "b" becomes "b2", and below "B" becomes
    // "Bx".
    backend.Type(dialog.Edit2, "2");
    backend.PressKey(dialog.Edit2, 13);
    EXPECT_EQ(dialog.ListBox1.Item(1), "B\tb2");
    backend.Type(dialog.Edit1, "x\r");
    EXPECT_EQ(dialog.ListBox1.Item(1), "Bx\tb2");
    ExpectFields("Bx", "b2");  // the Enters went nowhere
    EXPECT_TRUE(dialog.Visible());
    // Still none, so Enter did not reach the OK button either.
    EXPECT_EQ(dialog.GetModalResult(), ui::ModalResult::kNone);
  });
  EXPECT_EQ(ListFile(), "A\ta\r\nBx\tb2\r\n");
}

TEST_F(TargetCadDialogTest, TheFileKeepsTheEncodingAndMarkItWasFoundIn) {
  // One entry of each kind of character: ASCII, Japanese, and one outside the 16-bit range.
  const std::u16string entries[] = {u"𠮷野家\tYoshi.App", u"A\ta", u"図脳\tGCAD.Application"};
  // Joins the entries in their unsorted order, with `end` after each one, the last included.
  auto lines = [&](std::u16string_view end) {
    std::u16string text;
    for (const auto& entry : entries) text += entry + std::u16string(end);
    return text;
  };
  // A separate encoder for the expected bytes, so that a mistake in the program's own conversion
  // cannot cancel itself out here. It expects well-formed UTF-16: a high surrogate must have its
  // low one behind it.
  auto utf8 = [](std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      char32_t c = text[i];
      // Joins a pair and steps over its second unit. For 𠮷, D842 DFB7: 0x10000 + (0x42 << 10) +
      // 0x3B7 = 0x20BB7, which the last branch writes as F0 A0 AE B7.
      if (c >= 0xD800 && c <= 0xDBFF) c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
      if (c < 0x80) {
        out += char(c);
      } else if (c < 0x800) {
        out += {char(0xC0 | c >> 6), char(0x80 | (c & 0x3F))};
      } else if (c < 0x10000) {
        out += {char(0xE0 | c >> 12), char(0x80 | (c >> 6 & 0x3F)), char(0x80 | (c & 0x3F))};
      } else {
        out += {char(0xF0 | c >> 18), char(0x80 | (c >> 12 & 0x3F)), char(0x80 | (c >> 6 & 0x3F)),
                char(0x80 | (c & 0x3F))};
      }
    }
    return out;
  };
  // The mark stands apart from `encode`, which produces none. `lineEnd` applies to the file as
  // found; what the dialog writes has CR LF in each case.
  const struct {
    const char* name;
    std::string mark;
    std::function<std::string(std::u16string_view)> encode;
    const char16_t* lineEnd;
  } cases[] = {
      {"UTF-8 with mark, CR LF", "\xEF\xBB\xBF", utf8, u"\r\n"},
      {"UTF-16 LE, LF", "\xFF\xFE", [](auto t) { return Utf16Bytes(t, false); }, u"\n"},
      {"UTF-16 BE, CR", "\xFE\xFF", [](auto t) { return Utf16Bytes(t, true); }, u"\r"},
      {"no mark (the ANSI code page: UTF-8 here), LF", "", utf8, u"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
#ifdef _WIN32
    if (c.mark.empty()) continue;  // Windows' ANSI code page is no UTF-8
#endif
    WriteList(c.mark + c.encode(lines(c.lineEnd)));
    // Preselects "A\ta", the only entry whose ProgID begins with "a", because Change needs a
    // selection to work on.
    dialog.SetSelectedProgID("a");
    ShowDialog([&] {
      EXPECT_THAT(dialog.ListBox1.Items(), ElementsAre("A\ta", utf8(entries[2]), utf8(entries[0])));
      EXPECT_EQ(dialog.ListBox1.ItemIndex(), 0);
      dialog.Edit2.SetText("a2");
      backend.Click(dialog.SpeedButton3);
    });
    // The lines come back in list order, A, 図脳, 𠮷野家, though they were stored with 𠮷野家 first.
    EXPECT_EQ(ListFile(),
              c.mark + c.encode(u"A\ta2\r\n" + entries[2] + u"\r\n" + entries[0] + u"\r\n"));
  }
}

TEST_F(TargetCadDialogTest, MixedLineEndsAndEmptyLines) {
  // The second CR ends an empty line, since CR CR is two ends; after C, LF and then CR LF make
  // another. The last line has no end and still counts. That is six entries, with the two empty
  // ones sorted first.
  WriteList("B\tb\r\rA\ta\nC\tc\n\r\nD\td");
  ShowDialog();
  EXPECT_THAT(dialog.ListBox1.Items(), ElementsAre("", "", "A\ta", "B\tb", "C\tc", "D\td"));
}

TEST_F(TargetCadDialogTest, BrokenFilesLoadAsFarAsTheyGoAndHugeOnesAreRefused) {
  // Malformed text: what can be decoded is, the rest becomes U+FFFD.
  const struct {
    // Strings with a length, because several cases contain zero bytes that would cut a plain
    // literal short. In the first case only C3 is replaced: "(" cannot continue it and is kept as
    // a character. In the second the final 0A is half a unit, so it becomes U+FFFD and not a line
    // end.
    std::string bytes;
    std::vector<std::string> items;
  } cases[] = {
      {"A\t\xC3(\r\nB\tb"s, {"A\t\xEF\xBF\xBD(", "B\tb"}},
      // UTF-16 with an odd last byte, and with a lone surrogate.
      {"\xFF\xFE"
       "A\0\t\0a\0\n"s,
       {"A\ta\xEF\xBF\xBD"}},
      {"\xFE\xFF\xD8\x00\x00\x41"s,
       {"\xEF\xBF\xBD"
        "A"}},
      {"x\0y\r\n"s, {"x\0y"s}},
  };
  // Follows the cases actually loaded, as some are skipped on Windows and the last in the table
  // need not be the last shown.
  std::vector<std::string> lastLoaded;
  for (const auto& c : cases) {
#ifdef _WIN32
    // Without a mark the file is in the ANSI code page, which on Windows is no UTF-8: only the
    // marked cases are malformed there.
    if (c.bytes[0] != '\xFF' && c.bytes[0] != '\xFE') continue;
#endif
    WriteList(c.bytes);
    ShowDialog();
    EXPECT_THAT(dialog.ListBox1.Items(), ElementsAreArray(c.items));
    lastLoaded = c.items;
  }
  // Malformed text is loaded without a message; only the refusal below raises one.
  EXPECT_TRUE(backend.MessageBoxes().empty());

  // A file too large is refused: the list keeps what the last showing loaded.
  WriteList(std::string(kMaxTargetListBytes + 1, '\n'));
  // The file is one byte over the limit and all line ends, so loading it even in part would fill
  // the list with empty entries.
  ShowDialog();
  EXPECT_THAT(dialog.ListBox1.Items(), ElementsAreArray(lastLoaded));
  ASSERT_EQ(backend.MessageBoxes().size(), 1u);
  EXPECT_THAT(backend.MessageBoxes()[0].text, HasSubstr(kTargetListFileName));
  EXPECT_EQ(backend.MessageBoxes()[0].caption, kApplicationTitle);
}

TEST_F(TargetCadDialogTest, AListFileThatCannotBeWrittenIsReportedAndTheChangeStaysInTheList) {
  // A folder under the list file's name can be neither read as a list nor replaced by writing one.
  std::filesystem::create_directory(folder / kTargetListFileName);
  ShowDialog([&] {
    dialog.Edit1.SetText("N");
    dialog.Edit2.SetText("p");
    backend.Click(dialog.SpeedButton1);
  });
  EXPECT_THAT(dialog.ListBox1.Items(), ElementsAre("N\tp"));
  // One message for the whole showing, loading and Add together.
  ASSERT_EQ(backend.MessageBoxes().size(), 1u);
  EXPECT_THAT(backend.MessageBoxes()[0].text, HasSubstr(kTargetListFileName));
}

}  // namespace
}  // namespace rectiq::app
