#include "simcad/selection.h"
#include "platform/ascii_case.h"

#include <algorithm>

#include "cad/automation_error.h"

namespace simcad {

namespace hresult = rectiq::cad::hresult;
using rectiq::cad::AutomationError;

namespace {

// Group code 0 of a DXF filter: the entity's type name.
constexpr std::int32_t kEntityTypeCode = 0;

std::int32_t IndexArgument(const Variant& value) {
  return value.AsInt();
}

}  // namespace

bool MatchesWildcard(const std::string& pattern, const std::string& text) {
  // Greedy matching with one backtrack point: the last * seen.
  std::size_t p = 0, t = 0;
  std::size_t star = std::string::npos, starText = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || rectiq::platform::AsciiUpper(pattern[p]) ==
                                                        rectiq::platform::AsciiUpper(text[t]))) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      starText = t;
    } else if (star != std::string::npos) {
      p = star + 1;
      t = ++starText;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool MatchesPatternList(const std::string& patterns, const std::string& text) {
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = patterns.find(',', start);
    const std::string pattern = patterns.substr(start, comma - start);
    if (MatchesWildcard(pattern, text)) return true;
    if (comma == std::string::npos) return false;
    start = comma + 1;
  }
}

EntityFilter::EntityFilter(const Variant& filterTypes, const Variant& filterData) {
  if (filterTypes.IsEmpty() && filterData.IsEmpty()) return;
  if (!filterTypes.IsArray() || !filterData.IsArray() ||
      filterTypes.Elements().size() != filterData.Elements().size()) {
    throw AutomationError("", hresult::kInvalidArg,
                          "Invalid argument: the filter types and values do not pair up");
  }
  for (std::size_t i = 0; i < filterTypes.Elements().size(); ++i) {
    const std::int32_t code = filterTypes.Elements()[i].AsInt();
    if (code != kEntityTypeCode) {
      throw AutomationError("", hresult::kInvalidArg,
                            "Invalid argument: filter group code " + std::to_string(code));
    }
    typePatterns_.push_back(filterData.Elements()[i].AsString());
  }
}

bool EntityFilter::Admits(const Entity& entity) const {
  return std::all_of(typePatterns_.begin(), typePatterns_.end(), [&](const std::string& patterns) {
    return MatchesPatternList(patterns, entity.TypeName());
  });
}

SelectionSet::SelectionSet(std::shared_ptr<Context> context, std::shared_ptr<Drawing> drawing,
                           std::weak_ptr<SelectionSets> owner, std::string name)
    : Object(std::move(context), "SelectionSet"),
      drawing_(std::move(drawing)),
      owner_(std::move(owner)),
      name_(std::move(name)) {
  DefineGet("Name", [this](Args args) {
    ExpectLive();
    ExpectArgs(args, 0);
    return Variant(name_);
  });
  DefineGet("Count", [this](Args args) {
    ExpectLive();
    ExpectArgs(args, 0);
    return Variant(std::int32_t(items_.size()));
  });
  DefineGet("Item", [this](Args args) {
    ExpectLive();
    ExpectArgs(args, 1);
    const std::int32_t index = IndexArgument(args[0].Value());
    if (index < 0 || std::size_t(index) >= items_.size()) {
      InvalidArgument("Invalid argument Index in Item");
    }
    return Variant(DispatchPtr(items_[std::size_t(index)]));
  });
  DefineMethod("Clear", [this](Args args) {
    ExpectLive();
    ExpectArgs(args, 0);
    items_.clear();
    return Variant();
  });
  DefineMethod("Delete", [this](Args args) {
    ExpectLive();
    ExpectArgs(args, 0);
    items_.clear();
    deleted_ = true;
    // The collection may hold the last other reference to this set.
    const auto self = shared_from_this();
    if (const auto owner = owner_.lock()) owner->Remove(*this);
    return Variant();
  });
  // Both filter arrays are optional; given, they come together.
  DefineMethod("SelectOnScreen", [this](Args args) {
    ExpectLive();
    if (args.size() != 0 && args.size() != 2) ExpectArgs(args, 2);
    const EntityFilter filter =
        args.empty() ? EntityFilter() : EntityFilter(args[0].Value(), args[1].Value());
    SelectOnScreen(filter);
    return Variant();
  });
}

void SelectionSet::ExpectLive() const {
  if (deleted_) throw AutomationError("", hresult::kException, "The selection set was deleted");
}

void SelectionSet::SelectOnScreen(const EntityFilter& filter) {
  const Pick pick = drawing_->NextPick(filter);
  switch (pick.outcome) {
    case Pick::Outcome::kCancelled:
      throw AutomationError("", hresult::kException, "*Cancel*");
    case Pick::Outcome::kEndedEmpty:
      return;
    case Pick::Outcome::kPicked:
      break;
  }
  // The user can only pick what is in the drawing and passes the filter; picking an entity twice
  // selects it once.
  for (const std::shared_ptr<Entity>& entity : pick.entities) {
    if (!entity || !drawing_->Contains(*entity) || !filter.Admits(*entity)) continue;
    if (std::find(items_.begin(), items_.end(), entity) != items_.end()) continue;
    items_.push_back(entity);
  }
}

SelectionSets::SelectionSets(std::shared_ptr<Context> context, std::shared_ptr<Drawing> drawing)
    : Object(std::move(context), "SelectionSets"), drawing_(std::move(drawing)) {
  DefineGet("Count", [this](Args args) {
    ExpectArgs(args, 0);
    return Variant(std::int32_t(sets_.size()));
  });
  // By index from 0 or by name.
  DefineGet("Item", [this](Args args) {
    ExpectArgs(args, 1);
    const Variant& key = args[0].Value();
    if (key.Type() == rectiq::cad::VarType::kString) {
      if (auto set = Find(key.AsString())) return Variant(DispatchPtr(set));
      InvalidArgument("Key not found");
    }
    const std::int32_t index = IndexArgument(key);
    if (index < 0 || std::size_t(index) >= sets_.size()) {
      InvalidArgument("Invalid argument Index in Item");
    }
    return Variant(DispatchPtr(sets_[std::size_t(index)]));
  });
  DefineMethod("Add", [this](Args args) {
    ExpectArgs(args, 1);
    return Variant(DispatchPtr(Add(args[0].Value().AsString())));
  });
}

std::shared_ptr<SelectionSet> SelectionSets::Find(const std::string& name) const {
  for (const auto& set : sets_) {
    if (rectiq::platform::SameAsciiIgnoringCase(set->Name(), name)) return set;
  }
  return nullptr;
}

std::shared_ptr<SelectionSet> SelectionSets::Add(const std::string& name) {
  if (name.empty()) InvalidArgument("Invalid argument Name in Add");
  if (Find(name)) throw AutomationError("", hresult::kException, "Duplicate record name");
  auto set = std::make_shared<SelectionSet>(
      SharedContext(), drawing_, std::static_pointer_cast<SelectionSets>(shared_from_this()), name);
  sets_.push_back(set);
  return set;
}

void SelectionSets::Remove(const SelectionSet& set) {
  std::erase_if(sets_, [&](const std::shared_ptr<SelectionSet>& s) { return s.get() == &set; });
}

}  // namespace simcad
