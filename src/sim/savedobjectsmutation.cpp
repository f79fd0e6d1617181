// The registry's moves. An occurrence is taken out of its place into flight and then put
// somewhere, handed outside the world or given up; each exported move is one change through
// `mutate`, so a refused move leaves the registry as it was.
#include <algorithm>

#include "exact/exact.h"
#include "sim/items.h"
#include "sim/savedobjects.h"

namespace vellmark::sim {

namespace {

// The container's weight sum moved by n units of the stack, as the game keeps it (modulo 2^32);
// a stack without a known weight leaves the sum unknown instead.
void moveWeight(SavedObjectContainer& c, const ItemStack& stack, std::uint32_t n, int sign) {
  if (!stack.Item.WeightPresent) {
    c.Coverage.Unknown |= kUnknownAccumulator;
    return;
  }
  const std::int64_t delta = std::int64_t{n} * stack.Item.Weight;
  c.Accumulator = exact::wrapInt32(std::int64_t{c.Accumulator} + sign * delta);
}

// The engine's own joining rule: equal codes, and each stack a potion or without effects.
bool codeMerge(const ItemStack& a, const ItemStack& b) {
  auto plain = [](const ItemStack& s) {
    return s.Item.Kind == kKindPotion || s.Item.Effects.empty();
  };
  return a.Item.Code == b.Item.Code && plain(a) && plain(b);
}

// The new count of a join, refused when it wraps to 0.
Result<std::uint32_t> joinedCount(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t sum = a + b;
  if (sum == 0) return errs::fail("sim: saved merge would create an invalid zero native count");
  return sum;
}

void markWide(SavedItemObject& t, std::uint32_t a, std::uint32_t b) {
  if (std::uint64_t{a} + b > 0xFFFF) t.Coverage.Unknown |= kUnknownWideCount;
}

// Adds n units of `stack` to every container slot that holds `id`.
void addToHolders(SavedObjects& r, SavedObjectID id, const ItemStack& stack, std::uint32_t n) {
  for (const SavedItemLocation& at : r.Locations(id)) {
    if (SavedObjectContainer* c = r.container(at.Owner)) moveWeight(*c, stack, n, +1);
  }
}

// Runs a change that yields a value, handing the value out only once the change committed.
template <class T, class F>
Result<T> mutateFor(SavedObjects& r, F&& step) {
  T out{};
  VM_CHECK(r.mutate([&](SavedObjects& k) -> Status {
    VM_TRY(out, step(k));
    return {};
  }));
  return out;
}

// Takes n units out of an exact occurrence; a whole take frees the place.
Status detach(SavedObjects& r, SavedObjectID id, const SavedObjectOwner& owner,
              std::uint32_t index, std::uint32_t n, bool whole) {
  switch (owner.Kind) {
    case SavedOwnerCarried:
    case SavedOwnerSack: {
      SavedObjectContainer* c = r.container(owner);
      const ItemStack stack = r.item(id)->Value;
      c->InsertIndex = index;
      moveWeight(*c, stack, n, -1);
      if (whole) c->Items.erase(c->Items.begin() + index);
      return {};
    }
    case SavedOwnerWorn: {
      if (!whole) return errs::fail("sim: cannot split worn item");
      std::erase_if(r.ItemRoots,
                    [&](const SavedItemRoot& root) { return root.ID == id && root.Owner == owner; });
      return {};
    }
    default:
      return errs::fail("sim: take requires a live world root");
  }
}

Status checkTake(const SavedObjects& r, SavedObjectID id, const SavedObjectOwner& owner,
                 std::uint32_t index, const ItemStack& expected) {
  const SavedItemObject* it = r.item(id);
  if (it == nullptr || it->Retired || !r.HasLocation(id, owner, index) ||
      !StackStateEqual(it->Value, expected)) {
    return errs::fail("sim: stale saved item take");
  }
  return {};
}

// One unit split off a stack into a new in-flight item, with copies of its effects and spell.
Result<SavedObjectID> splitOne(SavedObjects& r, SavedObjectID source,
                               const SavedItemLocation& taken) {
  SavedItemObject unit = *r.item(source);
  VM_TRY(const SavedObjectID id, r.mint());
  unit.ID = id;
  unit.Value.Item.ObjectID = id;
  unit.Origin = {.Kind = SavedOriginSplit, .Parent = source};
  unit.Owner = {};
  unit.Retired = false;
  unit.InFlight = 1;
  unit.Value.Count = 1;
  unit.F47 = 0;
  unit.Token.Identity = 0;
  unit.Coverage.Unknown |= kUnknownTokenFields | kUnknownF47;
  unit.Effects.clear();
  const std::vector<SavedObjectID> effects = r.item(source)->Effects;
  for (SavedObjectID fx_id : effects) {
    SavedEffectObject fx = *r.effect(fx_id);
    VM_TRY(fx.ID, r.mint());
    fx.Origin = {.Kind = SavedOriginSplit, .Parent = fx_id};
    fx.Token.Identity = 0;
    fx.ExternalReferences = 0;
    fx.Retired = false;
    fx.Coverage.Unknown |= kUnknownIdentity;
    r.Effects.push_back(fx);
    unit.Effects.push_back(fx.ID);
  }
  if (unit.Spell != 0) {
    SavedSpellObject s = *r.spell(unit.Spell);
    VM_TRY(s.ID, r.mint());
    s.Origin = {.Kind = SavedOriginSplit, .Parent = unit.Spell};
    s.This = 0;
    s.ExternalReferences = 0;
    s.Retired = false;
    s.Value = {.Present = true, .ID = s.Value.ID};
    s.Coverage.Unknown |= kUnknownSpellValue | kUnknownIdentity;
    r.Spells.push_back(s);
    unit.Spell = s.ID;
    unit.Value.Item.SourceEquipment.Spell = s.Value;
    unit.Coverage.Unknown |= kUnknownSpellValue;
  }
  const ItemStack stack = r.item(source)->Value;
  for (const SavedItemLocation& at : r.Locations(source)) {
    if (at == taken) continue;
    if (SavedObjectContainer* c = r.container(at.Owner)) moveWeight(*c, stack, 1, -1);
  }
  r.item(source)->Value.Count -= 1;
  r.Items.push_back(std::move(unit));
  return id;
}

}  // namespace

Result<SavedObjectID> SavedObjects::TakeWholeAt(SavedObjectID id, const SavedObjectOwner& owner,
                                                std::uint32_t index, const ItemStack& expected) {
  return mutateFor<SavedObjectID>(*this, [&](SavedObjects& k) -> Result<SavedObjectID> {
    VM_CHECK(checkTake(k, id, owner, index, expected));
    VM_CHECK(detach(k, id, owner, index, k.item(id)->Value.Count, true));
    k.item(id)->InFlight += 1;
    return id;
  });
}

Result<SavedObjectID> SavedObjects::TakeOneAt(SavedObjectID id, const SavedObjectOwner& owner,
                                              std::uint32_t index, const ItemStack& expected) {
  return mutateFor<SavedObjectID>(*this, [&](SavedObjects& k) -> Result<SavedObjectID> {
    VM_CHECK(checkTake(k, id, owner, index, expected));
    const bool whole = k.item(id)->Value.Count == 1;
    VM_CHECK(detach(k, id, owner, index, 1, whole));
    if (!whole) return splitOne(k, id, {owner, index});
    k.item(id)->InFlight += 1;
    return id;
  });
}

Result<SavedObjectID> SavedObjects::TakeWhole(SavedObjectID id, const SavedObjectOwner& owner,
                                              const ItemStack& expected) {
  VM_TRY(const SavedItemLocation at, uniqueLocation(id, owner));
  return TakeWholeAt(id, owner, at.Index, expected);
}

Result<SavedObjectID> SavedObjects::TakeOne(SavedObjectID id, const SavedObjectOwner& owner,
                                            const ItemStack& expected) {
  VM_TRY(const SavedItemLocation at, uniqueLocation(id, owner));
  return TakeOneAt(id, owner, at.Index, expected);
}

Result<SavedInsertion> SavedObjects::insertSelectedAt(SavedObjectID id,
                                                      const SavedObjectOwner& owner,
                                                      SavedMergePolicy policy,
                                                      SavedObjectID selected,
                                                      bool only_selected) {
  return mutateFor<SavedInsertion>(*this, [&](SavedObjects& k) -> Result<SavedInsertion> {
    const SavedItemObject* in = k.item(id);
    if (in == nullptr || in->InFlight == 0 || policy > SavedMergeByCode) {
      return errs::fail("sim: invalid saved item insertion");
    }
    if (auto err = savedOwnerFault(owner)) return errs::fail(std::move(*err));
    if (owner.Kind == SavedOwnerWorn) {
      if (policy != SavedMergeNever) return errs::fail("sim: equipment insertion cannot merge");
      VM_CHECK(k.addRoot(id, owner));
      k.item(id)->InFlight -= 1;
      return SavedInsertion{id, 0};
    }
    const SavedObjectContainer* c = k.container(owner);
    if (c == nullptr || !c->Present) return errs::fail("sim: missing saved destination container");
    SavedItemObject& d = *k.item(id);
    std::optional<std::uint32_t> partner;
    for (std::size_t i = 0; i < c->Items.size() && !partner; ++i) {
      const SavedObjectID t = c->Items[i];
      if (t == id ||
          (d.Origin.Kind == SavedOriginSplit && t == d.Origin.Parent && k.rootCount(t) > 1)) {
        continue;
      }
      if (only_selected && t != selected) continue;
      if (t == 0) {
        d.Coverage.Unknown |= kUnknownStacking;
        continue;
      }
      const ItemStack& held = k.item(t)->Value;
      const bool code = codeMerge(held, d.Value);
      const bool native = savedNativeMerge(held, d.Value);
      if ((policy == SavedMergeNative && code != native) || (policy == SavedMergeNever && code)) {
        d.Coverage.Unknown |= kUnknownStacking;
      }
      if ((policy == SavedMergeNative && native) || (policy == SavedMergeByCode && code)) {
        partner = static_cast<std::uint32_t>(i);
      }
    }
    if (!partner) {
      SavedObjectContainer& dst = *k.container(owner);
      const auto p = static_cast<std::uint32_t>(
          std::min<std::size_t>(dst.InsertIndex, dst.Items.size()));
      dst.Items.insert(dst.Items.begin() + p, id);
      moveWeight(dst, d.Value, d.Value.Count, +1);
      d.InFlight -= 1;
      return SavedInsertion{id, p};
    }
    const SavedObjectID t = c->Items[*partner];
    const ItemStack value = d.Value;
    const std::uint32_t t08 = d.Token.T08;
    const SavedObjectUnknown bits = d.Coverage.Unknown & (kUnknownPickupStamp | kUnknownStacking);
    VM_TRY(const std::uint32_t count, joinedCount(k.item(t)->Value.Count, value.Count));
    VM_CHECK(k.dispose(id));
    addToHolders(k, t, value, value.Count);
    SavedItemObject& held = *k.item(t);
    markWide(held, held.Value.Count, value.Count);
    held.Value.Count = count;
    held.Token.T08 |= t08;
    held.Coverage.Unknown |= bits;
    return SavedInsertion{t, *partner};
  });
}

Result<SavedObjectID> SavedObjects::Insert(SavedObjectID id, const SavedObjectOwner& owner,
                                           SavedMergePolicy policy) {
  VM_TRY(const SavedInsertion at, insertSelectedAt(id, owner, policy, 0, false));
  return at.ID;
}

Status SavedObjects::dispose(SavedObjectID id) {
  SavedItemObject* it = item(id);
  if (it == nullptr || it->InFlight == 0) {
    return errs::fail("sim: disposal requires an in-flight occurrence");
  }
  it->InFlight -= 1;
  it->Retired = rootCount(id) == 0;
  RefreshChildLiveness();
  return {};
}

Status SavedObjects::Dispose(SavedObjectID id) {
  return mutate([&](SavedObjects& k) { return k.dispose(id); });
}

Status SavedObjects::absorbValueInPlace(SavedObjectID into, std::uint32_t token_bits,
                                        const ItemStack& value) {
  const SavedItemObject* t = item(into);
  if (t == nullptr || t->Retired || value.Item.ObjectID != 0 || value.Count == 0 ||
      !savedNativeMerge(t->Value, value)) {
    return errs::fail("sim: invalid saved value merge");
  }
  VM_TRY(const std::uint32_t count, joinedCount(t->Value.Count, value.Count));
  addToHolders(*this, into, value, value.Count);
  SavedItemObject& held = *item(into);
  if (!codeMerge(held.Value, value)) held.Coverage.Unknown |= kUnknownStacking;
  markWide(held, held.Value.Count, value.Count);
  held.Value.Count = count;
  held.Token.T08 |= token_bits;
  return {};
}

Status SavedObjects::absorbObject(SavedObjectID into, SavedObjectID joined,
                                  const ItemStack& value) {
  const SavedItemObject* d = item(joined);
  if (d == nullptr || d->Retired || d->InFlight == 0 || joined == into ||
      value.Count != d->Value.Count) {
    return errs::fail("sim: invalid saved object merge");
  }
  const std::uint32_t t08 = d->Token.T08;
  const bool unstamped = (d->Coverage.Unknown & kUnknownPickupStamp) != 0;
  VM_CHECK(dispose(joined));
  ItemStack plain = value;
  plain.Item.ObjectID = 0;
  VM_CHECK(absorbValueInPlace(into, t08, plain));
  if (unstamped) item(into)->Coverage.Unknown |= kUnknownPickupStamp;
  return {};
}

Status SavedObjects::StampPickup(SavedObjectID sack_id) {
  return mutate([&](SavedObjects& k) -> Status {
    const SavedObjectContainer* c = k.container({.Kind = SavedOwnerSack, .Object = sack_id});
    if (c == nullptr || !c->Present) return errs::fail("sim: pickup names no live saved Sack");
    for (SavedObjectID id : c->Items) {
      SavedItemObject* it = k.item(id);
      if (it == nullptr) continue;
      it->Token.T08 = 1;
      it->Coverage.Unknown &= ~kUnknownPickupStamp;
    }
    return {};
  });
}

Status SavedObjects::SetSackGold(SavedObjectID sack_id, std::uint32_t expected,
                                 std::uint32_t gold) {
  return mutate([&](SavedObjects& k) -> Status {
    SavedSackObject* s = k.sack(sack_id);
    if (s == nullptr || s->Retired || s->Gold != expected) {
      return errs::fail("sim: stale saved Sack gold");
    }
    s->Gold = gold;
    return {};
  });
}

Status SavedObjects::RetireSack(SavedObjectID sack_id, std::uint32_t expected) {
  return mutate([&](SavedObjects& k) -> Status {
    SavedSackObject* s = k.sack(sack_id);
    const SavedObjectOwner owner{.Kind = SavedOwnerSack, .Object = sack_id};
    const SavedObjectContainer* c = k.container(owner);
    if (s == nullptr || s->Retired || s->Gold != expected || c == nullptr || !c->Items.empty()) {
      return errs::fail("sim: saved Sack retirement requires an expected empty Sack");
    }
    std::erase(k.SackRoots, sack_id);
    std::erase_if(k.Containers, [&](const SavedObjectContainer& x) { return x.Owner == owner; });
    s->Retired = true;
    s->Gold = 0;
    return {};
  });
}

Status SavedObjects::ExportExternal(SavedObjectID id, std::uint64_t handle) {
  return mutate([&](SavedObjects& k) -> Status {
    const SavedItemObject* it = k.item(id);
    if (it == nullptr || it->InFlight == 0 || handle == 0) {
      return errs::fail("sim: invalid saved external export");
    }
    VM_CHECK(k.addRoot(id, {.Kind = SavedOwnerExternal, .SessionHandle = handle}));
    k.item(id)->InFlight -= 1;
    return {};
  });
}

Result<std::uint64_t> SavedObjects::ReserveExternal(SavedObjectID id) {
  return mutateFor<std::uint64_t>(*this, [&](SavedObjects& k) -> Result<std::uint64_t> {
    const SavedItemObject* it = k.item(id);
    if (it == nullptr || it->InFlight == 0) {
      return errs::fail("sim: reservation requires an in-flight occurrence");
    }
    auto used = [&](std::uint64_t h) {
      return std::ranges::any_of(k.ItemRoots, [&](const SavedItemRoot& r) {
        return r.Owner.Kind == SavedOwnerExternal && r.Owner.SessionHandle == h;
      });
    };
    VM_TRY(std::uint64_t handle, k.mint());
    while (used(handle)) {
      VM_TRY(handle, k.mint());
    }
    VM_CHECK(k.addRoot(id, {.Kind = SavedOwnerExternal, .SessionHandle = handle}));
    k.item(id)->InFlight -= 1;
    return handle;
  });
}

Result<SavedObjectID> SavedObjects::ImportExternal(std::uint64_t handle,
                                                   const ItemStack& expected) {
  return mutateFor<SavedObjectID>(*this, [&](SavedObjects& k) -> Result<SavedObjectID> {
    const auto root = std::ranges::find_if(k.ItemRoots, [&](const SavedItemRoot& r) {
      return handle != 0 && r.Owner.Kind == SavedOwnerExternal && r.Owner.SessionHandle == handle;
    });
    if (root == k.ItemRoots.end()) return errs::fail("sim: saved session handle missing");
    const SavedObjectID id = root->ID;
    SavedItemObject* it = k.item(id);
    if (it == nullptr || !StackStateEqual(it->Value, expected)) {
      return errs::fail("sim: stale saved external import");
    }
    it->InFlight += 1;
    k.ItemRoots.erase(root);
    return id;
  });
}

}  // namespace vellmark::sim
