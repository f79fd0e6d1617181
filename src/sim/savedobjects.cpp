// The object registry's records, identities, change discipline and validation.
#include "sim/savedobjects.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "gofmt/gofmt.h"
#include "sim/items.h"
#include "sim/sourceequip.h"

namespace vellmark::sim {

using gofmt::errorf;

namespace {

// The lower-bound search over a table sorted by identity; identity 0 is never found.
template <class Table>
auto* findByID(Table& table, SavedObjectID id) {
  std::size_t low = 0, high = table.size();
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (table[mid].ID < id) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  using Record = std::remove_reference_t<decltype(table[0])>;
  Record* none = nullptr;
  if (id == 0 || low >= table.size() || table[low].ID != id) return none;
  return &table[low];
}

template <class Table>
auto* findContainer(Table& containers, const SavedObjectOwner& owner) {
  using Record = std::remove_reference_t<decltype(containers[0])>;
  for (Record& c : containers) {
    if (c.Owner == owner) return &c;
  }
  Record* none = nullptr;
  return none;
}

template <class Table>
auto* findBook(Table& books, EntityID entity) {
  const auto it = std::ranges::lower_bound(books, entity, {}, &SavedBookRoot::Entity);
  using Record = std::remove_reference_t<decltype(books[0])>;
  Record* none = nullptr;
  if (it == books.end() || it->Entity != entity) return none;
  return &*it;
}

auto ownerKey(const SavedObjectOwner& o) {
  return std::tuple(o.Kind, o.Entity, o.Object, o.Slot, o.SessionHandle);
}

struct OwnerLess {
  bool operator()(const SavedObjectOwner& a, const SavedObjectOwner& b) const {
    return ownerKey(a) < ownerKey(b);
  }
};
using OwnerSet = std::set<SavedObjectOwner, OwnerLess>;

struct LocationLess {
  bool operator()(const SavedItemLocation& a, const SavedItemLocation& b) const {
    return std::pair(ownerKey(a.Owner), a.Index) < std::pair(ownerKey(b.Owner), b.Index);
  }
};

enum Table : std::uint8_t { kItems = 1, kEffects = 2, kSpells = 3, kSacks = 4 };

// The working sets of one validation run.
struct Checker {
  const SavedObjects& r;
  std::unordered_map<SavedObjectID, Table> tables;
  std::unordered_map<SavedObjectID, bool> live_sacks;
  std::unordered_map<SavedObjectID, std::uint64_t> sack_roots;
  OwnerSet containers;
  std::unordered_map<SavedObjectID, std::uint64_t> occurrences;
  OwnerSet roots;
  std::unordered_map<SavedObjectID, std::uint64_t> children;
  std::uint64_t edges = 0;

  template <class Record>
  std::optional<Error> identity(const Record& rec, SavedObjectID previous, Table table) {
    const SavedObjectID id = rec.ID;
    const SavedObjectOrigin& o = rec.Origin;
    const bool id_ok = id != 0 && id > previous && id < r.NextID && !tables.contains(id);
    const bool origin_ok = o.Kind >= SavedOriginOriginal && o.Kind <= SavedOriginSplit &&
                           (o.Parent != 0) == (o.Kind == SavedOriginSplit) && o.Parent < id;
    if (!id_ok || !origin_ok) return errorf("sim: invalid saved object identity/origin %d", id);
    if (auto err = savedCoverageFault(rec.Coverage.Unknown, rec.Coverage.Unsupported)) return err;
    tables.emplace(id, table);
    return std::nullopt;
  }

  template <class Records>
  std::optional<Error> identities(const Records& records, Table table) {
    SavedObjectID previous = 0;
    for (const auto& rec : records) {
      if (auto err = identity(rec, previous, table)) return err;
      previous = rec.ID;
    }
    return std::nullopt;
  }

