#pragma once
// The base of every simulated automation object: members by name (without letter case, as
// IDispatch finds them), one place that journals each call, applies the faults asked for and
// fails every call once the application is gone.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>

#include "cad/automation_error.h"
#include "cad/dispatch.h"
#include "platform/ascii_case.h"
#include "simcad/journal.h"

namespace simcad {

using rectiq::cad::Argument;
using rectiq::cad::CallKind;
using rectiq::cad::DispatchPtr;
using rectiq::cad::Variant;

using NoCaseLess = rectiq::platform::AsciiNoCaseLess;

// A failure to answer with, instead of the member's work.
struct Fault {
  std::int32_t code = rectiq::cad::hresult::kException;
  std::string text = "The simulated CAD application failed the call";
  int times = -1;  // how many calls fail before the member works again; -1: all of them

  friend bool operator==(const Fault&, const Fault&) = default;
};

// Busy or idle, as the state objects' IsQuiescent reports it.
class BusyScript {
 public:
  void BusyForPolls(int polls) { pollsLeft_ = polls; }  // the next `polls` questions say busy
  void BusyUntil(std::int64_t tickMs) { untilTickMs_ = tickMs; }  // busy before this clock tick
  void BusyForever(bool busy) { forever_ = busy; }
  void Idle();  // all of the above undone

  bool Quiescent();  // answers one question
  int PollsLeft() const { return pollsLeft_; }

 private:
  int pollsLeft_ = 0;
  std::int64_t untilTickMs_ = 0;
  bool forever_ = false;
};

// What the objects of one application share.
struct Context {
  Journal journal;
  BusyScript busy;
  bool disconnected = false;
  // By "Member" (any object) or "Object.Member".
  std::map<std::string, Fault, NoCaseLess> faults;
  // Calls to any object so far, and the one among them that fails (0: none), once.
  std::int64_t calls = 0;
  std::int64_t failingCall = 0;
  Fault callFault;
  // Layers whose entities refuse every change (Rotate, Update, property puts), as locked layers
  // do in a real drawing.
  std::set<std::string, NoCaseLess> lockedLayers;
  // Asked when the busy script says idle: work that waited for the application to be idle (a
  // command waiting for the user) goes on. True when the application is busy again.
  std::function<bool()> resumeWhenIdle;
};

// Objects live in shared pointers (they are handed out as DispatchPtr).
class Object : public rectiq::cad::Dispatch, public std::enable_shared_from_this<Object> {
 public:
  using Args = std::span<Argument>;

  rectiq::cad::Variant Invoke(const std::string& member, CallKind kind, Args args) final;
  const std::string& ObjectName() const { return name_; }

 protected:
  Object(std::shared_ptr<Context> context, std::string name);

  using Getter = std::function<Variant(Args)>;
  using Putter = std::function<void(const Variant&)>;
  using Method = std::function<Variant(Args)>;
  // A property read; a getter also answers a method call, as IDispatch does with both flags.
  void DefineGet(const std::string& member, Getter getter);
  void DefinePut(const std::string& member, Putter putter);
  void DefineMethod(const std::string& member, Method method);

  // Throws DISP_E_BADPARAMCOUNT unless `args` has `count` arguments.
  static void ExpectArgs(Args args, std::size_t count);
  // Throws E_INVALIDARG with `text`.
  [[noreturn]] static void InvalidArgument(const std::string& text);

  Context& GetContext() const { return *context_; }
  const std::shared_ptr<Context>& SharedContext() const { return context_; }

 private:
  struct Member {
    Getter get;
    Putter put;
    Method method;
  };
  Variant Dispatch(const std::string& member, CallKind kind, Args args);
  void ApplyFault(const std::string& member);

  std::shared_ptr<Context> context_;
  std::string name_;
  std::map<std::string, Member, NoCaseLess> members_;
};

}  // namespace simcad
