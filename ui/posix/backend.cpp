// Systems without a Windows desktop run headless.
#include "ui/headless_backend.h"

template <>
rectiq::ui::Backend& rectiq::platform::Seam<rectiq::ui::Backend>::Default() {
  static rectiq::ui::HeadlessBackend backend;
  return backend;
}
