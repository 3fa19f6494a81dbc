#pragma once

#include <stdexcept>
#include <string>

namespace rectiq::platform {

// A file that cannot be read, written, renamed or created.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace rectiq::platform
