#pragma once
// The application's call journal as a file that tests in another process read while the server
// runs: one line per call, appended and flushed after each call. Between the calls, lines that
// begin with "# " note what else happened: the server's start, each command line's outcome, and
// the drawing and view after each change (a scene as one line of JSON, without scripts).

#include <cstddef>
#include <fstream>
#include <string>

#include "simcad/application.h"
#include "simcad/journal.h"

namespace simcad::server {

class JournalFile {
 public:
  // Creates (or empties) the file; throws ServerError when it cannot.
  explicit JournalFile(const std::string& path);

  // Appends the journal's lines not written yet. A journal that was cleared starts the file
  // afresh.
  void Sync(const Journal& journal);
  // Sync of the application's journal, then notes of the commands that have ended since and of
  // the drawing when it changed.
  void Sync(Application& application);
  // "# " and the text.
  void Note(const std::string& text);

 private:
  std::string path_;
  std::ofstream file_;
  std::size_t written_ = 0;
  std::size_t commandsNoted_ = 0;
  std::string drawingNoted_;
};

}  // namespace simcad::server
