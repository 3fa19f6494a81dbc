#include "simcad/win32/journal_file.h"

#include <stdexcept>

#include "platform/utf8_path.h"
#include "simcad/document.h"
#include "simcad/scene.h"
#include "simcad/scene_json.h"
#include "simcad/win32/server_error.h"

namespace simcad::server {

namespace {

// Returns and line feeds of a typed line as the escapes a reader expects on one line.
std::string Escaped(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '\r') {
      escaped += "\\r";
    } else if (c == '\n') {
      escaped += "\\n";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

bool Ended(CommandStatus status) {
  return status != CommandStatus::kBusy && status != CommandStatus::kQueued;
}

}  // namespace

JournalFile::JournalFile(const std::string& path) : path_(path) {
  file_.open(rectiq::platform::PathFromUtf8(path), std::ios::binary | std::ios::trunc);
  if (!file_) throw ServerError("cannot write the journal file " + path);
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

void JournalFile::Sync(Application& application) {
  Sync(application.GetJournal());
  // Commands end in the order they were typed.
  const auto& history = application.ActiveDocument()->GetCommandLine().History();
  for (; commandsNoted_ < history.size() && Ended(history[commandsNoted_].status);
       ++commandsNoted_) {
    const CommandRecord& record = history[commandsNoted_];
    Note("command " + std::string(ToString(record.status)) + ": " + Escaped(record.line) +
         (record.message.empty() ? "" : " => " + Escaped(record.message)));
  }
  const Scene captured = CaptureScene(application);
  Scene scene;
  scene.progId = captured.progId;
  scene.windowState = captured.windowState;
  scene.view = captured.view;
  scene.entities = captured.entities;
  const std::string drawing = SceneToJson(scene, -1);
  if (drawing != drawingNoted_) {
    drawingNoted_ = drawing;
    Note("drawing " + drawing);
  }
}

void JournalFile::Note(const std::string& text) {
  std::string lines = "# ";
  for (const char c : text) lines += c == '\n' ? std::string("\n# ") : std::string(1, c);
  file_ << lines << '\n';
  file_.flush();
}

}  // namespace simcad::server
