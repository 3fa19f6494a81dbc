#include "ui/application.h"

namespace rectiq::ui {

namespace {
MessagePump* installedPump = nullptr;
}

void ProcessMessages() {
  if (installedPump) installedPump->ProcessMessages();
}

MessagePump* SetMessagePump(MessagePump* pump) {
  MessagePump* previous = installedPump;
  installedPump = pump;
  return previous;
}

}  // namespace rectiq::ui
