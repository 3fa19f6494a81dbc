// The commands the command line knows: image attach (both forms), zoom to a window, bitmap
// export, imgSize once loaded, and the AutoLISP forms that load a file and run commands; and
// LINE, as a person leaves it waiting.
#include "simcad/command_line.h"

#include <cmath>
#include <exception>
#include <numbers>
#include <stdexcept>

#include "platform/ascii_case.h"
#include "platform/read_file.h"
#include "simcad/autolisp_reader.h"
#include "simcad/bitmap_writer.h"
#include "simcad/document.h"

namespace simcad {

namespace {

// A file that size is no AutoLISP source the tool ships.
constexpr std::size_t kMaxLispFileBytes = 16 << 20;

// Whether the AutoLISP source defines the command imgSize: "(defun c:imgSize" in any letter
// case, with any blanks after "defun".
bool DefinesImageSize(const std::string& source) {
  const std::string upper = rectiq::platform::AsciiUpperCase(source);
  for (std::size_t at = upper.find("(DEFUN"); at != std::string::npos;
       at = upper.find("(DEFUN", at + 1)) {
    std::size_t i = at + 6;
    const std::size_t blanks = i;
    while (i < upper.size() &&
           (upper[i] == ' ' || upper[i] == '\t' || upper[i] == '\r' || upper[i] == '\n')) {
      ++i;
    }
    if (i == blanks) continue;
    const std::string name = "C:IMGSIZE";
    if (upper.compare(i, name.size(), name) != 0) continue;
    const std::size_t after = i + name.size();
    if (after == upper.size() || upper[after] == ' ' || upper[after] == '(' ||
        upper[after] == '\t' || upper[after] == '\r' || upper[after] == '\n') {
      return true;
    }
  }
  return false;
}

}  // namespace

CommandLine::Outcome CommandLine::RunCommand(const std::string& typedName, Inputs& inputs) {
  const std::optional<std::string> name = names_.Command(typedName);
  if (name == "-IMAGEATTACH") return Attach(inputs);
  if (name == "-IMAGE") {
    if (inputs.empty() || inputs.front().kind != Input::Kind::kText) {
      return {CommandStatus::kCancelled, "*Cancel*"};
    }
    const auto option = names_.Keyword(*name, inputs.front().text);
    inputs.pop_front();
    if (option == "ATTACH") return Attach(inputs);
    return {CommandStatus::kFailed, names_.InvalidKeyword()};
  }
  if (name == "ZOOM") return Zoom(inputs);
  if (name == "BMPOUT") return BitmapOut(inputs);
  if (name == "IMGSIZE" && imageSizeLoaded_) return ImageSize();
  return {CommandStatus::kUnknownCommand, names_.UnknownCommand(typedName)};
}

CommandLine::Outcome CommandLine::EvaluateLisp(const std::string& text) {
  std::vector<lisp::Expression> expressions;
  try {
    expressions = lisp::ReadExpressions(text);
  } catch (const lisp::ReadError& error) {
    return {CommandStatus::kFailed, error.what()};
  }
  Outcome result;
  for (const lisp::Expression& expression : expressions) {
    if (expression.kind != lisp::Expression::Kind::kList) continue;  // an atom: only its value
    if (expression.items.empty()) continue;                          // nil
    const lisp::Expression& head = expression.items.front();
    if (head.kind != lisp::Expression::Kind::kSymbol) {
      return {CommandStatus::kFailed, "; error: bad function: " + head.text};
    }
    const std::vector<lisp::Expression> args(expression.items.begin() + 1, expression.items.end());
    if (head.IsSymbol("princ") || head.IsSymbol("prin1") || head.IsSymbol("print")) {
      // Prints its argument; without one, nothing (the quiet end of a typed expression).
      if (!args.empty() && args[0].kind == lisp::Expression::Kind::kString) {
        result.message += args[0].text;
      }
      continue;
    }
    if (head.IsSymbol("load")) {
      if (args.size() != 1 || args[0].kind != lisp::Expression::Kind::kString) {
        return {CommandStatus::kFailed, "; error: bad argument type: stringp"};
      }
      Outcome loaded = Load(args[0].text);
      if (loaded.status != CommandStatus::kDone) return loaded;
      continue;
    }
    if (head.IsSymbol("vl-cmdf") || head.IsSymbol("command")) {
      if (personCommand_) {
        // Evaluated transparently at another command's prompt: no command can start there.
        return {CommandStatus::kFailed,
                "; error: " + personCommand_->name + " waits for input: no command can start"};
      }
      Inputs commandInputs;
      for (const lisp::Expression& arg : args) {
        using Kind = lisp::Expression::Kind;
        if (arg.kind == Kind::kString) {
          commandInputs.push_back({Input::Kind::kText, arg.text});
        } else if (arg.kind == Kind::kInteger || arg.kind == Kind::kReal) {
          commandInputs.push_back({Input::Kind::kText, NumberText(arg.number)});
        } else if (arg.IsSymbol("PAUSE")) {
          commandInputs.push_back({Input::Kind::kPause, ""});
        } else if (arg.IsSymbol("nil")) {
          break;
        } else {
          return {CommandStatus::kFailed, "; error: bad argument type: " + arg.text};
        }
      }
      if (commandInputs.empty()) continue;
      const Input name = commandInputs.front();
      commandInputs.pop_front();
      if (name.kind != Input::Kind::kText) return {CommandStatus::kCancelled, "*Cancel*"};
      // The command's own inputs are these arguments; it reads all it needs before it waits.
      Outcome outcome = RunCommand(name.text, commandInputs);
      if (outcome.finish || outcome.status != CommandStatus::kDone) return outcome;
      result.message += outcome.message;
      continue;
    }
    return {CommandStatus::kFailed,
            "; error: no function definition: " + rectiq::platform::AsciiUpperCase(head.text)};
  }
  return result;
}

CommandLine::Outcome CommandLine::Attach(Inputs& inputs) {
  const Outcome cancel{CommandStatus::kCancelled, "*Cancel*"};
  // The image file.
  if (inputs.empty() || inputs.front().kind != Input::Kind::kText) return cancel;
  const std::string file = Unquoted(inputs.front().text);
  inputs.pop_front();
  const auto picture = document_.Renderer().Picture(file);
  if (!picture || picture->Empty()) {
    return {CommandStatus::kFailed, "Image file not found or not valid: " + file};
  }

  // The insertion point: typed, or picked by the user where the command pauses.
  if (inputs.empty()) return cancel;
  const Input pointInput = inputs.front();
  inputs.pop_front();
  if (pointInput.kind == Input::Kind::kCancel) return cancel;
  const bool paused = pointInput.kind == Input::Kind::kPause;
  std::optional<Point> typedOrigin;
  if (!paused) {
    typedOrigin = ParsePoint(pointInput.text);
    if (!typedOrigin) return {CommandStatus::kFailed, "Invalid point."};
  }

  // Scale factor and rotation angle in degrees; a bare return takes the defaults 1 and 0. The
  // command reads them now: they belong to the line, which does not wait with it.
  double numbers[2] = {1, 0};
  for (double& number : numbers) {
    if (inputs.empty() || inputs.front().kind != Input::Kind::kText) return cancel;
    const std::string text = inputs.front().text;
    inputs.pop_front();
    if (text.empty()) continue;
    const auto value = ParseNumber(text);
    if (!value) return {CommandStatus::kFailed, "Requires a number."};
    number = *value;
  }
  if (!(numbers[0] > 0)) return {CommandStatus::kFailed, "Value must be positive and nonzero."};

  // Without resolution information in the file, one pixel is one drawing unit at scale 1.
  RasterImage::Placement placement;
  placement.file = file;
  placement.pixelWidth = picture->Width();
  placement.pixelHeight = picture->Height();
  placement.imageWidth = picture->Width() * numbers[0];
  placement.imageHeight = picture->Height() * numbers[0];
  placement.rotation = numbers[1] * std::numbers::pi / 180;
  const AttachAt attachAt = [this, placement](const Point& origin) mutable -> Outcome {
    placement.origin = origin;
    document_.GetDrawing().AddRasterImage(placement);
    return {};
  };
  if (!paused) return attachAt(*typedOrigin);
  // The point the script picks wins over a person at the window, so that runs repeat.
  if (!script_.insertionPoints.empty()) {
    const std::optional<Point> picked = script_.insertionPoints.front();
    script_.insertionPoints.pop_front();
    if (!picked) return cancel;
    Outcome attach;
    attach.finish = [attachAt, origin = *picked] { return attachAt(origin); };
    attach.busyPolls = script_.attachBusyPolls;
    return attach;
  }
  if (!personPresent_) return cancel;
  return AskInsertionPoint(attachAt);
}

CommandLine::Outcome CommandLine::AskInsertionPoint(AttachAt attachAt) {
  return Ask(Prompt::Kind::kPoint, "Specify insertion point <0,0>:",
             [this, attachAt](const PersonAnswer& answer) -> Outcome {
               switch (answer.kind) {
                 case PersonAnswer::Kind::kCancel:
                   return {CommandStatus::kCancelled, "*Cancel*"};
                 case PersonAnswer::Kind::kPoint:
                   return attachAt(answer.point);
                 case PersonAnswer::Kind::kText:
                   break;
               }
               if (answer.text.empty()) return attachAt(Point{0, 0, 0});
               if (const auto typed = ParsePoint(answer.text)) return attachAt(*typed);
               Outcome again = AskInsertionPoint(attachAt);
               again.message = "Invalid point.";
               return again;
             });
}

CommandLine::Outcome CommandLine::Zoom(Inputs& inputs) {
  const Outcome cancel{CommandStatus::kCancelled, "*Cancel*"};
  const auto nextText = [&]() -> std::optional<std::string> {
    if (inputs.empty() || inputs.front().kind != Input::Kind::kText) return std::nullopt;
    std::string text = inputs.front().text;
    inputs.pop_front();
    return text;
  };
  const auto option = nextText();
  if (!option) return cancel;
  std::optional<Point> first;
  if (names_.Keyword("ZOOM", *option) == "WINDOW") {
    const auto corner = nextText();
    if (!corner) return cancel;
    first = ParsePoint(*corner);
  } else {
    // A point right away is the first corner of a window.
    first = ParsePoint(*option);
    if (!first) return {CommandStatus::kFailed, names_.InvalidKeyword()};
  }
  if (!first) return {CommandStatus::kFailed, "Invalid point."};
  const auto secondText = nextText();
  if (!secondText) return cancel;
  const auto second = ParsePoint(*secondText);
  if (!second) return {CommandStatus::kFailed, "Invalid point."};
  try {
    document_.ZoomWindow(*first, *second);
  } catch (const std::invalid_argument& error) {
    return {CommandStatus::kFailed, error.what()};
  }
  return {};
}

CommandLine::Outcome CommandLine::BitmapOut(Inputs& inputs) {
  if (document_.Variable("FILEDIA").AsInt() != 0) {
    // The file dialog takes the file name; what was typed after the command does not reach it.
    return {CommandStatus::kDialog, "Create Raster File dialog opened"};
  }
  const Outcome cancel{CommandStatus::kCancelled, "*Cancel*"};
  if (inputs.empty() || inputs.front().kind != Input::Kind::kText) return cancel;
  std::string file = Unquoted(inputs.front().text);
  inputs.pop_front();
  if (file.empty()) return cancel;
  const std::size_t nameStart = file.find_last_of("/\\");
  if (file.find('.', nameStart == std::string::npos ? 0 : nameStart) == std::string::npos) {
    file += ".bmp";
  }
  // "Select objects or <all objects and viewports>": a return takes the whole view.
  if (inputs.empty() || inputs.front().kind != Input::Kind::kText) return cancel;
  inputs.pop_front();
  try {
    WriteBitmapFile(document_.RenderView(), file);
  } catch (const std::exception& error) {
    return {CommandStatus::kFailed, std::string("BMPOUT failed: ") + error.what()};
  }
  return {};
}

CommandLine::Outcome CommandLine::ImageSize() {
  // The script's answers win over a person at the window, so that runs repeat.
  if (script_.imageSizeAnswers.empty()) {
    if (personPresent_) return AskImage();
    return {CommandStatus::kCancelled, "*Cancel*"};
  }
  const std::optional<ImageSizeAnswer> scripted = script_.imageSizeAnswers.front();
  script_.imageSizeAnswers.pop_front();
  if (!scripted) return {CommandStatus::kCancelled, "*Cancel*"};
  const ImageSizeAnswer answer = *scripted;
  if (!answer.image || !document_.GetDrawing().Contains(*answer.image)) {
    return {CommandStatus::kCancelled, "That is not a raster image."};
  }
  if (!(answer.width > 0) || !std::isfinite(answer.width)) {
    return {CommandStatus::kFailed, "Requires a positive number."};
  }
  Outcome resize;
  resize.finish = [this, answer] { return ScaleToWidth(answer.image, answer.width); };
  resize.busyPolls = script_.imageSizeBusyPolls;
  return resize;
}

// The person's imgSize, with imageSize.lsp's prompts: a raster image picked (a miss or another
// kind of entity asks again, Enter gives up), then its real width typed or measured between two
// picked points (Enter keeps the image as it is).
CommandLine::Outcome CommandLine::AskImage() {
  return Ask(Prompt::Kind::kImage,
             "Select a raster image:", [this](const PersonAnswer& answer) -> Outcome {
               const auto again = [this](const char* why) {
                 Outcome outcome = AskImage();
                 outcome.message = why;
                 return outcome;
               };
               switch (answer.kind) {
                 case PersonAnswer::Kind::kCancel:
                   return {CommandStatus::kCancelled, "*Cancel*"};
                 case PersonAnswer::Kind::kText:
                   if (answer.text.empty()) return {};
                   return again("Select the image with a click on it.");
                 case PersonAnswer::Kind::kPoint:
                   break;
               }
               if (!answer.entity) return again("Nothing found there, try again.");
               auto image = std::dynamic_pointer_cast<RasterImage>(answer.entity);
               if (!image || !document_.GetDrawing().Contains(*image)) {
                 return again("That is not a raster image.");
               }
               Outcome width = AskWidth(image, std::nullopt);
               width.message = "Current width: " + DistanceText(image->ImageWidth());
               return width;
             });
}

CommandLine::Outcome CommandLine::AskWidth(std::shared_ptr<RasterImage> image,
                                           std::optional<Point> firstPoint) {
  const char* text =
      firstPoint ? "Specify second point:" : "Real width (type it or pick two points):";
  return Ask(Prompt::Kind::kDistance, text,
             [this, image, firstPoint](const PersonAnswer& answer) -> Outcome {
               const auto again = [&](const char* why) {
                 Outcome outcome = AskWidth(image, firstPoint);
                 outcome.message = why;
                 return outcome;
               };
               double width = 0;
               switch (answer.kind) {
                 case PersonAnswer::Kind::kCancel:
                   return {CommandStatus::kCancelled, "*Cancel*"};
                 case PersonAnswer::Kind::kText: {
                   if (answer.text.empty()) return {};
                   const auto typed = ParseNumber(answer.text);
                   if (!typed) return again("Requires a positive number.");
                   width = *typed;
                   break;
                 }
                 case PersonAnswer::Kind::kPoint:
                   if (!firstPoint) return AskWidth(image, answer.point);
                   width =
                       std::hypot(answer.point.x - firstPoint->x, answer.point.y - firstPoint->y);
                   break;
               }
               if (!(width > 0)) return again("Value must be positive and nonzero.");
               return ScaleToWidth(image, width);
             });
}

// As imageSize.lsp does: scaled about its insertion point to the real width, aspect kept.
CommandLine::Outcome CommandLine::ScaleToWidth(std::shared_ptr<RasterImage> image, double width) {
  if (!document_.GetDrawing().Contains(*image)) return {CommandStatus::kCancelled, "*Cancel*"};
  image->ScaleAbout(image->Origin(), width / image->ImageWidth());
  return {CommandStatus::kDone, "Image width: " + DistanceText(image->ImageWidth()) +
                                    ", height: " + DistanceText(image->ImageHeight())};
}

// LINE as the person left it: each point typed or clicked ends a segment (the drawing keeps no
// lines: they show on the command line), Enter ends the command.
CommandLine::Outcome CommandLine::AskLinePoint(bool first) {
  return Ask(Prompt::Kind::kPoint, first ? "Specify first point:" : "Specify next point:",
             [first](const PersonAnswer& answer) -> Outcome {
               switch (answer.kind) {
                 case PersonAnswer::Kind::kCancel:
                   return {CommandStatus::kCancelled, "*Cancel*"};
                 case PersonAnswer::Kind::kPoint:
                   return AskLinePoint(false);
                 case PersonAnswer::Kind::kText:
                   break;
               }
               if (answer.text.empty()) return {};
               if (ParsePoint(answer.text)) return AskLinePoint(false);
               Outcome again = AskLinePoint(first);
               again.message = "Invalid point.";
               return again;
             });
}

CommandLine::Outcome CommandLine::Load(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  try {
    bytes = rectiq::platform::ReadFileBytes(path, kMaxLispFileBytes);
  } catch (const std::exception&) {
    return {CommandStatus::kFailed, "; error: LOAD failed: \"" + path + "\""};
  }
  if (!DefinesImageSize(std::string(bytes.begin(), bytes.end()))) {
    return {CommandStatus::kFailed, "; error: \"" + path + "\" defines no command IMGSIZE"};
  }
  imageSizeLoaded_ = true;
  return {};
}

}  // namespace simcad
