#pragma once
// The application-wide message pump: the one place where window messages are dispatched on
// demand (the warp every tenth row, the CAD waits after each poll).

namespace rectiq::ui {

class MessagePump {
 public:
  virtual ~MessagePump() = default;
  virtual void ProcessMessages() = 0;
};

// Dispatches all pending window messages through the installed backend's pump; does nothing
// when no backend is installed.
void ProcessMessages();

// Installs the backend's pump (nullptr removes it). Returns the previous one.
MessagePump* SetMessagePump(MessagePump* pump);

}  // namespace rectiq::ui
