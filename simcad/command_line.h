#pragma once
// The CAD application's command line, as SendCommand types into it: exactly the lines the tool
// types, and what a user would answer at the prompts, scripted.
//
// A line is split into inputs as typed_input.h tells. The first input names a command (letter case
// ignored; names and keywords as command_names.h reads them in the product's language) or is an
// AutoLISP expression. Understood, by their global names:
//   -IMAGEATTACH file point scale rotation     attach a raster image (also -IMAGE Attach ...)
//   ZOOM Window corner corner                  zoom the view to a window
//   BMPOUT file <return>                       write the view as a bitmap file (FILEDIA 0)
//   IMGSIZE                                    once imageSize.lsp is loaded
//   (vl-cmdf "cmd" args ...)  (command ...)    a command with AutoLISP arguments; PAUSE waits
//                                              for the user
//   (load "file")  (princ)
// Angles are typed in degrees.
//
// Nothing here throws at the caller: what a real command line would print (an unknown command,
// a failed load, an invalid point) goes to the history, and the rest of that line is dropped.
//
// The user's part comes from the script: the insertion point a PAUSE asks for, imgSize's image
// and width, and how many IsQuiescent questions the application stays busy meanwhile. Where the
// script has no answer and a person sits at the drawing window (SetPersonPresent), the command
// prompts and waits for the person's answer instead: a click, typed text or Esc; without either
// it is cancelled. While a command waits for the user, further lines queue up and run once it has
// finished.
//
// A command the person started at the drawing window and left waiting for input (LINE, from a
// scene) is another matter: what SendCommand types goes into its prompt, as in a real CAD
// application, until a cancel (Esc, Ctrl+C) ends it; the rest of the line then runs. The
// application is busy while it waits.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "simcad/command_names.h"
#include "simcad/entity.h"
#include "simcad/geometry.h"
#include "simcad/typed_input.h"

namespace simcad {

class Document;
struct Context;

enum class CommandStatus {
  kDone,
  kFailed,          // the command ran and failed (message says why)
  kUnknownCommand,  // "Unknown command ..."
  kCancelled,       // the user pressed Esc, or the line ended before the command had its input
  kDialog,          // a file dialog opened instead (FILEDIA 1): nothing done
  kBusy,            // waiting for the user (a PAUSE, imgSize's questions)
  kQueued,          // typed while another command waits; runs after it
  kNotEntered,      // typed without a final return: nothing runs
  kIntoPrompt,      // went into the prompt of a command the person left waiting
};

const char* ToString(CommandStatus status);

// One line received, and what came of it.
struct CommandRecord {
  std::string line;
  CommandStatus status = CommandStatus::kDone;
  std::string message;  // what the command line printed, lines separated by "\n"
};

// imgSize's questions answered: the image picked and the real width typed.
struct ImageSizeAnswer {
  std::shared_ptr<RasterImage> image;
  double width = 0;
};

// What a command waiting for the person asks for.
struct Prompt {
  enum class Kind {
    kPoint,     // a point: a click in the drawing, or "x,y" typed
    kImage,     // a raster image: a click on it
    kDistance,  // a distance: a number typed, or two points clicked
  };
  Kind kind = Kind::kPoint;
  std::string text;  // as the command line shows it, e.g. "Specify insertion point <0,0>:"
};

// The person's answer to a prompt.
struct PersonAnswer {
  enum class Kind {
    kPoint,   // a click in the drawing at `point` (on `entity`, when there is one)
    kText,    // `text` typed and entered (empty: a bare Enter)
    kCancel,  // Esc
  };
  Kind kind = Kind::kCancel;
  Point point;
  std::shared_ptr<Entity> entity;
  std::string text;
};

struct CommandScript {
  // Points picked where a command pauses for one, in order; nullopt is Esc.
  std::deque<std::optional<Point>> insertionPoints;
  // imgSize's answers, in order; nullopt is Esc.
  std::deque<std::optional<ImageSizeAnswer>> imageSizeAnswers;
  // IsQuiescent answers false this many times while the user picks an insertion point; the image
  // is attached once the application is idle again. 0: at once.
  int attachBusyPolls = 0;
  // The same for imgSize's questions.
  int imageSizeBusyPolls = 0;
};

class CommandLine {
 public:
  // `document`: what its commands read and change; `context`: the application state it shares
  // with the document, whose busy answers it sets while a command waits.
  CommandLine(Document& document, std::shared_ptr<Context> context);

  // SendCommand: runs the line, or queues it while a command waits for the user.
  void Send(const std::string& line);

