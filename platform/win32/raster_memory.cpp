#include "platform/raster_memory.h"

namespace rectiq::platform {

// Windows gives large pages only to accounts holding the "lock pages in memory" privilege, which
// a user's desktop tool does not have: ordinary pages.
void UseHugePagesForRasters() {}

}  // namespace rectiq::platform
