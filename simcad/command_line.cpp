#include "simcad/command_line.h"

#include <cstdio>
#include <exception>

#include "simcad/document.h"

namespace simcad {

namespace {

// A picked point as the command line echoes it: four decimals, as CAD applications show them.
std::string PointText(const Point& point) {
  char text[80];
  std::snprintf(text, sizeof text, "%.4f,%.4f", point.x, point.y);
  return text;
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
    if (input.kind == Input::Kind::kText && input.text.empty()) continue;  // a bare return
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
  CommandRecord& record = history_[current_];
  if (!record.message.empty()) record.message += "\n";
  record.message += line;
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

void CommandLine::RunQueuedLines() {
  while (!Busy() && !queued_.empty()) {
    const std::size_t next = queued_.front();
    queued_.pop_front();
    StartLine(next);
  }
}

bool CommandLine::Resume() {
  if (asking_) return true;
  if (!waiting_) return false;
  const std::function<Outcome()> finish = std::move(waiting_);
  waiting_ = nullptr;
  Conclude(Guarded(finish));
  Run();
  RunQueuedLines();
  return Busy();
}

void CommandLine::Answer(const PersonAnswer& answer) {
  if (!asking_) return;
  const AnswerTaker take = std::move(asking_);
  asking_ = nullptr;
  // The prompt and what the person gave, as the command line echoes them.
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
  Note(prompt_.text + (echo.empty() ? "" : " " + echo));
  Conclude(Guarded([&] { return take(answer); }));
  Run();
  RunQueuedLines();
}

void CommandLine::FinishAll() {
  while (Busy()) {
    if (asking_) {
      Answer({});
    } else {
      Resume();
    }
  }
  document_.Busy().BusyForPolls(0);
}

}  // namespace simcad
