#include "simcad/journal.h"

#include <cstdio>

namespace simcad {

std::string JournalEntry::ToString() const {
  static const char* const kKinds[] = {"get", "put", "call"};
  std::string text = object + "." + member + " " + kKinds[int(kind)] + "(";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) text += ", ";
    text += args[i];
  }
  text += ")";
  if (error != 0) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X",
                  static_cast<unsigned>(static_cast<std::uint32_t>(error)));
    text += std::string(" -> ") + hex;
  }
  return text;
}

std::size_t Journal::Add(JournalEntry entry) {
  entries_.push_back(std::move(entry));
  return entries_.size() - 1;
}

std::vector<std::string> Journal::Lines() const {
  std::vector<std::string> lines;
  for (const JournalEntry& entry : entries_) lines.push_back(entry.ToString());
  return lines;
}

std::vector<std::string> Journal::Calls() const {
  std::vector<std::string> calls;
  for (const JournalEntry& entry : entries_) calls.push_back(entry.object + "." + entry.member);
  return calls;
}

int Journal::Count(const std::string& name) const {
  int count = 0;
  for (const JournalEntry& entry : entries_) {
    if (name == entry.member || name == entry.object + "." + entry.member) ++count;
  }
  return count;
}

}  // namespace simcad
