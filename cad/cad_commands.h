#pragma once
// The two commands that hand work over to the CAD application by typing AutoLISP into its
// command line: attaching the corrected image, and loading and running imgSize from
// "imageSize.lsp" beside the executable.

#include <optional>
#include <string>

#include "cad/outlets.h"
#include "cad/product_rules.h"
#include "cad/target_cad.h"
#include "cad/variant.h"

namespace rectiq::cad {

// `path` written as the contents of an AutoLISP string that reads back as exactly `path`:
// backslashes doubled and double quotes escaped. Nothing when the path holds a control
// character, which no file name needs and which could end the typed line early.
std::optional<std::string> EscapeLispPath(const std::string& path);

// The typed lines, each ending in a carriage return. The attach command is the one `rules` give
// (the target's product rules). Nothing when the path cannot be escaped.
std::optional<std::string> AttachLine(const std::string& path, const ProductRules& rules);
std::optional<std::string> LoadLine(const std::string& path);
// imgSize is defined in AutoLISP (c:imgSize): it has the one name in every language version, and
// it is no built-in command that "." could ask for, so it is typed as it is defined.
inline constexpr const char* kRunImageSizeLine = "imgSize\r";

// Two cancels (Esc) before every typed line, as menu macros begin with ^C^C: a command the user
// left waiting for input ends rather than taking the line as its input; with nothing running,
// they do nothing.
inline constexpr const char* kCancelRunningCommand = "\x1B\x1B";

// Types `line` into the command line of `document` (SendCommand), after kCancelRunningCommand.
// Throws AutomationError.
void TypeCommandLine(const Variant& document, const std::string& line);

// The AutoLISP file beside the executable that defines imgSize.
inline constexpr const char* kImageSizeLispFile = "imageSize.lsp";

// Attaches the image file at `path` (the output path field) to the current drawing of the
// `target` CAD application; the user places it. Waits up to about a minute for that.
void AttachCorrectedImage(const Target& target, const std::string& path, CommandOutlets& window);

// Loads imageSize.lsp from the executable's folder into the `target` CAD application and starts
// imgSize; waits up to about two minutes for the user to finish it.
void ChangeImageRealSize(const Target& target, CommandOutlets& window);

}  // namespace rectiq::cad