  std::optional<Error> item(const SavedItemObject& it) {
    if (it.Owner != SavedObjectOwner{} || it.InFlight > kMaxSavedRecords) {
      return Error("sim: current Item carries legacy ownership or excessive transient roots");
    }
    const ItemInstance& v = it.Value.Item;
    const bool agrees = v.ObjectID == it.ID && v.Code != 0 && it.Value.Count != 0 &&
                        v.Effects.size() == it.Effects.size() &&
                        it.Token.T1C == static_cast<std::uint32_t>(v.Price) &&
                        (it.Value.Count <= 0xFFFF || (it.Coverage.Unknown & kUnknownWideCount));
    if (!agrees) return errorf("sim: saved item %d has conflicting value", it.ID);
    if (auto err = sim::Validate(v.SourceEquipment)) return err;
    if (auto err = ValidateWeight(v)) return err;
    if (v.SourceEquipment.Class != 0 && it.Token.T0C != v.SourceEquipment.DefinitionRow) {
      return errorf("sim: saved item %d definition row differs", it.ID);
    }
    if (v.SourceEquipment.Spell.Present != (it.Spell != 0)) {
      return errorf("sim: saved item %d Spell presence differs", it.ID);
    }
    return std::nullopt;
  }

  bool parentIn(SavedObjectID parent, Table table) const {
    if (parent == 0) return true;
    const auto it = tables.find(parent);
    return it != tables.end() && it->second == table;
  }

  std::optional<Error> parents() const {
    for (const auto& x : r.Items) {
      if (!parentIn(x.Origin.Parent, kItems)) return Error("sim: saved item has missing split parent");
    }
    for (const auto& x : r.Effects) {
      if (!parentIn(x.Origin.Parent, kEffects)) {
        return Error("sim: saved Effect has missing split parent");
      }
    }
    for (const auto& x : r.Spells) {
      if (!parentIn(x.Origin.Parent, kSpells)) {
        return Error("sim: saved Spell has missing split parent");
      }
    }
    for (const auto& x : r.Sacks) {
      if (!parentIn(x.Origin.Parent, kSacks)) return Error("sim: saved Sack has missing split parent");
    }
    return std::nullopt;
  }

  bool liveSack(SavedObjectID id) const {
    const auto it = live_sacks.find(id);
    return it != live_sacks.end() && it->second;
  }

  std::optional<Error> container(const SavedObjectContainer& c) {
    if (auto err = savedOwnerFault(c.Owner)) return err;
    if (auto err = savedCoverageFault(c.Coverage.Unknown, c.Coverage.Unsupported)) return err;
    const SavedOwnerKind kind = c.Owner.Kind;
    const bool absent_ok = c.Present || (c.Items.empty() && c.InsertIndex == 0 && c.Accumulator == 0);
    const bool sack_ok = kind != SavedOwnerSack || (c.Present && liveSack(c.Owner.Object));
    if (containers.contains(c.Owner) || (kind != SavedOwnerCarried && kind != SavedOwnerSack) ||
        !absent_ok || !sack_ok) {
      return Error("sim: invalid saved object container");
    }
    containers.insert(c.Owner);
    edges += c.Items.size();
    if (edges > kMaxSavedRecords) return Error("sim: too many saved object edges");
    for (SavedObjectID id : c.Items) {
      if (id == 0) {
        constexpr SavedObjectUnknown both = kUnknownStacking | kUnknownAccumulator;
        if (kind == SavedOwnerSack && (c.Coverage.Unknown & both) != both) {
          return Error("sim: unbound saved container slot lacks coverage");
        }
        continue;
      }
      const SavedItemObject* it = r.item(id);
      if (it == nullptr || it->Retired) return errorf("sim: conflicting saved container item %d", id);
      ++occurrences[id];
    }
    return std::nullopt;
  }

  std::optional<Error> itemRoots() {
    const SavedItemRoot* previous = nullptr;
    for (const SavedItemRoot& root : r.ItemRoots) {
      const SavedItemObject* it = r.item(root.ID);
      const SavedOwnerKind kind = root.Owner.Kind;
      const bool ok = it != nullptr && !it->Retired && !savedOwnerFault(root.Owner) &&
                      (kind == SavedOwnerWorn || kind == SavedOwnerExternal) &&
                      !roots.contains(root.Owner) &&
                      (previous == nullptr || savedRootCompare(*previous, root) < 0);
      if (!ok) return Error("sim: invalid or duplicate Item root");
      roots.insert(root.Owner);
      ++occurrences[root.ID];
      previous = &root;
    }
    return std::nullopt;
  }

