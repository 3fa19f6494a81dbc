#include "simcad/command_names.h"

#include "platform/ascii_case.h"

namespace simcad {

namespace {

// The built-in commands the command line knows, by their global (English) name, and the name
// each has in German. German AutoCAD names them so; ZOOM keeps its name there.
struct CommandName {
  const char* global;
  const char* german;
};
constexpr CommandName kCommands[] = {
    {"-IMAGE", "-BILD"}, {"-IMAGEATTACH", "-BILDZUORDNEN"}, {"ZOOM", "ZOOM"}, {"BMPOUT", "BMPAUS"},
    {"LINE", "LINIE"},
};

// Option keywords with the abbreviation each may be typed as.
struct OptionKeyword {
  const char* command;  // global name
  const char* global;
  const char* globalShort;
  const char* german;
  const char* germanShort;
};
constexpr OptionKeyword kKeywords[] = {
    {"-IMAGE", "ATTACH", "A", "ZUORDNEN", "Z"},
    {"ZOOM", "WINDOW", "W", "FENSTER", "F"},
};

// A command name as typed: in capitals without its prefixes, and whether "_" was among them.
struct TypedName {
  std::string name;
  bool global = false;
};

TypedName ReadName(const std::string& typed) {
  TypedName read;
  std::size_t start = 0;
  for (; start < typed.size(); ++start) {
    const char c = typed[start];
    if (c != '_' && c != '.' && c != '\'') break;
    read.global = read.global || c == '_';
  }
  read.name = rectiq::platform::AsciiUpperCase(typed.substr(start));
  return read;
}

}  // namespace

std::optional<std::string> CommandNames::Command(const std::string& typed) const {
  const auto [name, global] = ReadName(typed);
  const bool english = global || language_ == CommandLanguage::kEnglish;
  for (const CommandName& command : kCommands) {
    if (name == (english ? command.global : command.german)) return command.global;
  }
  for (const CommandName& command : kCommands) {
    if (name == command.global) return std::nullopt;  // only the "_" form reaches it here
  }
  return name;
}

std::optional<std::string> CommandNames::Keyword(const std::string& command,
                                                 const std::string& typed) const {
  const bool global = typed.size() > 1 && typed[0] == '_';
  const std::string word = rectiq::platform::AsciiUpperCase(global ? typed.substr(1) : typed);
  const bool english = global || language_ == CommandLanguage::kEnglish;
  for (const OptionKeyword& keyword : kKeywords) {
    if (command != keyword.command) continue;
    const char* full = english ? keyword.global : keyword.german;
    const char* abbreviation = english ? keyword.globalShort : keyword.germanShort;
    if (word == full || word == abbreviation) return keyword.global;
  }
  return std::nullopt;
}

std::string CommandNames::UnknownCommand(const std::string& typed) const {
  const std::string name = ReadName(typed).name;
  if (language_ == CommandLanguage::kGerman) {
    return "Unbekannter Befehl \"" + name + "\".  Drücken Sie F1, um Hilfe zu erhalten.";
  }
  return "Unknown command \"" + name + "\".  Press F1 for help.";
}

std::string CommandNames::InvalidKeyword() const {
  return language_ == CommandLanguage::kGerman ? "Ungültiges Optionsschlüsselwort."
                                               : "Invalid option keyword.";
}

}  // namespace simcad
