#include "simcad/command_line.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <numbers>
#include <stdexcept>

#include "platform/read_file.h"
#include "simcad/autolisp_reader.h"
#include "simcad/bitmap_writer.h"
#include "simcad/document.h"

namespace simcad {

namespace {

// A file that size is no AutoLISP source the tool ships.
constexpr std::size_t kMaxLispFileBytes = 16 << 20;

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

std::string UpperCase(std::string text) {
  for (char& c : text) c = Upper(c);
  return text;
}

// "_ZOOM", ".zoom", "'_Zoom": the command ZOOM (international, built-in and transparent forms).
std::string CommandName(const std::string& typed) {
  std::size_t start = 0;
  while (start < typed.size() &&
         (typed[start] == '_' || typed[start] == '.' || typed[start] == '\'')) {
    ++start;
  }
  return UpperCase(typed.substr(start));
}

std::string Keyword(const std::string& typed) {
  return UpperCase(typed.size() > 1 && typed[0] == '_' ? typed.substr(1) : typed);
}

std::optional<double> ParseNumber(const std::string& text) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') ++first;
  double value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last || first == last || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// "x,y" or "x,y,z", a point as the decimal separator.
std::optional<Point> ParsePoint(const std::string& text) {
  std::vector<double> numbers;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    const auto number = ParseNumber(text.substr(start, comma - start));
    if (!number) return std::nullopt;
    numbers.push_back(*number);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (numbers.size() != 2 && numbers.size() != 3) return std::nullopt;
  return Point{numbers[0], numbers[1], numbers.size() == 3 ? numbers[2] : 0.0};
}

// A file name typed in double quotes (so that it may hold spaces) stands without them.
std::string Unquoted(const std::string& text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    return text.substr(1, text.size() - 2);
  }
  return text;
}

std::string NumberText(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// Whether the AutoLISP source defines the command imgSize: "(defun c:imgSize" in any letter
// case, with any blanks after "defun".
bool DefinesImageSize(const std::string& source) {
  const std::string upper = UpperCase(source);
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

const char* ToString(CommandStatus status) {
  switch (status) {
    case CommandStatus::kDone:
      return "done";
    case CommandStatus::kFailed:
      return "failed";
    case CommandStatus::kUnknownCommand:
      return "unknown command";
    case CommandStatus::kCancelled:
      return "cancelled";
    case CommandStatus::kDialog:
      return "dialog";
    case CommandStatus::kBusy:
      return "busy";
    case CommandStatus::kQueued:
      return "queued";
    case CommandStatus::kNotEntered:
      return "not entered";
  }
  return "?";
}

CommandLine::CommandLine(Document& document) : document_(document) {}

// Whatever goes wrong inside a command shows on the command line; SendCommand itself succeeds.
template <class F>
CommandLine::Outcome CommandLine::Guarded(F command) {
  try {
    return command();
  } catch (const std::exception& error) {
    return {CommandStatus::kFailed, std::string("; error: ") + error.what()};
  }
}

void CommandLine::Send(const std::string& line) {
  history_.push_back({line, CommandStatus::kQueued, ""});
  const std::size_t record = history_.size() - 1;
  // Typed ahead while a command waits for the user: the command line takes it afterwards.
  if (waiting_ || !queued_.empty()) {
    queued_.push_back(record);
    return;
  }
  StartLine(record);
}

CommandLine::Inputs CommandLine::SplitLine(const std::string& line, std::string& notEntered) {
  Inputs inputs;
  std::size_t i = 0;
  const std::size_t n = line.size();
  while (i < n) {
    const std::size_t start = i;
    if (line[i] == '(') {
      // AutoLISP expressions, one after another: each runs to its closing parenthesis, returns
      // and spaces included; a return or space after the last one enters them all.
      std::size_t expressions = 0;
      const auto notEnteredFrom = [&](std::size_t from) {
        inputs.erase(inputs.end() - std::ptrdiff_t(expressions), inputs.end());
        notEntered = line.substr(from);
        return inputs;
      };
      while (i < n && line[i] == '(') {
        const std::size_t expressionStart = i;
        int depth = 0;
        bool inString = false;
        for (; i < n; ++i) {
          const char c = line[i];
          if (inString) {
            if (c == '\\') {
              ++i;
            } else if (c == '"') {
              inString = false;
            }
          } else if (c == '"') {
            inString = true;
          } else if (c == '(') {
            ++depth;
          } else if (c == ')' && --depth == 0) {
            ++i;
            break;
          }
        }
        if (depth > 0 || i > n) return notEnteredFrom(start);
        inputs.push_back({Input::Kind::kLisp, line.substr(expressionStart, i - expressionStart)});
        ++expressions;
      }
      if (i == n) return notEnteredFrom(start);
      if (line[i] == '\r' || line[i] == ' ') ++i;
      continue;
    }
    bool inQuotes = false;
    for (; i < n; ++i) {
      const char c = line[i];
      if (c == '"') inQuotes = !inQuotes;
      if (!inQuotes && (c == '\r' || c == ' ')) break;
    }
    if (i == n) {
      notEntered = line.substr(start);
      return inputs;
    }
    inputs.push_back({Input::Kind::kText, line.substr(start, i - start)});
    ++i;  // the return or space that ended it
  }
  return inputs;
}

void CommandLine::StartLine(std::size_t record) {
  current_ = record;
  history_[record].status = CommandStatus::kDone;
  notEntered_.clear();
  ranCommand_ = false;
  pending_ = SplitLine(history_[record].line, notEntered_);
  Run();
}

void CommandLine::Run() {
  while (!pending_.empty() && !waiting_) {
    const Input input = std::move(pending_.front());
    pending_.pop_front();
    if (input.kind == Input::Kind::kText && input.text.empty()) continue;  // a bare return
    ranCommand_ = true;
    Conclude(Guarded([&] {
      return input.kind == Input::Kind::kLisp ? EvaluateLisp(input.text)
                                              : RunCommand(input.text, pending_);
    }));
  }
  if (waiting_ || notEntered_.empty()) return;
  CommandRecord& record = history_[current_];
  if (!ranCommand_) record.status = CommandStatus::kNotEntered;
  if (!record.message.empty()) record.message += "\n";
  record.message += "Not entered (no return): " + notEntered_;
  notEntered_.clear();
}

void CommandLine::Conclude(Outcome outcome) {
  CommandRecord& record = history_[current_];
  if (!outcome.message.empty()) {
    if (!record.message.empty()) record.message += "\n";
    record.message += outcome.message;
  }
  if (outcome.finish) {
    if (outcome.busyPolls > 0) {
      record.status = CommandStatus::kBusy;
      waiting_ = std::move(outcome.finish);
      document_.Busy().BusyForPolls(outcome.busyPolls);
      return;
    }
    Conclude(Guarded(outcome.finish));
    return;
  }
  record.status = outcome.status;
  // A command that did not succeed ends the line: the rest is not run.
  if (outcome.status != CommandStatus::kDone) pending_.clear();
}

bool CommandLine::Resume() {
  if (!waiting_) return false;
  const std::function<Outcome()> finish = std::move(waiting_);
  waiting_ = nullptr;
  Conclude(Guarded(finish));
  Run();
  while (!waiting_ && !queued_.empty()) {
    const std::size_t next = queued_.front();
    queued_.pop_front();
    StartLine(next);
  }
  return Busy();
}

void CommandLine::FinishAll() {
  while (Busy()) Resume();
  document_.Busy().BusyForPolls(0);
}

CommandLine::Outcome CommandLine::RunCommand(const std::string& typedName, Inputs& inputs) {
  const std::string name = CommandName(typedName);
  if (name == "-IMAGEATTACH") return Attach(inputs);
  if (name == "-IMAGE") {
    if (inputs.empty() || inputs.front().kind != Input::Kind::kText) {
      return {CommandStatus::kCancelled, "*Cancel*"};
    }
    const std::string option = Keyword(inputs.front().text);
    inputs.pop_front();
    if (option == "A" || option == "ATTACH") return Attach(inputs);
    return {CommandStatus::kFailed, "Invalid option keyword."};
  }
  if (name == "ZOOM") return Zoom(inputs);
  if (name == "BMPOUT") return BitmapOut(inputs);
  if (name == "IMGSIZE" && imageSizeLoaded_) return ImageSize();
  return {CommandStatus::kUnknownCommand, "Unknown command \"" + name + "\".  Press F1 for help."};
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
    return {CommandStatus::kFailed, "; error: no function definition: " + UpperCase(head.text)};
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
  Point origin;
  const bool picked = pointInput.kind == Input::Kind::kPause;
  if (picked) {
    if (script_.insertionPoints.empty() || !script_.insertionPoints.front()) {
      if (!script_.insertionPoints.empty()) script_.insertionPoints.pop_front();
      return cancel;
    }
    origin = *script_.insertionPoints.front();
    script_.insertionPoints.pop_front();
  } else {
    const auto typed = ParsePoint(pointInput.text);
    if (!typed) return {CommandStatus::kFailed, "Invalid point."};
    origin = *typed;
  }

  // Scale factor and rotation angle in degrees; a bare return takes the defaults 1 and 0.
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
  placement.origin = origin;
  placement.pixelWidth = picture->Width();
  placement.pixelHeight = picture->Height();
  placement.imageWidth = picture->Width() * numbers[0];
  placement.imageHeight = picture->Height() * numbers[0];
  placement.rotation = numbers[1] * std::numbers::pi / 180;
  Outcome attach;
  attach.finish = [this, placement]() -> Outcome {
    document_.GetDrawing().AddRasterImage(placement);
    return {};
  };
  if (picked) attach.busyPolls = script_.attachBusyPolls;
  return attach;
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
  const std::string keyword = Keyword(*option);
  if (keyword == "W" || keyword == "WINDOW") {
    const auto corner = nextText();
    if (!corner) return cancel;
    first = ParsePoint(*corner);
  } else {
    // A point right away is the first corner of a window.
    first = ParsePoint(*option);
    if (!first) return {CommandStatus::kFailed, "Invalid option keyword."};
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
  if (script_.imageSizeAnswers.empty() || !script_.imageSizeAnswers.front()) {
    if (!script_.imageSizeAnswers.empty()) script_.imageSizeAnswers.pop_front();
    return {CommandStatus::kCancelled, "*Cancel*"};
  }
  const ImageSizeAnswer answer = *script_.imageSizeAnswers.front();
  script_.imageSizeAnswers.pop_front();
  if (!answer.image || !document_.GetDrawing().Contains(*answer.image)) {
    return {CommandStatus::kCancelled, "That is not a raster image."};
  }
  if (!(answer.width > 0) || !std::isfinite(answer.width)) {
    return {CommandStatus::kFailed, "Requires a positive number."};
  }
  // As imageSize.lsp does: scaled about its insertion point to the real width, aspect kept.
  Outcome resize;
  resize.finish = [this, answer]() -> Outcome {
    RasterImage& image = *answer.image;
    if (!document_.GetDrawing().Contains(image)) return {CommandStatus::kCancelled, "*Cancel*"};
    image.ScaleAbout(image.Origin(), answer.width / image.ImageWidth());
    return {CommandStatus::kDone, "Image width: " + NumberText(image.ImageWidth()) +
                                      ", height: " + NumberText(image.ImageHeight())};
  };
  resize.busyPolls = script_.imageSizeBusyPolls;
  return resize;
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
