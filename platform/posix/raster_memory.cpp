#include "platform/raster_memory.h"

#include <sys/mman.h>

#include <cstdint>

#include "engine/raster.h"

namespace rectiq::platform {

namespace {

// A refusal (a kernel without transparent huge pages, or with them switched off) leaves the
// ordinary pages, so its result is not checked.
void AdviseHugePages(void* block, std::size_t bytes) {
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t end = (start + bytes) & ~(std::uintptr_t(engine::kLargeRasterAlignment) - 1);
  if (end > start) madvise(block, end - start, MADV_HUGEPAGE);
}

}  // namespace

void UseHugePagesForRasters() {
  engine::SetLargeRasterAdvice(AdviseHugePages);
}

}  // namespace rectiq::platform
