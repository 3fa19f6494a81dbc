#include "simcad/win32/journal_file.h"

#include <stdexcept>

#include "platform/utf8_path.h"

namespace simcad::server {

JournalFile::JournalFile(const std::string& path) : path_(path) {
  file_.open(rectiq::platform::PathFromUtf8(path), std::ios::binary | std::ios::trunc);
  if (!file_) throw std::runtime_error("cannot write the journal file " + path);
}

void JournalFile::Sync(const Journal& journal) {
  const auto& entries = journal.Entries();
  if (entries.size() < written_) {
    file_.close();
    file_.open(rectiq::platform::PathFromUtf8(path_), std::ios::binary | std::ios::trunc);
    written_ = 0;
  }
  for (; written_ < entries.size(); ++written_) file_ << entries[written_].ToString() << '\n';
  // Readers in another process see each line as soon as its call has returned.
  file_.flush();
}

}  // namespace simcad::server
