#pragma once

#include <cstdint>

#include "cad/automation_error.h"

namespace simcad {

// The HRESULT a call fails with, 0 when it succeeds.
template <class F>
std::int32_t FailureOf(F call) {
  try {
    call();
  } catch (const rectiq::cad::AutomationError& error) {
    return error.Code();
  }
  return 0;
}

}  // namespace simcad
