// The controls' own state rules: the sorted list box, the text field's typing, the check box.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ui/controls.h"
#include "ui/headless_backend.h"

namespace rectiq::ui {
namespace {

using ::testing::ElementsAre;

class ControlsTest : public ::testing::Test {
 protected:
  HeadlessBackend backend;
  BackendSeam::ScopedOverride useBackend{backend};
  Form form{"Form1"};
};

TEST_F(ControlsTest, SortedListPutsItemsInPlaceIgnoringCaseAfterEqualOnes) {
  ListBox list(&form, "ListBox1");
  list.SetSorted(true);
  for (const char* item : {"beta", "Alpha", "gamma", "ALPHA", "Beta2", "alpha"}) list.AddItem(item);
  EXPECT_THAT(list.Items(), ElementsAre("Alpha", "ALPHA", "alpha", "beta", "Beta2", "gamma"));

  // Loading a whole list gives the same order as adding one by one.
  ListBox loaded(&form, "ListBox2");
  loaded.SetSorted(true);
  loaded.SetItems({"beta", "Alpha", "gamma", "ALPHA", "Beta2", "alpha"});
  EXPECT_EQ(loaded.Items(), list.Items());

  // Non-ASCII letters fold too; other characters sort by code point.
  ListBox wide(&form, "ListBox3");
  wide.SetSorted(true);
  wide.SetItems({"Ｂ", "ａ", "É", "e", "図脳"});
  EXPECT_THAT(wide.Items(), ElementsAre("e", "É", "図脳", "ａ", "Ｂ"));
}

TEST_F(ControlsTest, ListSelectionFollowsItsItem) {
  ListBox list(&form, "ListBox1");
  list.SetSorted(true);
  list.SetItems({"b", "d"});
  list.SetItemIndex(1);             // "d"
  EXPECT_EQ(list.AddItem("a"), 0);  // inserted before the selection
  EXPECT_EQ(list.ItemIndex(), 2);
  list.SetItem(2, "0 first");  // replaced where it stands, not sorted again
  EXPECT_THAT(list.Items(), ElementsAre("a", "b", "0 first"));
  EXPECT_EQ(list.ItemIndex(), 2);
  list.DeleteItem(0);
  EXPECT_EQ(list.ItemIndex(), 1);
  list.DeleteItem(1);  // the selected item
  EXPECT_EQ(list.ItemIndex(), -1);
  list.SetItemIndex(5);
  EXPECT_EQ(list.ItemIndex(), -1);
  EXPECT_THROW(list.Item(3), std::out_of_range);
  EXPECT_THROW(list.DeleteItem(-1), std::out_of_range);
}

TEST_F(ControlsTest, TypingGoesThroughKeyPressWhichMayReplaceOrDrop) {
  Edit edit(&form, "Edit1");
  std::vector<std::string> changes;
  edit.OnChange = [&](Component*) { changes.push_back(edit.Text()); };
  edit.OnKeyPress = [](Component*, char32_t& key) {
    if (key == U'x') key = 0;      // dropped
    if (key == U'a') key = U'あ';  // replaced
  };
  backend.Type(edit, "xab");
  EXPECT_EQ(edit.Text(), "あb");
  backend.PressKey(edit, 13);  // Enter enters nothing in a one-line field
  backend.PressKey(edit, 8);   // Backspace removes one character, not one byte
  EXPECT_EQ(edit.Text(), "あ");
  EXPECT_THAT(changes, ElementsAre("あ", "あb", "あ"));

  edit.SetReadOnly(true);
  backend.Type(edit, "zz");
  EXPECT_EQ(edit.Text(), "あ");

  // A program's change runs OnChange too, but only when the text differs.
  edit.SetText("あ");
  edit.SetText("new");
  EXPECT_EQ(changes.back(), "new");
  EXPECT_EQ(changes.size(), 4u);
}

TEST_F(ControlsTest, CheckBoxClickFlipsTheMarkButSettingItDoesNotClick) {
  CheckBox box(&form, "CheckBox1");
  int clicks = 0;
  box.OnClick = [&](Component*) { ++clicks; };
  box.SetChecked(true);
  EXPECT_EQ(clicks, 0);
  backend.Click(box);
  EXPECT_FALSE(box.Checked());
  EXPECT_EQ(clicks, 1);
}

TEST_F(ControlsTest, FontAndFormLookupFollowTheParents) {
  form.SetFont({.name = "Tahoma", .size = 8});
  GroupBox frame(&form, "GroupBox1");
  Label label(&frame, "Label1");
  Edit edit(&frame, "Edit1");
  edit.SetFont({.name = "Tahoma", .height = 13});
  EXPECT_EQ(label.EffectiveFont(), (Font{.name = "Tahoma", .size = 8}));
  EXPECT_EQ(edit.EffectiveFont(), (Font{.name = "Tahoma", .height = 13}));
  EXPECT_EQ(label.ParentForm(), &form);
  EXPECT_THAT(frame.Children(), ElementsAre(&label, &edit));
}

}  // namespace
}  // namespace rectiq::ui
