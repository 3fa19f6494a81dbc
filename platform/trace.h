#pragma once
// What a user can send us when the tool misbehaves with a CAD application we cannot run here:
// every automation call, every typed command line, every failure the tool deliberately passes
// over, what it showed, and each request's beginning and end. Nothing is recorded unless a
// trace has been installed (the settings file asks for one); the seam's default drops it all.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "platform/seam.h"

namespace rectiq::platform {

enum class TraceKind {
  kStart,      // the trace begins: the tool's version and where it runs
  kCall,       // an automation call, with its arguments and its result or error
  kTyped,      // a line typed into the CAD application's command line
  kShown,      // a log line or a message box the user was shown
  kSwallowed,  // a failure the tool ended quietly, and what that meant
  kRequest,    // a command of the main window begins or ends
};

class Trace {
 public:
  virtual ~Trace() = default;
  // False for the default, which records nothing: callers skip building texts nobody reads.
  virtual bool On() const { return true; }
  // Never throws: recording must not change what the tool does.
  virtual void Record(TraceKind kind, std::string_view text) noexcept = 0;
};

using TraceSeam = Seam<Trace>;

inline bool TraceOn() {
  return TraceSeam::Current().On();
}
inline void RecordTrace(TraceKind kind, std::string_view text) noexcept {
  TraceSeam::Current().Record(kind, text);
}

// The one place every deliberately swallowed failure goes (as WIL's CATCH_LOG): `where` names
// the place and what swallowing meant there ("IsCADBusy: counted as idle"). Never throws.
void ReportSwallowed(std::string_view where, const std::exception& error) noexcept;

// `text` with each control character written as \xhh (as rectiq-cli shows them too), so that a
// typed Esc or carriage return shows in a line of text. Everything else, backslashes of paths
// included, stays as it is.
std::string VisibleControls(std::string_view text);

// The trace as a text file (UTF-8, one event a line, CR LF, each line stamped with the clock
// seam's local time to the millisecond). Appends to what an earlier run left; a line that would
// take the file past `capBytes` first moves it to `oldPath` (replacing an older one), so the two
// together never hold much more than twice the cap. A file that cannot be written loses the line
// and nothing else happens.
class TraceFile final : public Trace {
 public:
  static constexpr std::uint64_t kDefaultCapBytes = 1 << 20;

  TraceFile(std::string path, std::string oldPath, std::uint64_t capBytes = kDefaultCapBytes);
  void Record(TraceKind kind, std::string_view text) noexcept override;

 private:
  std::string path_;
  std::string oldPath_;
  std::uint64_t capBytes_;
};

// For tests: the events as they come.
class RecordingTrace final : public Trace {
 public:
  struct Event {
    TraceKind kind;
    std::string text;
    friend bool operator==(const Event&, const Event&) = default;
  };
  void Record(TraceKind kind, std::string_view text) noexcept override;
  const std::vector<Event>& Events() const { return events_; }
  // The texts of the events of one kind, in order.
  std::vector<std::string> Texts(TraceKind kind) const;

 private:
  std::vector<Event> events_;
};

}  // namespace rectiq::platform
