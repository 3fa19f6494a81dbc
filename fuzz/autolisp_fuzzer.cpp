// The simulated CAD application's AutoLISP reader: whatever a user or a tool types into its
// command line.

#include <cstddef>
#include <cstdint>

#include "fuzz/scratch_folder.h"
#include "simcad/autolisp_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const auto expressions = simcad::lisp::ReadExpressions(rectiq::fuzz::AsText(data, size));
    (void)expressions;
  } catch (const simcad::lisp::ReadError&) {
  }
  return 0;
}
