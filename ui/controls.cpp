/*
 * Implements the controls on top of Control: each setter stores its value and reports the property
 * to the peer, and the entry points for user actions update the state before running the handler,
 * so a handler reads the new state. The list box also keeps its selected index pointing at the
 * same item while items are added or removed around it. Operations that reorder or replace the
 * whole list drop the selection instead.
 */
#include "ui/controls.h"

#include <algorithm>
#include <stdexcept>

#include "platform/text_compare.h"

namespace rectiq::ui {

Button::Button(Control* parent, std::string name)
    : Control(ComponentKind::kButton, parent, std::move(name)) {
  // Runs in the body because the base has created the peer by then, so the change can reach it.
  SetTabStop(true);
}

void Button::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  Changed(Property::kCaption);
}

void Button::SetModalResult(ModalResult result) {
  modalResult_ = result;
  Changed(Property::kModalResult);
}

void Button::Click() {
  // As the VCL does: the form gets the result first, so a handler may still change it.
  if (modalResult_ != ModalResult::kNone) {
    // Without a form at the top of the parent chain there is nobody to take the result, but
    // OnClick still runs.
    if (Form* form = ParentForm()) form->SetModalResult(modalResult_);
  }
  if (OnClick) OnClick(this);
}

SpeedButton::SpeedButton(Control* parent, std::string name)
    : Control(ComponentKind::kSpeedButton, parent, std::move(name)) {}

void SpeedButton::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  Changed(Property::kCaption);
}

void SpeedButton::SetFlat(bool flat) {
  flat_ = flat;
  Changed(Property::kFlat);
}

void SpeedButton::Click() {
  if (OnClick) OnClick(this);
}

CheckBox::CheckBox(Control* parent, std::string name)
    : Control(ComponentKind::kCheckBox, parent, std::move(name)) {
  SetTabStop(true);
}

void CheckBox::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  Changed(Property::kCaption);
}

void CheckBox::SetChecked(bool checked) {
  // Setting the mark it already has stays silent, so the peer hears only of real flips.
  if (checked == checked_) return;
  checked_ = checked;
  Changed(Property::kChecked);
}

void CheckBox::UserToggle() {
  // Goes through SetChecked so that the peer is told, then runs OnClick, which SetChecked leaves
  // out. A handler therefore sees the mark already flipped.
  SetChecked(!checked_);
  if (OnClick) OnClick(this);
}

Label::Label(Control* parent, std::string name)
    : Control(ComponentKind::kLabel, parent, std::move(name)) {}

void Label::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  Changed(Property::kCaption);
}

Edit::Edit(Control* parent, std::string name)
    : Control(ComponentKind::kEdit, parent, std::move(name)) {
  SetTabStop(true);
}

void Edit::SetText(std::string text) {
  // The comparison also ends recursion: an OnChange handler that sets the same text again returns
  // here instead of running itself once more.
  if (text == text_) return;
  text_ = std::move(text);
  Changed(Property::kText);
  if (OnChange) OnChange(this);
}

void Edit::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  Changed(Property::kReadOnly);
}

void Edit::SetAlignment(Alignment alignment) {
  alignment_ = alignment;
  Changed(Property::kAlignment);
}

void Edit::SetImeMode(ImeMode mode) {
  imeMode_ = mode;
  Changed(Property::kImeMode);
}

char32_t Edit::UserKeyPress(char32_t key) {
  // The handler gets the key by reference, so what it leaves there is what is returned. With no
  // handler the key passes unchanged. The text is not touched here; that follows through
  // UserSetText.
  if (OnKeyPress) OnKeyPress(this, key);
  return key;
}

void Edit::UserSetText(std::string text) {
  if (text == text_) return;
  // The native field holds the new text already; the peer need not be told.
  text_ = std::move(text);
  if (OnChange) OnChange(this);
}

Image::Image(Control* parent, std::string name)
    : Control(ComponentKind::kImage, parent, std::move(name)) {}

void Image::SetPicture(const engine::Raster& picture) {
  picture_ = picture;
  Changed(Property::kPicture);
}

void Image::ClearPicture() {
  // An empty raster stands for no picture, and the peer learns of it through the same property as
  // a new one.
  picture_ = engine::Raster();
  Changed(Property::kPicture);
}

void Image::SetLayout(bool stretch, bool proportional, bool center) {
  stretch_ = stretch;
  proportional_ = proportional;
  center_ = center;
  Changed(Property::kPictureLayout);
}

