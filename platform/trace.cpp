#include "platform/trace.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/clock.h"
#include "platform/utf8_path.h"

namespace rectiq::platform {

namespace {

class NoTrace final : public Trace {
 public:
  bool On() const override { return false; }
  void Record(TraceKind, std::string_view) noexcept override {}
};

const char* Tag(TraceKind kind) {
  switch (kind) {
    case TraceKind::kStart:
      return "start    ";
    case TraceKind::kCall:
      return "call     ";
    case TraceKind::kTyped:
      return "typed    ";
    case TraceKind::kShown:
      return "shown    ";
    case TraceKind::kSwallowed:
      return "swallowed";
    case TraceKind::kRequest:
      return "request  ";
  }
  return "?        ";
}

// A runaway answer (a long array, a huge string) must not fill the file on its own.
constexpr std::size_t kMaxTextBytes = 4000;

std::string_view Clipped(std::string_view text, std::size_t& dropped) {
  dropped = 0;
  if (text.size() <= kMaxTextBytes) return text;
  std::size_t end = kMaxTextBytes;
  // Not inside a UTF-8 sequence: back up over its continuation bytes.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  dropped = text.size() - end;
  return text.substr(0, end);
}

std::string Line(TraceKind kind, std::string_view text) {
  const LocalTime t = CurrentClock().Now();
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d ", t.year, t.month, t.day,
                t.hour, t.minute, t.second, t.millisecond);
  std::size_t dropped = 0;
  std::string line = stamp;
  line += Tag(kind);
  line += ' ';
  line += Clipped(text, dropped);
  if (dropped) line += " ... (" + std::to_string(dropped) + " more bytes)";
  line += "\r\n";
  return line;
}

}  // namespace

template <>
Trace& Seam<Trace>::Default() {
  static NoTrace none;
  return none;
}

void ReportSwallowed(std::string_view where, const std::exception& error) noexcept {
  Trace& trace = TraceSeam::Current();
  if (!trace.On()) return;
  try {
    trace.Record(TraceKind::kSwallowed, std::string(where) + ": " + VisibleControls(error.what()));
  } catch (...) {
    // Out of memory for the text: the failure goes unrecorded, as without a trace.
  }
}

std::string VisibleControls(std::string_view text) {
  std::string visible;
  visible.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", unsigned(byte));
      visible += escaped;
    } else {
      visible += c;
    }
  }
  return visible;
}

TraceFile::TraceFile(std::string path, std::string oldPath, std::uint64_t capBytes)
    : path_(std::move(path)), oldPath_(std::move(oldPath)), capBytes_(capBytes) {}

// Opened for each line and closed again: a line is in the file even when the tool crashes right
// after it, the user may open, move or delete the file while the tool runs, and a second running
// instance appends between our lines instead of over them.
void TraceFile::Record(TraceKind kind, std::string_view text) noexcept {
  try {
    const std::string line = Line(kind, text);
    const std::filesystem::path file = PathFromUtf8(path_);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    std::ios::openmode mode = std::ios::binary | std::ios::app;
    if (!error && size > 0 && size + line.size() > capBytes_) {
      const std::filesystem::path old = PathFromUtf8(oldPath_);
      std::filesystem::remove(old, error);
      std::filesystem::rename(file, old, error);
      // Not moved (the old file held open elsewhere): started afresh all the same, so that the
      // file stays within its cap.
      if (error) mode = std::ios::binary | std::ios::trunc;
    }
    std::ofstream out(file, mode);
    out.write(line.data(), std::streamsize(line.size()));
  } catch (...) {
    // A trace that cannot be written is no reason to change what the tool does.
  }
}

void RecordingTrace::Record(TraceKind kind, std::string_view text) noexcept {
  events_.push_back({kind, std::string(text)});
}

std::vector<std::string> RecordingTrace::Texts(TraceKind kind) const {
  std::vector<std::string> texts;
  for (const Event& event : events_) {
    if (event.kind == kind) texts.push_back(event.text);
  }
  return texts;
}

}  // namespace rectiq::platform
