#pragma once
// Selection sets: the document's SelectionSets collection, the sets in it and SelectOnScreen
// with its entity filter.
//
// Journal names: "SelectionSets" and "SelectionSet".

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "simcad/drawing.h"
#include "simcad/entity.h"
#include "simcad/object.h"

namespace simcad {

// Whether `text` matches `pattern`, where * stands for any run of characters and ? for any one;
// ASCII letters compare without case.
bool MatchesWildcard(const std::string& pattern, const std::string& text);
// Whether `text` matches one of the comma-separated patterns of `patterns` ("IMAGE,*POLYLINE").
bool MatchesPatternList(const std::string& patterns, const std::string& text);

// The filter SelectOnScreen gets: pairs of a group code and a value, all of which an entity must
// pass. Group code 0 selects by entity type with a pattern list; no other code is supported.
class EntityFilter {
 public:
  EntityFilter() = default;  // admits every entity
  // From the filter type and filter data arrays; throws E_INVALIDARG for arrays that do not
  // pair up or a group code that is not supported.
  EntityFilter(const Variant& filterTypes, const Variant& filterData);

  bool Admits(const Entity& entity) const;
  // The type patterns, one per group code 0 pair.

 private:
  std::vector<std::string> typePatterns_;
};

class SelectionSets;

class SelectionSet : public Object {
 public:
  SelectionSet(std::shared_ptr<Context> context, std::shared_ptr<Drawing> drawing,
               std::weak_ptr<SelectionSets> owner, std::string name);

  const std::string& Name() const { return name_; }
  const std::vector<std::shared_ptr<Entity>>& Items() const { return items_; }

  // Adds the entities of the next on-screen selection that pass `filter`.
  void SelectOnScreen(const EntityFilter& filter);

 private:
  void ExpectLive() const;

  std::shared_ptr<Drawing> drawing_;
  std::weak_ptr<SelectionSets> owner_;
  std::string name_;
  std::vector<std::shared_ptr<Entity>> items_;
  bool deleted_ = false;
};

class SelectionSets : public Object {
 public:
  SelectionSets(std::shared_ptr<Context> context, std::shared_ptr<Drawing> drawing);

  const std::vector<std::shared_ptr<SelectionSet>>& Sets() const { return sets_; }
  // The set of that name (letter case ignored), or null.
  std::shared_ptr<SelectionSet> Find(const std::string& name) const;
  // A new empty set; a name that is in use already fails as "Duplicate record name".
  std::shared_ptr<SelectionSet> Add(const std::string& name);
  void Remove(const SelectionSet& set);

 private:
  std::shared_ptr<Drawing> drawing_;
  std::vector<std::shared_ptr<SelectionSet>> sets_;
};

}  // namespace simcad
