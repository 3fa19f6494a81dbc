#include "cad/traced_running_objects.h"

#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "cad/dispatch.h"
#include "platform/clock.h"
#include "platform/trace.h"

namespace rectiq::cad {

namespace {

using Numbers = std::shared_ptr<int>;

class TracedDispatch final : public Dispatch {
 public:
  TracedDispatch(DispatchPtr inner, Numbers numbers)
      : inner_(std::move(inner)), numbers_(std::move(numbers)), number_(++*numbers_) {}

  Variant Invoke(const std::string& member, CallKind kind, std::span<Argument> args) override;

  const DispatchPtr& Inner() const { return inner_; }
  int Number() const { return number_; }

 private:
  DispatchPtr inner_;
  Numbers numbers_;
  int number_;
};

// "#3": the third object the conversation met. (Built by appending: GCC 12 warns falsely about
// "#" + std::string.)
std::string ObjectName(int number) {
  std::string name = "#";
  name += std::to_string(number);
  return name;
}

// `value` with each object in it (the value itself, or the elements of an array) replaced by
// `replace(object)`; "Nothing" stays nothing.
template <class Replace>
Variant WithObjectsReplaced(const Variant& value, const Replace& replace) {
  if (value.Type() == VarType::kDispatch) {
    const DispatchPtr object = value.ObjectOrNothing();
    return object ? Variant(replace(object)) : value;
  }
  if (!value.IsArray() ||
      (value.ElementType() != VarType::kDispatch && value.ElementType() != VarType::kVariant)) {
    return value;
  }
  std::vector<Variant> elements;
  elements.reserve(value.Elements().size());
  for (const Variant& element : value.Elements()) {
    elements.push_back(WithObjectsReplaced(element, replace));
  }
  return Variant::Array(value.ElementType(), std::move(elements));
}

// What the CAD application answered, with each object in it wrapped.
Variant Wrapped(const Variant& value, const Numbers& numbers) {
  return WithObjectsReplaced(value, [&](const DispatchPtr& object) {
    return DispatchPtr(std::make_shared<TracedDispatch>(object, numbers));
  });
}

// What goes to the CAD application: the objects it handed out, not our wrappers.
Variant Unwrapped(const Variant& value) {
  return WithObjectsReplaced(value, [](const DispatchPtr& object) {
    const auto* traced = dynamic_cast<const TracedDispatch*>(object.get());
    return traced ? traced->Inner() : object;
  });
}

// A value as the trace shows it: an object by its number, anything else as Variant::Describe
// has it, with control characters made visible.
std::string Described(const Variant& value) {
  if (value.Type() == VarType::kDispatch) {
    const auto* traced = dynamic_cast<const TracedDispatch*>(value.ObjectOrNothing().get());
    if (traced) return ObjectName(traced->Number());
  }
  return platform::VisibleControls(value.Describe());
}

const char* KindName(CallKind kind) {
  switch (kind) {
    case CallKind::kGet:
      return "Get";
    case CallKind::kPut:
      return "Put";
    case CallKind::kMethod:
      return "Call";
  }
  return "?";
}

std::string Elapsed(std::int64_t startMs) {
  const std::int64_t ms = platform::CurrentClock().TickMs() - startMs;
  if (ms <= 0) return "";
  std::string text = " (";
  text += std::to_string(ms);
  return text + " ms)";
}

// Builds and records a call's line; a failure to build it (no memory) loses the line only.
template <class MakeText>
void RecordCall(MakeText makeText) noexcept {
  try {
    platform::RecordTrace(platform::TraceKind::kCall, makeText());
  } catch (...) {
  }
}

Variant TracedDispatch::Invoke(const std::string& member, CallKind kind, std::span<Argument> args) {
  std::vector<Variant> values;
  values.reserve(args.size());
  for (const Argument& arg : args) values.push_back(Unwrapped(arg.Value()));
  std::vector<Argument> passed;
  passed.reserve(args.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    passed.push_back(args[i].IsByRef() ? Argument::ByRef(values[i]) : Argument(values[i]));
  }
  // The callee may write the by-reference arguments also when it fails: the caller sees that.
  const auto writeBack = [&] {
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (args[i].IsByRef()) args[i].Target() = Wrapped(values[i], numbers_);
    }
  };
  const auto call = [&] {
    std::string text = ObjectName(number_) + " " + KindName(kind) + " " + member;
    if (kind == CallKind::kPut && args.size() == 1)
      return text + " = " + Described(args[0].Value());
    text += "(";
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (i) text += ", ";
      if (args[i].IsByRef()) text += "&";
      text += Described(args[i].Value());
    }
    return text + ")";
  };
  const auto written = [&] {
    std::string text;
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (args[i].IsByRef()) {
        text += ", &";
        text += std::to_string(i + 1) + " = " + Described(args[i].Value());
      }
    }
    return text;
  };

  // The call as it was made: the by-reference arguments change.
  std::string made;
  try {
    made = call();
  } catch (...) {
  }
  const std::int64_t start = platform::CurrentClock().TickMs();
  Variant result;
  try {
    result = Wrapped(inner_->Invoke(member, kind, passed), numbers_);
  } catch (const std::exception& error) {
    writeBack();
    RecordCall([&] {
      return made + " failed: " + platform::VisibleControls(error.what()) + written() +
             Elapsed(start);
    });
    throw;
  }
  writeBack();
  RecordCall([&] {
    return made + (kind == CallKind::kPut ? "" : " -> " + Described(result)) + written() +
           Elapsed(start);
  });
  return result;
}

}  // namespace

DispatchPtr TracedRunningObjects::GetActiveObject(const std::string& progId) {
  const std::int64_t start = platform::CurrentClock().TickMs();
  const auto call = [&] {
    return "GetActiveObject(\"" + platform::VisibleControls(progId) + "\")";
  };
  DispatchPtr application;
  try {
    application = inner_.GetActiveObject(progId);
  } catch (const std::exception& error) {
    RecordCall([&] {
      return call() + " failed: " + platform::VisibleControls(error.what()) + Elapsed(start);
    });
    throw;
  }
  if (!application) return application;
  auto traced = std::make_shared<TracedDispatch>(std::move(application), lastNumber_);
  RecordCall([&] { return call() + " -> " + ObjectName(traced->Number()) + Elapsed(start); });
  return traced;
}

}  // namespace rectiq::cad
