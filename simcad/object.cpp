#include "simcad/object.h"

#include <algorithm>
#include <exception>

#include "platform/clock.h"

namespace simcad {

namespace hresult = rectiq::cad::hresult;
using rectiq::cad::AutomationError;

namespace {}  // namespace

void BusyScript::Idle() {
  pollsLeft_ = 0;
  untilTickMs_ = 0;
  forever_ = false;
}

bool BusyScript::Quiescent() {
  if (forever_) return false;
  if (pollsLeft_ > 0) {
    --pollsLeft_;
    return false;
  }
  return rectiq::platform::CurrentClock().TickMs() >= untilTickMs_;
}

Object::Object(std::shared_ptr<Context> context, std::string name)
    : context_(std::move(context)), name_(std::move(name)) {}

void Object::DefineGet(const std::string& member, Getter getter) {
  members_[member].get = std::move(getter);
}

void Object::DefinePut(const std::string& member, Putter putter) {
  members_[member].put = std::move(putter);
}

void Object::DefineMethod(const std::string& member, Method method) {
  members_[member].method = std::move(method);
}

void Object::ExpectArgs(Args args, std::size_t count) {
  if (args.size() != count) {
    throw AutomationError("", hresult::kBadParamCount, "Invalid number of parameters.");
  }
}

void Object::InvalidArgument(const std::string& text) {
  throw AutomationError("", hresult::kInvalidArg, text);
}

Variant Object::Invoke(const std::string& member, CallKind kind, Args args) {
  JournalEntry entry{name_, member, kind, {}, 0};
  for (const Argument& argument : args) {
    std::string text = argument.IsByRef() ? "&" : "";
    text += argument.Value().Describe();
    entry.args.push_back(std::move(text));
  }
  // Keep the context alive through the call even if the handler drops the last other owner.
  const std::shared_ptr<Context> context = context_;
  const std::size_t index = context->journal.Add(std::move(entry));
  try {
    return Dispatch(member, kind, args);
  } catch (const AutomationError& error) {
    context->journal.SetError(index, error.Code());
    if (!error.Member().empty()) throw;
    throw AutomationError(member, error.Code(), error.Text());
  } catch (const std::exception& error) {
    context->journal.SetError(index, hresult::kException);
    throw AutomationError(member, hresult::kException, error.what());
  }
}

Variant Object::Dispatch(const std::string& member, CallKind kind, Args args) {
  if (context_->disconnected) {
    throw AutomationError(member, hresult::kDisconnected,
                          "The object invoked has disconnected from its clients.");
  }
  if (++context_->calls == context_->failingCall) {
    context_->failingCall = 0;
    throw AutomationError(member, context_->callFault.code, context_->callFault.text);
  }
  const auto found = members_.find(member);
  if (found == members_.end())
    throw AutomationError(member, hresult::kUnknownName, "Unknown name.");
  ApplyFault(member);

  const Member& handlers = found->second;
  switch (kind) {
    case CallKind::kGet:
      if (handlers.get) return handlers.get(args);
      if (handlers.method) return handlers.method(args);
      break;
    case CallKind::kMethod:
      if (handlers.method) return handlers.method(args);
      if (handlers.get) return handlers.get(args);
      break;
    case CallKind::kPut:
      if (handlers.put) {
        ExpectArgs(args, 1);
        handlers.put(args[0].Value());
        return Variant();
      }
      break;
  }
  throw AutomationError(member, hresult::kMemberNotFound, "Member not found.");
}

void Object::ApplyFault(const std::string& member) {
  auto found = context_->faults.find(name_ + "." + member);
  if (found == context_->faults.end()) found = context_->faults.find(member);
  if (found == context_->faults.end()) return;
  const Fault fault = found->second;
  if (found->second.times > 0 && --found->second.times == 0) context_->faults.erase(found);
  throw AutomationError(member, fault.code, fault.text);
}

}  // namespace simcad
