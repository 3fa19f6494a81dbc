#include "simcad/command_line.h"

#include <cstdio>
#include <exception>
#include <stdexcept>

#include "simcad/object.h"

namespace simcad {

namespace {

// A picked point as the command line echoes it: four decimals, as CAD applications show them.
std::string PointText(const Point& point) {
  char text[80];
  std::snprintf(text, sizeof text, "%.4f,%.4f", point.x, point.y);
  return text;
}

// A prompt and the answer given to it, as the command line echoes them.
std::string Echo(const Prompt& prompt, const PersonAnswer& answer) {
  std::string echo;
  switch (answer.kind) {
    case PersonAnswer::Kind::kPoint:
      echo = PointText(answer.point);
      break;
    case PersonAnswer::Kind::kText:
      echo = answer.text;
      break;
    case PersonAnswer::Kind::kCancel:
      break;
  }
  return prompt.text + (echo.empty() ? "" : " " + echo);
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
    case CommandStatus::kIntoPrompt:
      return "into a prompt";
  }
  return "?";
}

CommandLine::CommandLine(Document& document, std::shared_ptr<Context> context)
    : document_(document), context_(std::move(context)) {}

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
  if (Busy() || !queued_.empty()) {
    queued_.push_back(record);
    return;
  }
  StartLine(record);
}

void CommandLine::StartLine(std::size_t record) {
  current_ = record;
  history_[record].status = CommandStatus::kDone;
  notEntered_.clear();
  ranCommand_ = false;
  pending_ = SplitTypedLine(history_[record].line, notEntered_);
  Run();
}

void CommandLine::Run() {
  while (!pending_.empty() && !Busy()) {
    const Input input = std::move(pending_.front());
    pending_.pop_front();
    if (input.kind == Input::Kind::kCancel) {
      // Ends the person's command; with nothing waiting, a cancel does nothing.
      if (personCommand_) AnswerPersonCommand({}, current_);
      continue;
    }
    if (personCommand_ && input.kind == Input::Kind::kText) {
      // Taken by the waiting command's prompt, a bare return too.
      history_[current_].status = CommandStatus::kIntoPrompt;
      AnswerPersonCommand({PersonAnswer::Kind::kText, {}, nullptr, input.text}, current_);
      continue;
    }
    if (input.kind == Input::Kind::kText && input.text.empty()) continue;  // a bare return
    // AutoLISP typed at the prompt of the person's command is evaluated transparently.
    if (personCommand_) Note(personCommand_->prompt.text + " " + input.text);
    ranCommand_ = true;
    Conclude(Guarded([&] {
      return input.kind == Input::Kind::kLisp ? EvaluateLisp(input.text)
                                              : RunCommand(input.text, pending_);
    }));
  }
  if (Busy() || notEntered_.empty()) return;
  CommandRecord& record = history_[current_];
  if (!ranCommand_) record.status = CommandStatus::kNotEntered;
  if (!record.message.empty()) record.message += "\n";
  record.message += "Not entered (no return): " + notEntered_;
  notEntered_.clear();
}

CommandLine::Outcome CommandLine::Ask(Prompt::Kind kind, std::string text, AnswerTaker answer) {
  Outcome outcome;
  outcome.status = CommandStatus::kBusy;
  outcome.prompt = {kind, std::move(text)};
  outcome.answer = std::move(answer);
  return outcome;
}

void CommandLine::Note(const std::string& line) {
  Note(current_, line);
}

void CommandLine::Note(std::size_t record, const std::string& line) {
  std::string& message = history_[record].message;
  if (!message.empty()) message += "\n";
  message += line;
}

void CommandLine::Conclude(Outcome outcome) {
  CommandRecord& record = history_[current_];
  if (!outcome.message.empty()) Note(outcome.message);
  if (outcome.answer) {
    // The person's turn: the application stays busy until the answer comes.
    record.status = CommandStatus::kBusy;
    prompt_ = std::move(outcome.prompt);
    asking_ = std::move(outcome.answer);
    return;
  }
  if (outcome.finish) {
    if (outcome.busyPolls > 0) {
      record.status = CommandStatus::kBusy;
      waiting_ = std::move(outcome.finish);
      context_->busy.BusyForPolls(outcome.busyPolls);
      return;
    }
    Conclude(Guarded(outcome.finish));
    return;
  }
  record.status = outcome.status;
  // A command that did not succeed ends the line: the rest is not run.
  if (outcome.status != CommandStatus::kDone) pending_.clear();
}

void CommandLine::RunQueuedLines() {
  while (!Busy() && !queued_.empty()) {
    const std::size_t next = queued_.front();
    queued_.pop_front();
    StartLine(next);
  }
}

bool CommandLine::Resume() {
  if (asking_) return true;
  if (waiting_) {
    const std::function<Outcome()> finish = std::move(waiting_);
    waiting_ = nullptr;
    Conclude(Guarded(finish));
    Run();
    RunQueuedLines();
  }
  return Busy() || personCommand_;
}

const Prompt* CommandLine::CurrentPrompt() const {
  if (asking_) return &prompt_;
  return personCommand_ ? &personCommand_->prompt : nullptr;
}

void CommandLine::Answer(const PersonAnswer& answer) {
  if (!asking_) {
    // The person answers their own command at the window: the echo goes to its record.
    if (personCommand_) AnswerPersonCommand(answer, personCommand_->record);
    return;
  }
  const AnswerTaker take = std::move(asking_);
  asking_ = nullptr;
  Note(Echo(prompt_, answer));
  Conclude(Guarded([&] { return take(answer); }));
  Run();
  RunQueuedLines();
}

void CommandLine::LeaveCommandWaiting(const std::string& name) {
  if (name != "LINE") throw std::invalid_argument("no command " + name + " to leave waiting");
  history_.push_back({name + "\r", CommandStatus::kBusy, ""});
  personCommand_ = PersonCommand{name, history_.size() - 1, {}, {}};
  Outcome asks = AskLinePoint(true);
  personCommand_->prompt = std::move(asks.prompt);
  personCommand_->answer = std::move(asks.answer);
}

void CommandLine::AnswerPersonCommand(const PersonAnswer& answer, std::size_t record) {
  PersonCommand& command = *personCommand_;
  Note(record, Echo(command.prompt, answer));
  Outcome outcome = Guarded([&] { return command.answer(answer); });
  if (!outcome.message.empty()) Note(record, outcome.message);
  if (outcome.answer) {
    command.prompt = std::move(outcome.prompt);
    command.answer = std::move(outcome.answer);
    return;
  }
  history_[command.record].status = outcome.status;
  personCommand_.reset();
}

}  // namespace simcad