  const std::vector<CommandRecord>& History() const { return history_; }
  CommandScript& Script() { return script_; }
  // The language its command names and option keywords are read in.
  void SetLanguage(CommandLanguage language) { names_ = CommandNames(language); }
  bool ImageSizeLoaded() const { return imageSizeLoaded_; }
  void SetImageSizeLoaded(bool loaded) { imageSizeLoaded_ = loaded; }

  // A person at the drawing window answers the prompts that the script does not.
  void SetPersonPresent(bool present) { personPresent_ = present; }
  // The person has started `name` at the drawing window and left it at its first prompt. Only
  // "LINE" (its points show on the command line; the drawing keeps no lines). Throws
  // std::invalid_argument for another name.
  void LeaveCommandWaiting(const std::string& name);
  // The command the person left waiting, while it waits; empty otherwise.
  std::string WaitingCommand() const { return personCommand_ ? personCommand_->name : ""; }

  // What the waiting command asks the person; null when it asks nothing.
  const Prompt* CurrentPrompt() const;
  // The person answers the current prompt (nothing happens when there is none); the command goes
  // on, and once it has ended the lines queued meanwhile run. The echo of the answer goes to the
  // command's record.
  void Answer(const PersonAnswer& answer);

  // Whether a command waits for the user (a scripted wait, or a prompt to the person).
  bool Busy() const { return static_cast<bool>(waiting_) || static_cast<bool>(asking_); }
  // The application is idle again: the waiting command finishes, then queued lines run. True
  // when a command waits again (a prompt to the person waits until it is answered).
  bool Resume();

 private:
  using Input = TypedInput;
  using Inputs = TypedInputs;
  // What a command comes to: a status and message now, a wait of `busyPolls` answers after
  // which `finish` completes it, or a prompt whose answer `answer` takes.
  struct Outcome {
    Outcome() = default;
    Outcome(CommandStatus status, std::string message)
        : status(status), message(std::move(message)) {}

    CommandStatus status = CommandStatus::kDone;
    std::string message;
    int busyPolls = 0;
    std::function<Outcome()> finish;
    Prompt prompt;
    std::function<Outcome(const PersonAnswer&)> answer;
  };
  using AnswerTaker = std::function<Outcome(const PersonAnswer&)>;
  static Outcome Ask(Prompt::Kind kind, std::string text, AnswerTaker answer);

  void StartLine(std::size_t record);
  void Run();  // runs the current line's inputs until it ends or a command waits
  void Conclude(Outcome outcome);
  void RunQueuedLines();               // once nothing waits any more
  void Note(const std::string& line);  // a line of the current record's message
  void Note(std::size_t record, const std::string& line);
  // The person's command takes `answer`; its echo and messages go to `record`.
  void AnswerPersonCommand(const PersonAnswer& answer, std::size_t record);

  template <class F>
  static Outcome Guarded(F command);
  // The commands (commands.cpp).
  Outcome RunCommand(const std::string& typedName, Inputs& inputs);
  Outcome EvaluateLisp(const std::string& text);
  Outcome Attach(Inputs& inputs);
  using AttachAt = std::function<Outcome(const Point& origin)>;
  Outcome AskInsertionPoint(AttachAt attachAt);
  Outcome Zoom(Inputs& inputs);
  Outcome BitmapOut(Inputs& inputs);
  Outcome ImageSize();
  Outcome AskImage();
  Outcome AskWidth(std::shared_ptr<RasterImage> image, std::optional<Point> firstPoint);
  Outcome ScaleToWidth(std::shared_ptr<RasterImage> image, double width);
  Outcome Load(const std::string& path);
  static Outcome AskLinePoint(bool first);

  Document& document_;
  std::shared_ptr<Context> context_;
  CommandNames names_;
  CommandScript script_;
  std::vector<CommandRecord> history_;
  bool imageSizeLoaded_ = false;
  bool personPresent_ = false;

  // The line being run: its record, the inputs not yet read, what waits for the user, and the
  // text typed without a return.
  std::size_t current_ = 0;
  Inputs pending_;
  std::function<Outcome()> waiting_;
  Prompt prompt_;
  AnswerTaker asking_;
  std::string notEntered_;
  bool ranCommand_ = false;
  std::deque<std::size_t> queued_;  // records of lines typed while a command waited

  // The command the person left waiting: its record and what it asks.
  struct PersonCommand {
    std::string name;
    std::size_t record = 0;
    Prompt prompt;
    AnswerTaker answer;
  };
  std::optional<PersonCommand> personCommand_;
};

}  // namespace simcad
