// Items the engine makes itself get registry records like the items of a save: an identity, a
// game-form token and records for their effects and spell.
#include <set>

#include "sim/items_registry.h"
#include "sim/savedobjectsworld.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

constexpr std::size_t kMaxGeneratedEffects = 4096;
// Keys of generated tokens start here, 16 apart per identity.
constexpr std::uint32_t kGeneratedKeyBase = 0x60000000;
constexpr std::uint32_t kGeneratedKeyStep = 16;

auto fail(const char* message) {
  return errs::fail(Error(message));
}

// Every token key the registry uses.
std::set<std::uint32_t> keysInUse(const SavedObjects& r) {
  std::set<std::uint32_t> keys;
  const auto token = [&](const SavedObjectToken& t) {
    keys.insert(t.Identity);
    keys.insert(t.Reference);
  };
  for (const SavedItemObject& i : r.Items) token(i.Token);
  for (const SavedEffectObject& e : r.Effects) token(e.Token);
  for (const SavedSackObject& s : r.Sacks) token(s.Token);
  for (const SavedSpellObject& s : r.Spells) keys.insert(s.This);
  return keys;
}

// The first free key from the identity's starting key, stepping 16 and never reaching 0.
Result<std::uint32_t> freeKey(SavedObjectID id, const std::set<std::uint32_t>& used) {
  std::uint32_t key = static_cast<std::uint32_t>(id * kGeneratedKeyStep + kGeneratedKeyBase);
  for (std::uint64_t tried = 0; tried <= UINT32_MAX / kGeneratedKeyStep; ++tried) {
    if (key == 0) break;
    if (!used.contains(key)) return key;
    key += kGeneratedKeyStep;
  }
  return errs::fail(Error("sim: generated item key space exhausted"));
}

}  // namespace

Result<ConstructedSavedItem> ConstructSavedItem(const SavedObjectAllocator& allocate,
                                                const ItemStack& stack) {
  const ItemInstance& v = stack.Item;
  if (!allocate || v.ObjectID != 0 || v.Code == 0 || stack.Count < 1 || stack.Count > 0xFFFF ||
      !v.WeightPresent || v.Effects.size() > kMaxGeneratedEffects) {
    return fail("sim: generated Item lacks bounded explicit operands");
  }
  if (auto err = ValidateWeight(v)) return errs::fail(std::move(*err));
  const SourceEquipment& se = v.SourceEquipment;
  if (se.Class >= 4) return fail("sim: generated Item has unsupported concrete class");
  VM_TRY(SavedAllocation a, allocate());
  if (a.ID == 0 || a.Token.Identity == 0)
    return fail("sim: generated Item has no allocated identity");

  ConstructedSavedItem out;
  SavedItemObject& item = out.Item;
  item.ID = a.ID;
  item.Origin = {.Kind = SavedOriginGenerated};
  item.InFlight = 1;
  item.Value = Clone(stack);
  item.Value.Item.ObjectID = a.ID;
  item.Value.Item.NativeRecord.reset();
  item.Token = a.Token;
  if (v.NativeRecord) {
    item.Token = v.NativeRecord->Token;
    item.F45 = v.NativeRecord->F45;
    item.F46 = v.NativeRecord->F46;
    item.F47 = v.NativeRecord->F47;
    item.F48 = v.NativeRecord->F48;
  }
  item.Token.T0C = se.DefinitionRow;
  item.Token.T1C = static_cast<std::uint32_t>(v.Price);
  for (const ItemEffect& fx : v.Effects) {
    VM_TRY(SavedAllocation e, allocate());
    out.Effects.push_back(SavedEffectObject{
        .ID = e.ID, .Origin = {.Kind = SavedOriginGenerated}, .Token = e.Token, .Value = fx});
    item.Effects.push_back(e.ID);
  }
  if (se.Spell.Present) {
    if (se.Class != 1) return fail("sim: generated owned Spell has no Weapon");
    VM_TRY(SavedAllocation s, allocate());
    item.Spell = s.ID;
    out.Spell = SavedSpellObject{.ID = s.ID,
                                 .Origin = {.Kind = SavedOriginGenerated},
                                 .Value = se.Spell,
                                 .This = s.Token.Identity};
  }
  return out;
}

SavedAcquisition constructSavedAcquisition(World& w, const ItemStack& stack) {
  const SavedAcquisition not_held{Clone(stack), false};
  if (!w.savedObjects || stack.Item.ObjectID != 0) return not_held;
  ItemInstance c = constructItemWith(w.itemWeights, Clone(stack.Item));
  const std::uint8_t digit = (c.Code >> 8) & 0xF;
  if (!stack.Item.WeightPresent && c.SourceEquipment.Class == 0 && digit != 0 && digit < 13) {
    return not_held;
  }
  if (!c.WeightPresent) {
    const std::int32_t weight = itemWeightOf(w, c.Code);
    if (weight < INT16_MIN || weight > INT16_MAX) return not_held;
    c.Weight = static_cast<std::int16_t>(weight);
    c.WeightPresent = true;
  }
  SavedObjects k = w.savedObjects->Clone();
  std::set<std::uint32_t> used = keysInUse(k);
  const SavedObjectAllocator allocate = [&]() -> Result<SavedAllocation> {
    VM_TRY(SavedObjectID id, k.mint());
    VM_TRY(std::uint32_t key, freeKey(id, used));
    used.insert(key);
    SavedAllocation a{.ID = id};
    a.Token.Position[4] = 0x80;
    a.Token.Position[5] = 0x80;
    a.Token.T0E = 0x21;
    a.Token.Identity = key;
    return a;
  };
  Result<ConstructedSavedItem> made = ConstructSavedItem(allocate, ItemStack{c, stack.Count});
  if (!made) return not_held;
  k.Items.push_back(made->Item);
  for (SavedEffectObject& e : made->Effects) k.Effects.push_back(std::move(e));
  if (made->Spell) k.Spells.push_back(std::move(*made->Spell));
  if (k.Validate()) return not_held;
  w.savedObjects = std::move(k);
  return {Clone(made->Item.Value), true};
}

}  // namespace vellmark::sim
