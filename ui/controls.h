#pragma once
// The controls the two windows use.

#include <string>
#include <string_view>
#include <vector>

#include "engine/raster.h"
#include "ui/component.h"
#include "ui/form.h"

namespace rectiq::ui {

class Button : public Control {
 public:
  Button(Control* parent, std::string name);

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);
  // A button with a modal result closes its modal form with that result when clicked.
  ModalResult GetModalResult() const { return modalResult_; }
  void SetModalResult(ModalResult result);

  // The user clicked (or the program clicks): sets the form's modal result, then runs OnClick.
  void Click();

  NotifyEvent OnClick;

 private:
  std::string caption_;
  ModalResult modalResult_ = ModalResult::kNone;
};

// A flat button that never takes the focus.
class SpeedButton : public Control {
 public:
  SpeedButton(Control* parent, std::string name);

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);
  bool Flat() const { return flat_; }
  void SetFlat(bool flat);

  void Click();

  NotifyEvent OnClick;

 private:
  std::string caption_;
  bool flat_ = false;
};

class CheckBox : public Control {
 public:
  CheckBox(Control* parent, std::string name);

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);
  bool Checked() const { return checked_; }
  // Sets the mark without running OnClick.
  void SetChecked(bool checked);

  // The user clicked the box: the mark flips, then OnClick runs.
  void UserToggle();

  NotifyEvent OnClick;

 private:
  std::string caption_;
  bool checked_ = false;
};

class Label : public Control {
 public:
  Label(Control* parent, std::string name);

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);

 private:
  std::string caption_;
};

enum class Alignment { kLeft, kCenter, kRight };
// Whether the input method editor is switched off when the field receives the focus.
enum class ImeMode { kDontCare, kClose };

// A single-line text field.
class Edit : public Control {
 public:
  Edit(Control* parent, std::string name);

  const std::string& Text() const { return text_; }
  // Replaces the text; OnChange runs when it differs.
  void SetText(std::string text);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly);
  Alignment GetAlignment() const { return alignment_; }
  void SetAlignment(Alignment alignment);
  ImeMode GetImeMode() const { return imeMode_; }
  void SetImeMode(ImeMode mode);

  // The user typed `key`: OnKeyPress sees it first and may replace or drop it. Returns what is
  // left of it (0 when dropped); the backend then enters it into the text.
  char32_t UserKeyPress(char32_t key);
  // The user changed the text in the field (typing, pasting, deleting).
  void UserSetText(std::string text);

  NotifyEvent OnChange;
  KeyPressEvent OnKeyPress;

 private:
  std::string text_;
  bool readOnly_ = false;
  Alignment alignment_ = Alignment::kLeft;
  ImeMode imeMode_ = ImeMode::kDontCare;
};

// An image view: holds its own copy of the picture and scales it to its size when drawn.
class Image : public Control {
 public:
  Image(Control* parent, std::string name);

  const engine::Raster& Picture() const { return picture_; }
  void SetPicture(const engine::Raster& picture);
  void ClearPicture();

  // Fit the picture to the view (stretch), keeping its aspect ratio (proportional), centred.
  bool Stretch() const { return stretch_; }
  bool Proportional() const { return proportional_; }
  bool Center() const { return center_; }
  void SetLayout(bool stretch, bool proportional, bool center);

 private:
  engine::Raster picture_;
  bool stretch_ = false;
  bool proportional_ = false;
  bool center_ = false;
};

enum class ScrollBars { kNone, kVertical, kHorizontal, kBoth };

// A multi-line text.
class Memo : public Control {
 public:
  Memo(Control* parent, std::string name);

  const std::vector<std::string>& Lines() const { return lines_; }
  void AddLine(std::string line);
  void ClearLines();
  void SetLines(std::vector<std::string> lines);
  ScrollBars GetScrollBars() const { return scrollBars_; }
  void SetScrollBars(ScrollBars scrollBars);

 private:
  std::vector<std::string> lines_;
  ScrollBars scrollBars_ = ScrollBars::kNone;
};

// A list of text items with at most one selected. A sorted list puts every item added in its
// place by CompareTextIgnoringCase, after the items that compare equal to it.
class ListBox : public Control {
 public:
  ListBox(Control* parent, std::string name);

  const std::vector<std::string>& Items() const { return items_; }
  int Count() const { return int(items_.size()); }
  const std::string& Item(int index) const;

  bool Sorted() const { return sorted_; }
  // Turning sorting on sorts the items present.
  void SetSorted(bool sorted);

  // Adds at the end, or in its sorted place; returns the index it took.
  int AddItem(std::string item);
  // Replaces item `index` where it stands (no sorting); the selection stays.
  void SetItem(int index, std::string item);
  // Removes item `index`; removing the selected item leaves nothing selected.
  void DeleteItem(int index);
  void ClearItems();
  // Replaces all items; nothing is selected. A sorted list sorts them, equal ones in the order
  // given, as adding them one by one would.
  void SetItems(std::vector<std::string> items);

  // -1 when nothing is selected.
  int ItemIndex() const { return itemIndex_; }
  // Selects item `index` (-1: none); out of range selects none.
  void SetItemIndex(int index);

  // The user selected item `index`, then OnClick runs.
  void UserSelect(int index);

  NotifyEvent OnClick;

 private:
  void CheckIndex(int index) const;

  std::vector<std::string> items_;
  bool sorted_ = false;
  int itemIndex_ = -1;
};

// A frame around other controls, with an optional caption.
class GroupBox : public Control {
 public:
  GroupBox(Control* parent, std::string name);

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);

 private:
  std::string caption_;
};

}  // namespace rectiq::ui
