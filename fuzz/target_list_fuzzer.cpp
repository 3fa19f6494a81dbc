// The target CAD list file as the dialog loads it, and one entry added or changed by the user
// (what follows the first NUL byte of the input is the name typed). The dialog writes the list
// back; loading it again must give the same entries.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/target_cad_dialog.h"
#include "fuzz/scratch_folder.h"
#include "platform/executable_path.h"
#include "platform/text_encoding.h"
#include "ui/application.h"
#include "ui/headless_backend.h"

using rectiq::fuzz::Broken;

namespace {

struct Dialog {
  rectiq::fuzz::ScratchFolder folder;
  rectiq::platform::FixedExecutableLocation executable{folder.File("rectiq.exe")};
  rectiq::platform::ExecutableLocationSeam::ScopedOverride useExecutable{executable};
  rectiq::ui::HeadlessBackend backend;
  rectiq::ui::BackendSeam::ScopedOverride useBackend{backend};
  rectiq::ui::Application application;
  rectiq::app::TargetCadDialog form;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Dialog dialog;
  rectiq::app::TargetCadDialog& form = dialog.form;
  const std::string_view input = rectiq::fuzz::AsText(data, size);
  const std::size_t nul = input.find('\0');
  const std::string_view fileBytes = input.substr(0, nul);
  // A single-line field: the user's text is Unicode and holds no line end.
  std::string typed =
      nul == std::string_view::npos ? "" : rectiq::platform::ValidUtf8(input.substr(nul + 1));
  if (typed.find_first_of("\r\n") != std::string::npos) typed.clear();

  dialog.folder.Write(rectiq::app::kTargetListFileName, fileBytes);
  form.SetSelectedProgID("BricscadApp.AcadApplication");
  form.ListBox1.ClearItems();
  form.FormShow(&form);

  if (!typed.empty()) {
    form.Edit1.SetText(typed);
    form.Edit2.SetText("Fuzz.Application");
    form.SpeedButton1Click(&form.SpeedButton1);  // Add
  } else if (form.ListBox1.Count() > 0) {
    form.ListBox1.SetItemIndex(0);
    form.ListBox1Click(&form.ListBox1);
    form.SpeedButton3Click(&form.SpeedButton3);  // Change, with the fields as loaded
  } else {
    return 0;  // nothing written
  }
  if (!dialog.backend.MessageBoxes().empty()) {
    dialog.backend.ClearJournal();
    return 0;  // the list could not be written
  }

  // The list box sorts what it loads; a changed entry may stand out of order until then.
  std::vector<std::string> saved = form.ListBox1.Items();
  form.ListBox1.ClearItems();
  form.FormShow(&form);
  std::vector<std::string> loaded = form.ListBox1.Items();
  std::sort(saved.begin(), saved.end());
  std::sort(loaded.begin(), loaded.end());
  if (loaded != saved) Broken("the list reads back other than it was written");
  return 0;
}
