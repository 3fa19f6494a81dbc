#pragma once
// Every call made to the simulated CAD application's objects, in order, with its arguments as
// text and the HRESULT of a failed one, so tests can assert the exact conversation.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cad/dispatch.h"

namespace simcad {

struct JournalEntry {
  std::string object;  // e.g. "Application", "Document", "AcadState"
  std::string member;
  rectiq::cad::CallKind kind = rectiq::cad::CallKind::kGet;
  std::vector<std::string> args;  // Variant::Describe() of each; "&" before a by-reference one
  std::int32_t error = 0;         // the HRESULT the call failed with, 0 when it succeeded

  // e.g. "Application.WindowState put(I4(3))", "Application.GetAcadState call() -> 0x80020006"
  std::string ToString() const;
};

class Journal {
 public:
  std::size_t Add(JournalEntry entry);  // its index
  void SetError(std::size_t index, std::int32_t error) { entries_[index].error = error; }

  const std::vector<JournalEntry>& Entries() const { return entries_; }
  std::vector<std::string> Lines() const;  // ToString() of each entry
  std::vector<std::string> Calls() const;  // "Object.Member" of each entry
  // Calls of "Object.Member" (or of "Member" on any object).
  int Count(const std::string& name) const;
  void Clear() { entries_.clear(); }

 private:
  std::vector<JournalEntry> entries_;
};

}  // namespace simcad
