#pragma once
// The values that components and the backends mirroring them share: what a component is, which
// of its properties changed, and the states of a form.

namespace rectiq::ui {

enum class ComponentKind {
  kForm,
  kButton,
  kSpeedButton,
  kCheckBox,
  kEdit,
  kLabel,
  kImage,
  kMemo,
  kListBox,
  kGroupBox,
};

// What changed, for the peer to mirror.
enum class Property {
  kBounds,
  kVisible,
  kEnabled,
  kHint,
  kTabStop,
  kFont,
  kCaption,
  kText,
  kChecked,
  kReadOnly,
  kAlignment,
  kImeMode,
  kPicture,
  kPictureLayout,
  kLines,
  kScrollBars,
  kItems,
  kItemIndex,
  kSorted,
  kWindowState,
  kTopmost,
  kBorder,
  kModalResult,
  kFlat,
};

enum class ModalResult { kNone, kOk, kCancel };
enum class WindowState { kNormal, kMinimized, kMaximized };
enum class BorderStyle { kNone, kSingle, kSizeable, kDialog };

}  // namespace rectiq::ui
