// Where a registry item is: container slots and item roots, the liveness of effects and spells,
// and the conversion of the legacy form, whose items each carried their owner.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "sim/savedobjects.h"

namespace vellmark::sim {

std::vector<SavedItemLocation> SavedObjects::Locations(SavedObjectID id) const {
  std::vector<SavedItemLocation> out;
  if (id == 0) return out;
  for (const SavedObjectContainer& c : Containers) {
    for (std::size_t i = 0; i < c.Items.size(); ++i) {
      if (c.Items[i] == id) out.push_back({c.Owner, static_cast<std::uint32_t>(i)});
    }
  }
  for (const SavedItemRoot& root : ItemRoots) {
    if (root.ID == id) out.push_back({root.Owner, 0});
  }
  return out;
}

bool SavedObjects::HasLocation(SavedObjectID id, const SavedObjectOwner& owner,
                               std::uint32_t index) const {
  if (id == 0) return false;
  // A container with the owner answers alone, even for index 0.
  if (const SavedObjectContainer* c = container(owner)) {
    return index < c->Items.size() && c->Items[index] == id;
  }
  if (index != 0) return false;
  return std::ranges::any_of(ItemRoots, [&](const SavedItemRoot& r) {
    return r.ID == id && r.Owner == owner;
  });
}

std::uint64_t SavedObjects::rootCount(SavedObjectID id) const {
  const SavedItemObject* it = item(id);
  return Locations(id).size() + (it != nullptr ? it->InFlight : 0);
}

Result<SavedItemLocation> SavedObjects::uniqueLocation(SavedObjectID id,
                                                       const SavedObjectOwner& owner) const {
  std::optional<SavedItemLocation> found;
  std::size_t matches = 0;
  for (const SavedItemLocation& at : Locations(id)) {
    if (at.Owner != owner) continue;
    ++matches;
    found = at;
  }
  if (matches != 1) return errs::fail("sim: item source requires an exact occurrence");
  return *found;
}

std::uint64_t SavedObjects::sessionHandle(SavedObjectID id,
                                          std::span<const std::uint64_t> handles) const {
  if (handles.size() == 1) {
    const SavedObjectOwner owner{.Kind = SavedOwnerExternal, .SessionHandle = handles[0]};
    return HasLocation(id, owner, 0) ? handles[0] : 0;
  }
  if (handles.size() > 1) return 0;
  std::uint64_t handle = 0;
  std::size_t found = 0;
  for (const SavedItemLocation& at : Locations(id)) {
    if (at.Owner.Kind != SavedOwnerExternal) continue;
    handle = at.Owner.SessionHandle;
    ++found;
  }
  return found == 1 ? handle : 0;
}

Status SavedObjects::addRoot(SavedObjectID id, const SavedObjectOwner& owner) {
  if (savedOwnerFault(owner) ||
      (owner.Kind != SavedOwnerWorn && owner.Kind != SavedOwnerExternal)) {
    return errs::fail("sim: invalid item root owner");
  }
  if (std::ranges::any_of(ItemRoots, [&](const SavedItemRoot& r) { return r.Owner == owner; })) {
    return errs::fail("sim: occupied item root");
  }
  const SavedItemRoot root{.ID = id, .Owner = owner};
  const auto at = std::ranges::find_if(
      ItemRoots, [&](const SavedItemRoot& r) { return savedRootCompare(root, r) < 0; });
  ItemRoots.insert(at, root);
  return {};
}

void SavedObjects::RefreshChildLiveness() {
  std::unordered_set<SavedObjectID> referenced;
  for (const SavedBookRoot& book : BookRoots) {
    for (SavedObjectID id : book.Slots) {
      if (id != 0) referenced.insert(id);
    }
  }
  for (const SavedItemObject& it : Items) {
    if (it.Retired) continue;
    referenced.insert(it.Effects.begin(), it.Effects.end());
    if (it.Spell != 0) referenced.insert(it.Spell);
  }
  for (SavedEffectObject& fx : Effects) {
    fx.Retired = !referenced.contains(fx.ID) && fx.ExternalReferences == 0;
  }
  for (SavedSpellObject& s : Spells) {
    s.Retired = !referenced.contains(s.ID) && s.ExternalReferences == 0;
  }
}

Status SavedObjects::MigrateLegacyOwners() {
  if (Version != 1) return errs::fail("sim: expected legacy item ownership");
  SavedObjects k = Clone();
  if (!k.ItemRoots.empty()) return errs::fail("sim: legacy registry has current roots");
  std::unordered_map<SavedObjectID, SavedObjectOwner> owners;
  for (const SavedItemObject& it : k.Items) {
    if (it.Owner == SavedObjectOwner{} || it.Retired || it.InFlight != 0 ||
        savedOwnerFault(it.Owner)) {
      return errs::fail("sim: invalid legacy item owner");
    }
    owners[it.ID] = it.Owner;
  }
  std::unordered_set<SavedObjectID> seen;
  for (const SavedObjectContainer& c : k.Containers) {
    for (SavedObjectID id : c.Items) {
      if (id == 0) continue;
      const auto owner = owners.find(id);
      if (seen.contains(id) || owner == owners.end() || owner->second != c.Owner) {
        return errs::fail("sim: conflicting legacy item ownership");
      }
      seen.insert(id);
    }
  }
  for (SavedItemObject& it : k.Items) {
    switch (it.Owner.Kind) {
      case SavedOwnerCarried:
      case SavedOwnerSack:
        if (!seen.contains(it.ID)) return errs::fail("sim: legacy item lacks its container");
        break;
      case SavedOwnerWorn:
      case SavedOwnerExternal:
        VM_CHECK(k.addRoot(it.ID, it.Owner));
        break;
      case SavedOwnerInFlight:
        it.InFlight = 1;
        break;
      case SavedOwnerRetired:
        it.Retired = true;
        break;
      default:
        break;
    }
    it.Owner = {};
  }
  k.Version = 2;
  if (auto err = k.Validate()) return errs::fail(std::move(*err));
  *this = std::move(k);
  return {};
}

}  // namespace vellmark::sim