Memo::Memo(Control* parent, std::string name)
    : Control(ComponentKind::kMemo, parent, std::move(name)) {
  SetTabStop(true);
}

void Memo::AddLine(std::string line) {
  lines_.push_back(std::move(line));
  Changed(Property::kLines);
}

void Memo::ClearLines() {
  lines_.clear();
  Changed(Property::kLines);
}

void Memo::SetLines(std::vector<std::string> lines) {
  lines_ = std::move(lines);
  Changed(Property::kLines);
}

void Memo::SetScrollBars(ScrollBars scrollBars) {
  scrollBars_ = scrollBars;
  Changed(Property::kScrollBars);
}

namespace {

// A strict "less than", as the standard sorting and searching functions require; texts that
// compare equal are before each other in neither direction.
bool SortsBefore(const std::string& a, const std::string& b) {
  return platform::CompareTextIgnoringCase(a, b) < 0;
}

}  // namespace

ListBox::ListBox(Control* parent, std::string name)
    : Control(ComponentKind::kListBox, parent, std::move(name)) {
  SetTabStop(true);
}

void ListBox::CheckIndex(int index) const {
  // Must run before an index is cast to std::size_t, where -1 would turn into a huge position. An
  // empty list rejects every index.
  if (index < 0 || index >= Count()) {
    throw std::out_of_range("list index out of bounds (" + std::to_string(index) + ")");
  }
}

const std::string& ListBox::Item(int index) const {
  CheckIndex(index);
  return items_[std::size_t(index)];
}

void ListBox::SetSorted(bool sorted) {
  sorted_ = sorted;
  if (sorted_) {
    // Stable, so items that differ only in case keep their relative order. Sorting moves items, so
    // the old index could name another one, and the selection is dropped even if the order did not
    // change. Turning sorting off leaves both the items and the selection alone.
    std::stable_sort(items_.begin(), items_.end(), SortsBefore);
    itemIndex_ = -1;
    Changed(Property::kItems);
  }
  Changed(Property::kSorted);
}

int ListBox::AddItem(std::string item) {
  auto place = items_.end();
  // The upper bound lies behind all equal items. In "a", "B", "c" a new "b" goes to index 2, after
  // "B".
  if (sorted_) place = std::upper_bound(items_.begin(), items_.end(), item, SortsBefore);
  // Taken before the insertion, which may reallocate the items and invalidate the iterator.
  const int index = int(place - items_.begin());
  items_.insert(place, std::move(item));
  // Keeps the same item selected. If "c" at index 2 was selected and "b" takes index 2, the
  // selection becomes 3, still "c". With nothing selected, -1 is below any index and stays.
  if (itemIndex_ >= index) ++itemIndex_;
  Changed(Property::kItems);
  return index;
}

void ListBox::SetItem(int index, std::string item) {
  CheckIndex(index);
  items_[std::size_t(index)] = std::move(item);
  Changed(Property::kItems);
}

void ListBox::DeleteItem(int index) {
  CheckIndex(index);
  items_.erase(items_.begin() + index);
  // Items behind the removed one move up by one: with item 3 selected, deleting item 1 makes the
  // selection 2, and deleting item 5 leaves it at 3.
  if (itemIndex_ == index) {
    itemIndex_ = -1;
  } else if (itemIndex_ > index) {
    --itemIndex_;
  }
  Changed(Property::kItems);
}

void ListBox::ClearItems() {
  items_.clear();
  itemIndex_ = -1;
  Changed(Property::kItems);
}

void ListBox::SetItems(std::vector<std::string> items) {
  items_ = std::move(items);
  // One sort instead of an insertion per item: a list file of many lines loads in n log n.
  if (sorted_) std::stable_sort(items_.begin(), items_.end(), SortsBefore);
  itemIndex_ = -1;
  Changed(Property::kItems);
}

void ListBox::SetItemIndex(int index) {
  // With three items, 2 is kept while 3 and -5 both become -1. In an empty list every index
  // becomes -1. The peer is told even when the selection stays the same.
  itemIndex_ = index >= 0 && index < Count() ? index : -1;
  Changed(Property::kItemIndex);
}

void ListBox::UserSelect(int index) {
  SetItemIndex(index);
  // Runs even if the index was out of range or already selected, so a handler must be ready for an
  // ItemIndex of -1.
  if (OnClick) OnClick(this);
}

GroupBox::GroupBox(Control* parent, std::string name)
    : Control(ComponentKind::kGroupBox, parent, std::move(name)) {}

void GroupBox::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  Changed(Property::kCaption);
}

}  // namespace rectiq::ui
