#pragma once
// The application's call journal as a file that tests in another process read while the server
// runs: one line per call, appended and flushed after each call.

#include <cstddef>
#include <fstream>
#include <string>

#include "simcad/journal.h"

namespace simcad::server {

class JournalFile {
 public:
  // Creates (or empties) the file; throws std::runtime_error when it cannot.
  explicit JournalFile(const std::string& path);

  // Appends the journal's lines not written yet. A journal that was cleared starts the file
  // afresh.
  void Sync(const Journal& journal);

 private:
  std::string path_;
  std::ofstream file_;
  std::size_t written_ = 0;
};

}  // namespace simcad::server
