#pragma once
// Command names and option keywords as a product's language gives them. A localized version
// translates the names and keywords typed plainly; the global forms work in every version: "_"
// before a name or keyword asks for the English one, "." before a name for the built-in command
// even where it has been redefined, "'" runs it transparently. Commands defined in AutoLISP
// (imgSize) have one name everywhere.

#include <optional>
#include <string>

namespace simcad {

enum class CommandLanguage {
  kEnglish,
  kGerman,
};

class CommandNames {
 public:
  explicit CommandNames(CommandLanguage language = CommandLanguage::kEnglish)
      : language_(language) {}

  // The global name of the command typed, in capitals ("_ZOOM", ".zoom", "'_Zoom": ZOOM; in
  // German "-bild": -IMAGE). A name that is no built-in command's comes back as typed, in
  // capitals (commands defined in AutoLISP). Nothing for a built-in command's English name typed
  // without "_" where the language names the command otherwise.
  std::optional<std::string> Command(const std::string& typed) const;
  // The global keyword (capitals, in full) of `command`'s option typed, as a keyword or its
  // abbreviation ("_W", "w", "_Window"; in German "F", "Fenster"). Nothing when it names no
  // option of the command in this language.
  std::optional<std::string> Keyword(const std::string& command, const std::string& typed) const;

  // What the command line prints for a name it does not know, and for a keyword it does not.
  std::string UnknownCommand(const std::string& typed) const;
  std::string InvalidKeyword() const;

 private:
  CommandLanguage language_;
};

}  // namespace simcad