  std::optional<Error> books() {
    const SavedBookRoot* previous = nullptr;
    for (const SavedBookRoot& book : r.BookRoots) {
      if (previous != nullptr && book.Entity <= previous->Entity) {
        return Error("sim: duplicate or unordered book root");
      }
      for (std::size_t k = 0; k < kSavedBookSlots; ++k) {
        const SavedObjectID id = book.Slots[k];
        if (id == 0) continue;
        const SavedSpellObject* s = r.spell(id);
        if (s == nullptr || s->Retired || s->Value.ID != k + 1) {
          return Error("sim: book slot names missing or conflicting Spell");
        }
        ++children[id];
        ++edges;
      }
      previous = &book;
    }
    if (edges > kMaxSavedRecords) return Error("sim: too many saved book edges");
    return std::nullopt;
  }

  std::optional<Error> itemEdges(const SavedItemObject& it) {
    const auto occ = occurrences.find(it.ID);
    const std::uint64_t places = occ == occurrences.end() ? 0 : occ->second;
    if (it.Retired != (it.InFlight + places == 0)) {
      return Error("sim: Item lifecycle disagrees with its roots");
    }
    edges += std::uint64_t{it.InFlight} + it.Effects.size();
    if (edges > kMaxSavedRecords) return Error("sim: too many saved Effect edges");
    const bool live = !it.Retired;
    for (std::size_t i = 0; i < it.Effects.size(); ++i) {
      const SavedEffectObject* fx = r.effect(it.Effects[i]);
      if (fx == nullptr || fx->Value != it.Value.Item.Effects[i] || (live && fx->Retired)) {
        return errorf("sim: saved item %d Effect edge/value differs", it.ID);
      }
      if (live) ++children[fx->ID];
    }
    if (it.Spell != 0) {
      const SavedSpellObject* s = r.spell(it.Spell);
      if (s == nullptr || s->Value != it.Value.Item.SourceEquipment.Spell || (live && s->Retired)) {
        return errorf("sim: saved item %d Spell edge/value differs", it.ID);
      }
      if (live) ++children[s->ID];
    }
    return std::nullopt;
  }

  bool referenced(SavedObjectID id) const { return children.contains(id); }

