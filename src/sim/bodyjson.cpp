#include "sim/bodyjson.h"

#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "gofmt/gofmt.h"
#include "jsonbind/jsonbind.h"
#include "sim/world.h"

namespace vellmark::sim::detail {
namespace {

// The longest list a record may hold: a body's stacks, an item's effects.
constexpr std::size_t kListCap = 65535;

// A field whose key is left out while it holds its default value.
struct OmitDefault {};
inline constexpr OmitDefault kOmitDefault{};

// The fields of each record the form carries, in record order.
template <class F>
void fields(PassiveBody& x, F&& f);
template <class F>
void fields(ItemStack& x, F&& f);
template <class F>
void fields(ItemInstance& x, F&& f);
template <class F>
void fields(ItemEffect& x, F&& f);
template <class F>
void fields(SourceEquipment& x, F&& f);
template <class F>
void fields(SourceWeaponDefinition& x, F&& f);
template <class F>
void fields(SourceItemSpell& x, F&& f);
template <class F>
void fields(NativeItemRecord& x, F&& f);
template <class F>
void fields(SavedObjectToken& x, F&& f);
template <class F>
void fields(Entity& x, F&& f);
template <class F>
void fields(SourceBinding& x, F&& f);
template <class F>
void fields(NativeActorBasis& x, F&& f);
template <class F>
void fields(WalkRefresh& x, F&& f);
template <class F>
void fields(NativeStride& x, F&& f);
template <class F>
void fields(TurnState& x, F&& f);
template <class F>
void fields(HeldOrder& x, F&& f);
template <class F>
void fields(PendingOrder& x, F&& f);
template <class F>
void fields(PursuitSearch& x, F&& f);
template <class F>
void fields(FlightRun& x, F&& f);
template <class F>
void fields(HumanMovement& x, F&& f);
template <class F>
void fields(ActorLoad& x, F&& f);
template <class F>
void fields(SourceActor& x, F&& f);
template <class F>
void fields(data::HumanAttack& x, F&& f);
template <class F>
void fields(data::HumanDefence& x, F&& f);
template <class F>
void fields(data::HumanModifier& x, F&& f);
template <class F>
void fields(RetreatContinuation& x, F&& f);
template <class F>
void fields(ActionClock& x, F&& f);
template <class F>
void fields(SecondaryDamage& x, F&& f);
template <class F>
void fields(DeathItemRoll& x, F&& f);
template <class F>
void fields(Spellbook& x, F&& f);
template <class F>
void fields(BookSlot& x, F&& f);
template <class F>
void fields(CreatureSpell& x, F&& f);
template <class F>
void fields(NativeTraining& x, F&& f);
template <class F>
void fields(NativeClass& x, F&& f);

template <class F>
void fields(PassiveBody& x, F&& f) {
  f("ID", x.ID);
  f("Body", x.Body, kOmitDefault);
  f("Worn", x.Worn);
  f("Carried", x.Carried, kOmitDefault);
}

template <class F>
void fields(ItemStack& x, F&& f) {
  f("Item", x.Item);
  f("Count", x.Count);
}

template <class F>
void fields(ItemInstance& x, F&& f) {
  f("ObjectID", x.ObjectID);
  f("Code", x.Code);
  f("Kind", x.Kind);
  f("Effects", x.Effects);
  f("Price", x.Price);
  f("Weight", x.Weight);
  f("WeightPresent", x.WeightPresent);
  f("SourceEquipment", x.SourceEquipment);
  f("NativeRecord", x.NativeRecord);
}

template <class F>
void fields(ItemEffect& x, F&& f) {
  f("Kind", x.Kind);
  f("Mode", x.Mode);
  f("Operand", x.Operand);
}

template <class F>
void fields(SourceEquipment& x, F&& f) {
  f("Class", x.Class);
  f("DefinitionRow", x.DefinitionRow);
  f("OwnKind", x.OwnKind);
  f("Attack", x.Attack);
  f("Defence", x.Defence);
  f("Definition", x.Definition);
  f("Spell", x.Spell);
  f("EffectsUnsupported", x.EffectsUnsupported);
}

template <class F>
void fields(SourceWeaponDefinition& x, F&& f) {
  f("Present", x.Present);
  f("AttackType", x.AttackType);
  f("Hands", x.Hands);
  f("Charge", x.Charge);
  f("Relax", x.Relax);
  f("Suitable", x.Suitable);
}

template <class F>
void fields(SourceItemSpell& x, F&& f) {
  f("Present", x.Present);
  f("ID", x.ID);
  f("Range", x.Range);
  f("Defensive", x.Defensive);
  f("ManaCost", x.ManaCost);
}

template <class F>
void fields(NativeItemRecord& x, F&& f) {
  f("Class", x.Class);
  f("Token", x.Token);
  f("F45", x.F45);
  f("F46", x.F46);
  f("F47", x.F47);
  f("F48", x.F48);
}

template <class F>
void fields(SavedObjectToken& x, F&& f) {
  f("Position", x.Position);
  f("RuntimeID", x.RuntimeID);
  f("T0C", x.T0C);
  f("T0E", x.T0E);
  f("T08", x.T08);
  f("T18", x.T18);
  f("T1C", x.T1C);
  f("Identity", x.Identity);
  f("Reference", x.Reference);
}

template <class F>
void fields(Entity& x, F&& f) {
  f("SourceBinding", x.SourceBinding);
  f("NativeBasis", x.NativeBasis);
  f("ID", x.ID);
  f("X", x.X);
  f("Y", x.Y);
  f("TargetX", x.TargetX);
  f("TargetY", x.TargetY);
  f("Class", x.Class);
  f("HasTarget", x.HasTarget);
  f("Stall", x.Stall);
  f("Walk", x.Walk);
  f("HP", x.HP);
  f("MaxHP", x.MaxHP);
  f("Withdraw", x.Withdraw);
  f("Wimpy", x.Wimpy);
  f("Domain", x.Domain);
  f("Speed", x.Speed);
  f("SpeedModifier", x.SpeedModifier);
  f("Transit", x.Transit);
  f("TransitTotal", x.TransitTotal);
  f("Stride", x.Stride);
  f("GroupSpeed", x.GroupSpeed);
  f("Facing", x.Facing);
  f("DesiredFacing", x.DesiredFacing);
  f("TurnRemaining", x.TurnRemaining);
  f("TurnTotal", x.TurnTotal);
  f("TurnState", x.TurnState);
  f("HeldOrder", x.HeldOrder);
  f("BodyReferences", x.BodyReferences);
  f("PotionStats", x.PotionStats);
  f("PotionHeadroom", x.PotionHeadroom);
  f("Group", x.Group);
  f("Owner", x.Owner);
  f("SuppressCorpseLoot", x.SuppressCorpseLoot);
  f("SuppressRewards", x.SuppressRewards);
  f("Purse", x.Purse, kOmitDefault);
  f("KillCreditSource", x.KillCreditSource);
  f("HasKillCredit", x.HasKillCredit);
  f("KillCreditSpell", x.KillCreditSpell);
  f("ScanRange", x.ScanRange);
  f("SeeInvisible", x.SeeInvisible);
  f("Reach", x.Reach);
  f("AttackTarget", x.AttackTarget);
  f("AttackTargetKind", x.AttackTargetKind);
  f("HasAttackTarget", x.HasAttackTarget);
  f("PendingAttackTarget", x.PendingAttackTarget);
  f("PendingAttackTargetKind", x.PendingAttackTargetKind);
  f("HasPendingAttackTarget", x.HasPendingAttackTarget);
  f("PendingOrder", x.PendingOrder);
  f("AdmittedBookSpell", x.AdmittedBookSpell);
  f("AcquirePursuit", x.AcquirePursuit);
  f("PursuitIdle", x.PursuitIdle);
  f("Pursuit", x.Pursuit);
  f("AttackPhase", x.AttackPhase);
  f("AttackCountdown", x.AttackCountdown);
  f("FlightRun", x.FlightRun);
  f("ClientClassFixed", x.ClientClassFixed);
  f("AttackCharge", x.AttackCharge);
  f("AttackRelax", x.AttackRelax);
  f("Humanoid", x.Humanoid);
  f("ToHit", x.ToHit);
  f("Defence", x.Defence);
  f("Absorption", x.Absorption);
  f("DamageBase", x.DamageBase);
  f("DamageSpread", x.DamageSpread);
  f("AlwaysHits", x.AlwaysHits);
  f("Undying", x.Undying);
  f("Load", x.Load);
  f("Capacity", x.Capacity);
  f("HumanMovement", x.HumanMovement);
  f("ActorLoad", x.ActorLoad);
  f("Decay", x.Decay);
  f("CorpseDecayed", x.CorpseDecayed);
  f("Dwell", x.Dwell);
  f("DyingTime", x.DyingTime);
  f("ActorState", x.ActorState);
  f("Retreat", x.Retreat);
  f("PatrolHeadX", x.PatrolHeadX);
  f("PatrolHeadY", x.PatrolHeadY);
  f("PatrolTailX", x.PatrolTailX);
  f("PatrolTailY", x.PatrolTailY);
  f("PatrolLeg", x.PatrolLeg);
  f("PostX", x.PostX);
  f("PostY", x.PostY);
  f("Mana", x.Mana);
  f("MaxMana", x.MaxMana);
  f("HealthRegenPeriod", x.HealthRegenPeriod);
  f("ManaRegenPeriod", x.ManaRegenPeriod);
  f("HealthRegeneration", x.HealthRegeneration);
  f("ManaRegeneration", x.ManaRegeneration);
  f("ActionClock", x.ActionClock);
  f("RotationSpeed", x.RotationSpeed);
  f("SecondaryDamage", x.SecondaryDamage);
  f("SecondBase", x.SecondBase);
  f("SecondSpread", x.SecondSpread);
  f("CurrentProfileBasis", x.CurrentProfileBasis);
  f("HealthHundredths", x.HealthHundredths);
  f("ManaHundredths", x.ManaHundredths);
  f("CommandGroup", x.CommandGroup);
  f("SkillXP", x.SkillXP);
  f("Reaction", x.Reaction);
  f("Mind", x.Mind);
  f("Spirit", x.Spirit);
  f("XPValue", x.XPValue);
  f("TypeID", x.TypeID);
  f("GoldChance", x.GoldChance);
  f("TreasureMin", x.TreasureMin);
  f("TreasureMax", x.TreasureMax);
  f("DeathItem", x.DeathItem, kOmitDefault);
  f("XPSlot", x.XPSlot);
  f("GainsXP", x.GainsXP);
  f("KnownSpells", x.KnownSpells);
  f("Book", x.Book);
  f("CreatureSpells", x.CreatureSpells);
  f("Skill", x.Skill);
  f("NativeTraining", x.NativeTraining);
  f("NativeClass", x.NativeClass);
  f("WeaponSpell", x.WeaponSpell);
  f("WeaponSpellLevel", x.WeaponSpellLevel);
  f("WeaponSpellSource", x.WeaponSpellSource);
  f("AutoSpell", x.AutoSpell);
  f("CastWait", x.CastWait);
  f("SpellFX", x.SpellFX);
  f("SpellFXSpell", x.SpellFXSpell);
  f("Protection", x.Protection);
  f("Resistance", x.Resistance);
  f("TokenSize", x.TokenSize);
  f("EscortTarget", x.EscortTarget);
  f("HasEscortTarget", x.HasEscortTarget);
  f("EscortRange", x.EscortRange);
  f("EscortOrder", x.EscortOrder);
  f("EscortTurnPending", x.EscortTurnPending);
  f("OffMap", x.OffMap);
  f("MapUnitID", x.MapUnitID);
  f("KindWord", x.KindWord);
  f("MainSkill", x.MainSkill);
  f("AreaHitCount", x.AreaHitCount);
}

template <class F>
void fields(SourceBinding& x, F&& f) {
  f("Class", x.Class);
  f("ArchiveIndex", x.ArchiveIndex);
  f("Identity", x.Identity);
  f("RuntimeID", x.RuntimeID);
  f("TokenRow", x.TokenRow);
  f("TypeID", x.TypeID);
  f("Face", x.Face);
  f("ClassFlags", x.ClassFlags);
  f("DisplayBacking", x.DisplayBacking);
  f("GroupIndex", x.GroupIndex);
  f("GroupSelector", x.GroupSelector);
  f("GroupOwnerKey", x.GroupOwnerKey);
  f("GroupOwnerSlot", x.GroupOwnerSlot);
  f("GroupOwnerResolved", x.GroupOwnerResolved);
}

template <class F>
void fields(NativeActorBasis& x, F&& f) {
  f("BasePresent", x.BasePresent);
  f("BaseKnown", x.BaseKnown);
  f("Base", x.Base);
  f("ModifierPresent", x.ModifierPresent);
  f("ModifierKnown", x.ModifierKnown);
  f("Modifier", x.Modifier);
  f("BodyPresent", x.BodyPresent);
  f("BodyKnown", x.BodyKnown);
  f("Body", x.Body);
  f("DefencePresent", x.DefencePresent);
  f("DefenceKnown", x.DefenceKnown);
  f("Defence", x.Defence);
  f("ScalarsPresent", x.ScalarsPresent);
  f("ScalarKnown", x.ScalarKnown);
  f("Scalars", x.Scalars);
  f("BlockPresent", x.BlockPresent);
  f("BlockKnown", x.BlockKnown);
  f("Block", x.Block);
}

template <class F>
void fields(WalkRefresh& x, F&& f) {
  f("Age", x.Age);
  f("Searches", x.Searches);
  f("Listed", x.Listed);
  f("Waited", x.Waited);
  f("NextX", x.NextX);
  f("NextY", x.NextY);
}

template <class F>
void fields(NativeStride& x, F&& f) {
  f("Present", x.Present);
  f("FromX", x.FromX);
  f("FromY", x.FromY);
  f("ToX", x.ToX);
  f("ToY", x.ToY);
  f("Rate", x.Rate);
  f("StepX", x.StepX);
  f("StepY", x.StepY);
  f("Direction", x.Direction);
}

template <class F>
void fields(TurnState& x, F&& f) {
  f("Present", x.Present);
  f("Active", x.Active);
  f("DrawComplete", x.DrawComplete);
  f("Counter", x.Counter);
  f("Drawn", x.Drawn);
  f("DrawTarget", x.DrawTarget);
  f("DrawRemaining", x.DrawRemaining);
}

template <class F>
void fields(HeldOrder& x, F&& f) {
  f("Kind", x.Kind);
  f("Target", x.Target);
  f("Phase", x.Phase);
  f("Countdown", x.Countdown);
  f("Complete", x.Complete);
}

template <class F>
void fields(PendingOrder& x, F&& f) {
  f("Kind", x.Kind);
  f("RowAdmitted", x.RowAdmitted);
  f("Target", x.Target);
  f("Spell", x.Spell);
  f("X", x.X);
  f("Y", x.Y);
  f("Collect", x.Collect, kOmitDefault);
}

template <class F>
void fields(PursuitSearch& x, F&& f) {
  f("Held", x.Held);
  f("Victim", x.Victim);
  f("Count", x.Count);
  f("Passes", x.Passes);
  f("EndX", x.EndX);
  f("EndY", x.EndY);
  f("AimX", x.AimX);
  f("AimY", x.AimY);
}

template <class F>
void fields(FlightRun& x, F&& f) {
  f("Active", x.Active);
  f("Kind", x.Kind);
  f("Phase", x.Phase);
  f("Elapsed", x.Elapsed);
}

template <class F>
void fields(HumanMovement& x, F&& f) {
  f("Present", x.Present);
  f("RawSpeed", x.RawSpeed);
  f("NativeSpeed", x.NativeSpeed);
  f("Load", x.Load);
  f("Capacity", x.Capacity);
}

template <class F>
void fields(ActorLoad& x, F&& f) {
  f("Present", x.Present);
  f("OwnWeight", x.OwnWeight);
  f("ContainerPresent", x.ContainerPresent);
  f("InsertIndex", x.InsertIndex);
  f("Accumulator", x.Accumulator);
  f("Source", x.Source);
}

template <class F>
void fields(SourceActor& x, F&& f) {
  f("Class", x.Class);
  f("Stats", x.Stats);
  f("Attack", x.Attack);
  f("Base", x.Base);
  f("Defence", x.Defence);
  f("Modifier", x.Modifier);
  f("SkillXP", x.SkillXP);
  f("Experience", x.Experience);
  f("ManaFloor", x.ManaFloor);
  f("Sight", x.Sight);
  f("TypeID", x.TypeID);
  f("MoverSpeed", x.MoverSpeed);
  f("Fighter", x.Fighter);
  f("HasSpellbook", x.HasSpellbook);
  f("HasOwner", x.HasOwner);
  f("ManaReservePercent", x.ManaReservePercent);
  f("Reach", x.Reach);
  f("AttackCharge", x.AttackCharge);
  f("AttackRelax", x.AttackRelax);
  f("EquipmentRuntimePresent", x.EquipmentRuntimePresent);
}

template <class F>
void fields(data::HumanAttack& x, F&& f) {
  f("ToHit", x.ToHit);
  f("Skill", x.Skill);
  f("DamageBase", x.DamageBase);
  f("DamageSpread", x.DamageSpread);
  f("Active", x.Active);
  f("SecondBase", x.SecondBase);
  f("SecondSpread", x.SecondSpread);
  f("ElementalBase", x.ElementalBase);
  f("ElementalSpread", x.ElementalSpread);
  f("ElementalKind", x.ElementalKind);
  f("Tail", x.Tail);
}

template <class F>
void fields(data::HumanDefence& x, F&& f) {
  f("Defence", x.Defence);
  f("Absorption", x.Absorption);
  f("Protection", x.Protection);
  f("Resistance", x.Resistance);
}

template <class F>
void fields(data::HumanModifier& x, F&& f) {
  f("StatCap", x.StatCap);
  f("Speed", x.Speed);
  f("Capacity", x.Capacity);
  f("HealthMax", x.HealthMax);
  f("HealthRegeneration", x.HealthRegeneration);
  f("ManaMax", x.ManaMax);
  f("ManaRegeneration", x.ManaRegeneration);
  f("Sight", x.Sight);
  f("Attack", x.Attack);
  f("Defence", x.Defence);
}

template <class F>
void fields(RetreatContinuation& x, F&& f) {
  f("Known", x.Known);
  f("Pending", x.Pending);
  f("Failure", x.Failure);
  f("Complete", x.Complete);
  f("X", x.X);
  f("Y", x.Y);
  f("Progress", x.Progress);
  f("Counter", x.Counter);
}

template <class F>
void fields(ActionClock& x, F&& f) {
  f("Known", x.Known);
  f("End", x.End);
}

template <class F>
void fields(SecondaryDamage& x, F&& f) {
  f("Base", x.Base);
  f("Spread", x.Spread);
  f("Selector", x.Selector);
}

template <class F>
void fields(DeathItemRoll& x, F&& f) {
  f("Chance", x.Chance);
  f("Min", x.Min);
  f("Max", x.Max);
  f("Mask", x.Mask);
}

template <class F>
void fields(Spellbook& x, F&& f) {
  f("State", x.State);
  f("Slots", x.Slots);
  f("Beyond", x.Beyond);
}

template <class F>
void fields(BookSlot& x, F&& f) {
  f("Range", x.Range);
  f("Defensive", x.Defensive);
  f("ManaCost", x.ManaCost);
}

template <class F>
void fields(CreatureSpell& x, F&& f) {
  f("ID", x.ID);
  f("Threshold", x.Threshold);
}

template <class F>
void fields(NativeTraining& x, F&& f) {
  f("Present", x.Present);
  f("Levels", x.Levels);
}

template <class F>
void fields(NativeClass& x, F&& f) {
  f("Present", x.Present);
  f("Fighter", x.Fighter);
}
template <class T>
struct IsArray : std::false_type {};
template <class T, std::size_t N>
struct IsArray<std::array<T, N>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
OrderedJson encode(const T& v) {
  if constexpr (std::is_same_v<T, bool> || std::is_integral_v<T>) {
    return v;
  } else if constexpr (IsArray<T>::value || IsVector<T>::value) {
    OrderedJson a = OrderedJson::array();
    for (const auto& e : v) a.push_back(encode(e));
    return a;
  } else if constexpr (IsOptional<T>::value) {
    return v ? encode(*v) : OrderedJson(nullptr);
  } else {
    OrderedJson o = OrderedJson::object();
    // The visitor only reads the fields it is handed.
    fields(const_cast<T&>(v), [&](const char* key, const auto& field, auto... omit) {
      using Field = std::remove_cvref_t<decltype(field)>;
      if (sizeof...(omit) > 0 && field == Field{}) return;
      o[key] = encode(field);
    });
    return o;
  }
}

template <class T>
Status decode(const nlohmann::json& v, const std::string& where, T& out) {
  if constexpr (std::is_same_v<T, bool>) {
    if (!v.is_boolean()) return std::unexpected(jsonbind::typeError(v, where, "bool"));
    out = v.get<bool>();
  } else if constexpr (std::is_integral_v<T>) {
    if (v.is_number_unsigned()) {
      const auto n = v.get<std::uint64_t>();
      if (!std::in_range<T>(n)) return std::unexpected(jsonbind::typeError(v, where, "integer"));
      out = static_cast<T>(n);
    } else if (v.is_number_integer()) {
      const auto n = v.get<std::int64_t>();
      if (!std::in_range<T>(n)) return std::unexpected(jsonbind::typeError(v, where, "integer"));
      out = static_cast<T>(n);
    } else {
      return std::unexpected(jsonbind::typeError(v, where, "integer"));
    }
  } else if constexpr (IsArray<T>::value) {
    if (!v.is_array() || v.size() != out.size()) {
      return errs::fail(gofmt::sprintf("json: %s wants an array of %d values", where, out.size()));
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
      VM_CHECK(decode(v[i], where + "[" + std::to_string(i) + "]", out[i]));
    }
  } else if constexpr (IsVector<T>::value) {
    if (!v.is_array()) return std::unexpected(jsonbind::typeError(v, where, "array"));
    if (v.size() > kListCap) return errs::fail("json: " + where + " holds too many values");
    out.assign(v.size(), typename T::value_type{});
    for (std::size_t i = 0; i < out.size(); ++i) {
      VM_CHECK(decode(v[i], where + "[" + std::to_string(i) + "]", out[i]));
    }
  } else if constexpr (IsOptional<T>::value) {
    if (v.is_null()) {
      out.reset();
    } else {
      out.emplace();
      VM_CHECK(decode(v, where, *out));
    }
  } else {
    if (!v.is_object()) return std::unexpected(jsonbind::typeError(v, where, "object"));
    std::size_t known = 0;
    Status st;
    fields(out, [&](const char* key, auto& field, auto...) {
      const auto it = v.find(key);
      if (it == v.end()) return;
      ++known;
      if (st) st = decode(*it, where + "." + key, field);
    });
    VM_CHECK(st);
    if (known != v.size()) return errs::fail("json: unknown field in " + where);
  }
  return {};
}

}  // namespace

OrderedJson passiveBodyJSON(const PassiveBody& body) {
  return encode(body);
}

Status readPassiveBody(const nlohmann::json& v, const std::string& where, PassiveBody& out) {
  return decode(v, where, out);
}

}  // namespace vellmark::sim::detail
