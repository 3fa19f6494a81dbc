#pragma once
// Window handles as the portable layers carry them: a 64-bit integer.

#include <cstdint>

namespace rectiq::platform {

// The handle value that names the same window as `value`. Only the low 32 bits of a window handle
// are significant, also in 64-bit Windows, and a handle that went through 32 bits is restored by
// sign extension. CAD applications report their window as a 32-bit integer (negative when the
// top bit is set) or as a 64-bit one; both come out the same here.
constexpr std::int64_t SignificantWindowHandle(std::int64_t value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value & 0xFFFFFFFF));
}

}  // namespace rectiq::platform
