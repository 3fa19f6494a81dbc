#pragma once
// The references held to a reference-counted object (COM's AddRef and Release, or ours), read
// without changing them: AddRef answers the new count.

#include <cstdint>

namespace rectiq::testing {

template <class Object>
std::uint32_t ReferencesTo(Object* object) {
  const auto count = static_cast<std::uint32_t>(object->AddRef()) - 1;
  object->Release();
  return count;
}

}  // namespace rectiq::testing