  std::optional<Error> run() {
    std::uint64_t total = 0;
    for (std::size_t n : {r.Items.size(), r.Effects.size(), r.Spells.size(), r.Sacks.size(),
                          r.Containers.size(), r.SackRoots.size(), r.ItemRoots.size(),
                          r.BookRoots.size()}) {
      total += n;
    }
    if (r.Version != 2 || r.NextID == 0 || total > kMaxSavedRecords) {
      return Error("sim: invalid saved object registry header/count");
    }
    SavedObjectID previous = 0;
    for (const SavedItemObject& it : r.Items) {
      if (auto err = identity(it, previous, kItems)) return err;
      if (auto err = item(it)) return err;
      previous = it.ID;
    }
    previous = 0;
    for (const SavedEffectObject& fx : r.Effects) {
      if (auto err = identity(fx, previous, kEffects)) return err;
      if (fx.Retired && fx.ExternalReferences != 0) {
        return errorf("sim: invalid saved Effect %d", fx.ID);
      }
      previous = fx.ID;
    }
    previous = 0;
    for (const SavedSpellObject& s : r.Spells) {
      if (auto err = identity(s, previous, kSpells)) return err;
      if (!s.Value.Present || (s.Retired && s.ExternalReferences != 0)) {
        return errorf("sim: invalid saved Spell %d", s.ID);
      }
      previous = s.ID;
    }
    previous = 0;
    for (const SavedSackObject& s : r.Sacks) {
      if (auto err = identity(s, previous, kSacks)) return err;
      if (s.Retired && s.Gold != 0) return Error("sim: retired saved Sack carries gold");
      live_sacks[s.ID] = !s.Retired;
      previous = s.ID;
    }
    if (auto err = parents()) return err;
    for (SavedObjectID id : r.SackRoots) {
      if (!liveSack(id)) return Error("sim: saved Sack root names missing/retired object");
      ++sack_roots[id];
    }
    edges = r.SackRoots.size();
    for (const SavedObjectContainer& c : r.Containers) {
      if (auto err = container(c)) return err;
    }
    for (const SavedSackObject& s : r.Sacks) {
      if (s.Retired) continue;
      const SavedObjectOwner owner{.Kind = SavedOwnerSack, .Object = s.ID};
      if (!sack_roots.contains(s.ID) || !containers.contains(owner)) {
        return Error("sim: live saved Sack lacks root/container");
      }
    }
    if (auto err = itemRoots()) return err;
    edges += r.ItemRoots.size();
    if (auto err = books()) return err;
    for (const SavedItemObject& it : r.Items) {
      if (auto err = itemEdges(it)) return err;
    }
    for (const SavedEffectObject& fx : r.Effects) {
      if (fx.Retired != (!referenced(fx.ID) && fx.ExternalReferences == 0)) {
        return errorf("sim: orphan/retired saved Effect %d", fx.ID);
      }
    }
    for (const SavedSpellObject& s : r.Spells) {
      if (s.Retired != (!referenced(s.ID) && s.ExternalReferences == 0)) {
        return errorf("sim: orphan/retired saved Spell %d", s.ID);
      }
    }
    return std::nullopt;
  }
};

}  // namespace

// ---- Records and identities ----

SavedItemObject* SavedObjects::item(SavedObjectID id) { return findByID(Items, id); }
const SavedItemObject* SavedObjects::item(SavedObjectID id) const { return findByID(Items, id); }
SavedEffectObject* SavedObjects::effect(SavedObjectID id) { return findByID(Effects, id); }
const SavedEffectObject* SavedObjects::effect(SavedObjectID id) const {
  return findByID(Effects, id);
}
SavedSpellObject* SavedObjects::spell(SavedObjectID id) { return findByID(Spells, id); }
const SavedSpellObject* SavedObjects::spell(SavedObjectID id) const { return findByID(Spells, id); }
SavedSackObject* SavedObjects::sack(SavedObjectID id) { return findByID(Sacks, id); }
const SavedSackObject* SavedObjects::sack(SavedObjectID id) const { return findByID(Sacks, id); }

SavedObjectContainer* SavedObjects::container(const SavedObjectOwner& owner) {
  return findContainer(Containers, owner);
}
const SavedObjectContainer* SavedObjects::container(const SavedObjectOwner& owner) const {
  return findContainer(Containers, owner);
}
SavedBookRoot* SavedObjects::bookRoot(EntityID entity) { return findBook(BookRoots, entity); }
const SavedBookRoot* SavedObjects::bookRoot(EntityID entity) const {
  return findBook(BookRoots, entity);
}

Result<SavedObjectID> SavedObjects::mint() {
  if (NextID == ~SavedObjectID{0}) return errs::fail("sim: saved object IDs exhausted");
  return NextID++;
}

std::pair<SavedItemObject, bool> SavedObjects::Item(SavedObjectID id) const {
  const SavedItemObject* it = item(id);
  if (it == nullptr) return {SavedItemObject{}, false};
  return {*it, true};
}

Status SavedObjects::mutate(const SavedObjectChange& change) {
  if (auto err = Validate()) return errs::fail(std::move(*err));
  SavedObjects copy = Clone();
  VM_CHECK(change(copy));
  if (auto err = copy.Validate()) return errs::fail(std::move(*err));
  *this = std::move(copy);
  return {};
}

Status mutate(SavedRegistry& registry, const SavedObjectChange& change) {
  if (!registry) return errs::fail("sim: saved object registry is absent");
  return registry->mutate(change);
}

std::optional<Error> Validate(const SavedRegistry& registry) {
  if (!registry) return std::nullopt;
  return registry->Validate();
}

std::pair<SavedItemObject, bool> Item(const SavedRegistry& registry, SavedObjectID id) {
  if (!registry) return {SavedItemObject{}, false};
  return registry->Item(id);
}

Status AddItemRoot(SavedRegistry& registry, SavedObjectID id, const SavedObjectOwner& owner) {
  if (!registry) return errs::fail("sim: absent item registry");
  return registry->AddItemRoot(id, owner);
}

// ---- Validation ----

std::optional<Error> savedOwnerFault(const SavedObjectOwner& o) {
  bool ok = false;
  switch (o.Kind) {
    case SavedOwnerCarried:
      ok = o.Object == 0 && o.Slot == 0 && o.SessionHandle == 0;
      break;
    case SavedOwnerWorn:
      ok = o.Object == 0 && o.SessionHandle == 0 && o.Slot >= 1 && o.Slot <= 12;
      break;
    case SavedOwnerSack:
      ok = o.Entity == 0 && o.Slot == 0 && o.SessionHandle == 0 && o.Object != 0;
      break;
    case SavedOwnerExternal:
      ok = o.Entity == 0 && o.Object == 0 && o.Slot == 0 && o.SessionHandle != 0;
      break;
    case SavedOwnerInFlight:
    case SavedOwnerRetired:
      ok = o.Entity == 0 && o.Object == 0 && o.Slot == 0 && o.SessionHandle == 0;
      break;
    default:
      break;
  }
  if (ok) return std::nullopt;
  return Error("sim: invalid saved object owner");
}

std::optional<Error> savedCoverageFault(SavedObjectUnknown unknown, std::string_view unsupported) {
  if (unknown >= kUnknownLimit || unsupported.size() > kMaxSavedText ||
      unsupported.find('\0') != std::string_view::npos) {
    return Error("sim: invalid saved object coverage");
  }
  return std::nullopt;
}

std::optional<Error> SavedObjects::Validate() const {
  Checker c{.r = *this};
  return c.run();
}

std::optional<Error> SavedObjects::ValidateNoInFlight() const {
  if (auto err = Validate()) return err;
  for (const SavedItemObject& it : Items) {
    if (it.InFlight > 0) return Error("sim: unfinished saved Item transaction");
  }
  return std::nullopt;
}

std::optional<Error> SavedObjects::CompareLive(std::span<const SavedObjectBinding> bindings) const {
  if (auto err = ValidateNoInFlight()) return err;
  std::set<SavedItemLocation, LocationLess> bound;
  for (const SavedObjectBinding& b : bindings) {
    if (b.ID == 0 && b.Value.Item.ObjectID == 0) continue;
    const SavedItemObject* it = item(b.ID);
    const bool ok = it != nullptr && !it->Retired && !bound.contains({b.Owner, b.Index}) &&
                    HasLocation(b.ID, b.Owner, b.Index) && StackStateEqual(it->Value, b.Value);
    if (!ok) return errorf("sim: saved/live item %d disagrees", b.ID);
    bound.insert({b.Owner, b.Index});
  }
  for (const SavedItemObject& it : Items) {
    for (const SavedItemLocation& at : Locations(it.ID)) {
      if (!bound.contains(at)) {
        return Error("sim: saved Item root lacks live binding");
      }
    }
  }
  return std::nullopt;
}

std::optional<Error> SavedObjects::ValidateExternal(std::span<const SavedExternalItem> items) const {
  if (auto err = ValidateNoInFlight()) return err;
  std::unordered_set<std::uint64_t> paired;
  for (const SavedExternalItem& x : items) {
    const SavedItemObject* it = item(x.ID);
    const SavedObjectOwner owner{.Kind = SavedOwnerExternal, .SessionHandle = x.Handle};
    const bool ok = it != nullptr && x.Handle != 0 && !paired.contains(x.Handle) &&
                    HasRoot(x.ID, owner) && StackStateEqual(it->Value, x.Value);
    if (!ok) return Error("sim: saved external pair differs");
    paired.insert(x.Handle);
  }
  for (const SavedItemRoot& root : ItemRoots) {
    if (root.Owner.Kind == SavedOwnerExternal && !paired.contains(root.Owner.SessionHandle)) {
      return Error("sim: saved session handle lacks paired value");
    }
  }
  return std::nullopt;
}

int savedRootCompare(const SavedItemRoot& a, const SavedItemRoot& b) {
  const auto x = std::tuple_cat(ownerKey(a.Owner), std::tuple(a.ID));
  const auto y = std::tuple_cat(ownerKey(b.Owner), std::tuple(b.ID));
  if (x < y) return -1;
  return y < x ? 1 : 0;
}

bool savedNativeMerge(const ItemStack& a, const ItemStack& b) {
  return SameUnit(kJoinRule, a.Item, b.Item);
}

}  // namespace vellmark::sim
