#include "testkit/world_builder.h"

#include "testkit/savedobjects_builder.h"
#include "testkit/simworld.h"

#include "sim/players.h"
#include "sim/spellarms.h"

namespace vellmark::testkit {

using namespace sim;

namespace {

Entity fixtureUnit(EntityID id, std::int32_t x, std::int32_t y) {
  Entity e;
  e.ID = id;
  e.X = x;
  e.Y = y;
  e.HP = 30;
  e.MaxHP = 40;
  e.Reach = 1;
  e.ActorState = 11;
  e.PostX = x;
  e.PostY = y;
  return e;
}

}  // namespace

World RichWorld(std::uint8_t dialect) {
  World w;
  // The first game's session clock counts in 32 bits; the second game's tick takes all 64.
  w.tick = dialect == 0 ? 0x05060708ULL : 0x0102030405060708ULL;
  w.rng.state = 0xDEADBEEFCAFEF00DULL;
  w.rng.original = dialect == 1;
  w.safeMode = true;
  w.mode = 1;
  w.bounds = {6, 5};
  for (int i = 0; i < 30; ++i) {
    w.grid.push_back(static_cast<std::uint8_t>(i % 8));
    w.cost.push_back(static_cast<std::uint8_t>(8 + i));
    w.height.push_back(static_cast<std::uint8_t>(200 - i));
  }
  w.relations.cells.assign(kRelationBytes, 0);
  w.relations.cells[1 * 50 + 2] = 1;
  w.relations.cells[2 * 50 + 1] = 3;
  w.hasSessionClock = dialect == 0;
  w.fullTick = dialect == 0 ? 9 : 0;
  w.entityIDFloor = 40;

  Entity a = fixtureUnit(3, 1, 1);
  a.HasTarget = true;
  a.TargetX = 3;
  a.TargetY = 2;
  a.Stall = 2;
  a.Transit = 1;
  a.TransitTotal = 4;
  a.GroupSpeed = 3;
  a.Class = 5;
  a.Domain = 1;
  a.Speed = 12;
  a.AttackCharge = 4;
  a.AttackRelax = 2;
  a.ToHit = 60;
  a.Defence = 7;
  a.Absorption = 2;
  a.DamageBase = 5;
  a.DamageSpread = 3;
  a.AlwaysHits = true;
  a.Group = 2;
  a.Owner = 1;
  a.Facing = 17;
  a.DesiredFacing = 17;
  a.DyingTime = 60;
  a.ScanRange = 9;
  a.ActorState = 10;
  a.PatrolHeadX = 1;
  a.PatrolHeadY = 1;
  a.PatrolTailX = 4;
  a.PatrolTailY = 3;
  a.PatrolLeg = 1;
  a.Reach = 2;
  a.Mana = 11;
  a.MaxMana = 20;
  a.HealthRegenPeriod = 16;
  a.ManaRegenPeriod = 32;
  a.HealthHundredths = 50;
  a.ManaHundredths = 99;
  a.CommandGroup = 6;
  a.SkillXP = {1, 2, 3, 4, 5, 6};
  a.Mind = 3;
  a.XPValue = 70;
  a.XPSlot = 5;
  a.GainsXP = true;
  a.KnownSpells = 0x4002;
  a.Skill = {10, 20, 30, 40, 50, 60};
  a.WeaponSpell = 2;
  a.WeaponSpellLevel = -3;
  a.AutoSpell = 1;
  a.CastWait = 2;
  a.SpellFX = 300;
  a.SpellFXSpell = 4;
  a.Protection = {1, -2, 3, -4, 5};
  a.TokenSize = 2;
  a.SeeInvisible = 1;
  a.Reaction = 8;
  a.Spirit = 9;
  a.HasKillCredit = true;
  a.KillCreditSource = 7;
  a.KillCreditSpell = -5;
  a.Load = 12;
  a.Capacity = 100;
  a.MapUnitID = 77;
  a.Resistance = {1, 2, 3, 4, 5};
  a.Withdraw = 3;
  a.Wimpy = 4;
  a.Humanoid = true;
  a.PotionStats = {0, 50, 100, 7};
  a.PotionHeadroom = {100, 0, 1, 2};
  a.HumanMovement = {true, -6, 12, 12, 100};
  a.Book.State = 2;
  a.Book.Slots[0] = {3, 1, 12};
  a.Book.Slots[13] = {9, 0, 400};
  a.SecondBase = 4;
  a.SecondSpread = 2;
  a.SourceBinding = {2, 300, 0x11223344, 5, 200, 0x1234, 7, 0x81, 9, 10, 11, 12, 13, true};
  // A bound Human keeps its record in its load record.
  a.ActorLoad.Present = true;
  a.ActorLoad.Source.Class = 2;
  a.ActionClock = {true, 1234};
  a.TypeID = 66;
  a.GoldChance = 30;
  a.TreasureMin = 5;
  a.TreasureMax = 50;
  a.WeaponSpellSource = 1;
  a.HealthRegeneration = 2;
  a.ManaRegeneration = 3;
  a.RotationSpeed = 4;
  a.SecondaryDamage = {6, 2, 4};

  Entity b = fixtureUnit(7, 4, 4);
  b.ActorState = 17;
  b.HasEscortTarget = true;
  b.EscortTarget = 3;
  b.EscortRange = 2;
  b.Undying = true;
  b.HP = -3;
  b.OffMap = true;

  Entity decayed = fixtureUnit(12, 0, 4);
  decayed.HP = -10;
  decayed.Decay = 1;
  decayed.CorpseDecayed = true;
  decayed.GoldChance = 5;

  Entity bones = fixtureUnit(20, 5, 0);
  bones.HP = -30;
  bones.Decay = 3;
  bones.CorpseDecayed = true;
  bones.SuppressRewards = true;
  bones.SuppressCorpseLoot = true;

  Entity dying = fixtureUnit(21, 2, 3);
  dying.HP = 0;
  dying.Decay = 1;
  dying.Dwell = 5;

  w.entities = {a, b, decayed, bones, dying};
  w.routes.resize(5);
  w.routes[0] = {{2, 1}, {3, 2}};
  w.groups = {{1, 2, 1, 3, 4, 4, 0}, {1, 6, 0, 17, -1, 2, 5}, {4, 1, 2, 0, 0, 0, 1}};

  ItemInstance potion{.Code = 0x0305, .Kind = 3, .Effects = {{6, 1, 40}}, .Price = 25};
  potion.WeightPresent = true;
  potion.Weight = 2;
  ItemInstance sword{.Code = 0x0109, .Kind = 1, .Effects = {{41, 0, 0xFFFD0002}}, .Price = 300};
  ItemInstance scroll{.Code = 0x0E07, .Kind = 4, .Effects = {{41, 0, 0x00010008}}, .Price = 0};
  w.sacks = {{0, 1, 100, {0x0305, 0x0109}, {potion, sword}},
             {5, 1, 0, {0x0305}, {potion}},
             {2, 4, 7, {}, {}}};
  w.carried.resize(5);
  w.carried[0] = {{potion, 3}, {ItemInstance{.Code = 0x0201, .Kind = 2}, 1}};
  w.carried[3] = {{scroll, 2}};
  w.equipment.resize(5);
  w.equipment[0][0] = sword;
  w.equipment[0][11] = ItemInstance{.Code = 0x0601, .Kind = 6, .Price = -1};
  w.purses[1] = 500;
  w.purses[49] = 0xFFFFFFFF;

  SpellRule fire{.ID = 2,
                 .ManaCost = 5,
                 .DamageMin = 1,
                 .DamageMax = 9,
                 .School = 1,
                 .MaxRange = 6,
                 .TargetsUnit = true,
                 .Damaging = true,
                 .SelfCast = true};
  fire.AreaDuration = 3;
  fire.Distribution = 1;
  fire.Radius = 2;
  fire.SpellDuration = 100;
  fire.EffectKind = 4;
  fire.EffectMode = 1;
  fire.EffectMagnitude = -7;
  fire.EffectDuration = 600;
  fire.Complication = 3;
  SpellRule cloud{.ID = 8, .ManaCost = 10, .Area = true, .AreaHits = 2};
  cloud.Damaging = true;
  SpellRule heal{.ID = 6, .ManaCost = 3, .Restorative = true, .HealHostile = true};
  SpellRule spray{.ID = 14, .ManaCost = 20, .Damaging = true, .Rays = 5};
  w.spells = {fire, cloud, heal, spray};
  // A second-game world's spell rows carry the arms of the second game's table.
  if (dialect == 1) AssignSecondGameArms(w.spells);
  w.itemWeights = {{0x0109, 40, {}}, {0x0305, 2, {}}};

  w.casts = {{1, 2, 3, 4, 5, 600, 7, true}};
  w.bookCasts = {{.Caster = 3,
                  .Target = 7,
                  .Spell = 2,
                  .X = 4,
                  .Y = 4,
                  .Remaining = 9,
                  .Phase = 1,
                  .Retained = true}};
  w.effects = {{.Key = 0x0203,
                .Spell = 8,
                .Remaining = 40,
                .Caster = 3,
                .HasCaster = true,
                .Power = 50,
                .Mode = 3,
                .Direction = 2,
                .DamageMin = 1,
                .DamageMax = 4,
                .Cells = {0x0203, 0x0303}}};
  w.attached = {{.Target = 3,
                 .Caster = 7,
                 .HasCaster = true,
                 .Spell = 6,
                 .Kind = 12,
                 .Magnitude = 3,
                 .Remaining = 100}};
  w.formations.fill(2);
  w.formations[1] = 0;
  w.cellTails = {{0x0101, {1, 2, 3, 4, 5, 6}}, {0x0402, {9, 9, 9, 9, 9, 9}}};
  w.structures = {{.ID = 4,
                   .Field42 = 1,
                   .MaxHealth = 500,
                   .Col = 2,
                   .Row = 2,
                   .Width = 2,
                   .Height = 1,
                   .Attach = 1,
                   .Kind = 15,
                   .Blocking = 1},
                  {.ID = 9, .Col = 0, .Row = 0, .Kind = 72, .UseAmount = 3}};
  w.structureUses = {{3, 4}};
  w.scrollCasts = {{.Caster = 3,
                    .X = 1,
                    .Y = 3,
                    .Index = 2,
                    .AtCell = true,
                    .Started = true,
                    .Remaining = 6,
                    .Item = scroll}};

  std::vector<ScriptCheck> checks = {{.Op = 3,
                                      .Register = 5,
                                      .Args = {1, 2, 3},
                                      .Unit = 3,
                                      .HasUnit = true,
                                      .Item = 0x0305,
                                      .HasItem = true}};
  std::vector<ScriptInstant> instants = {{.Op = 9,
                                          .Args = {0, -1},
                                          .Group = 2,
                                          .HasGroup = true,
                                          .Structure = 4,
                                          .HasStructure = true}};
  std::vector<ScriptTrigger> triggers = {{.Pairs = {{{1, 2, 3, true}, {0, 0, 0, false},
                                                     {4, 5, 6, true}}},
                                          .Instants = {0, -1, -1, -1},
                                          .Once = true,
                                          .Latch = 12}};
  // The second game keeps late marks of its checks in its own section.
  checks[0].Late = dialect == 1;
  w.script = *newScriptOn(dialect, false, 0, 0, 0, std::move(checks), std::move(instants),
                          std::move(triggers));
  w.game = newGameProfile(dialect);
  if (dialect == 1) {
    w.kes2 = Kes2ScriptState{};
    w.kes2->Scenario[0] = -1;
    w.kes2->Scenario[768] = 10;
    w.kes2->Scenario[1023] = 5;
    w.kes2->Groups = {{1, 2, false}, {1, 6, true}, {4, 1, false}};
  }
  fitScriptState(w);
  if (w.game.scriptSeed.value != 0) {
    setRegisterAt(w, w.game.scriptSeed.seedRegister, w.game.scriptSeed.value);
  }
  w.registers[0] = 5;
  w.registers[99] = -8;
  w.latches[12] = 1;
  w.won = 1;
  w.outcome = 1;

  OriginalDeadRecord gone;
  gone.ID = 30;
  gone.Source.Identity = 0xABCD;
  gone.Source.References = {1, 2, 3, 4, 5};
  gone.Source.ArchiveIndex = 3;
  gone.Source.Class = 2;
  gone.Source.ContainerPresent = true;
  gone.State = {1, 0x0203, 128, 128, 3, -20, 0};
  gone.Current = gone.State;
  gone.Current.HP = -22;
  OriginalDeadRecord armed = gone;
  armed.ID = 31;
  armed.Source.Identity = 0xABCE;
  armed.Source.ArchiveIndex = 5;
  armed.Source.Class = 1;
  armed.State = {0, 0x0203, 128, 128, 5, -10001, 0};
  armed.Current = armed.State;
  armed.HeldWeapon.Present = true;
  armed.HeldWeapon.ArchiveIndex = 4;
  armed.HeldWeapon.Identity = 0x77;
  armed.HeldWeapon.W52[3] = 9;
  armed.HeldWeapon.W6A[21] = 7;
  armed.HeldWeapon.W50 = 1;
  w.originalDead = {gone, armed};
  w.scorchedCells = {0x0001, 0x0302, 0x0405};
  buildGroupTable(w);
  return w;
}

// A rich world that carries every section this build writes: the unit records, runtime
// identities, a structure blocking a cell it does not attach, current players, an escort looking around, a dead list out of unit order (with a
// body at its first decay stage, whose corpse-decay mark is read after the ranks) and, for the
// second game, its script state.
World EverySectionWorld(std::uint8_t dialect) {
  World w = RichWorld(dialect);
  Entity& a = w.entities[0];
  a.SpeedModifier = -4;
  a.Walk.NextX = 2;
  a.Walk.NextY = 1;
  a.DeathItem = {.Chance = 30, .Min = 1, .Max = 9, .Mask = 0x10};
  a.KindWord = 0x1234;
  a.MainSkill = 3;
  a.attackNotice = {0x0302, 4};
  a.TurnState = {.Present = true, .Active = true, .Counter = 1, .Drawn = 2, .DrawTarget = 3};
  Entity& follower = w.entities[1];
  follower.ActorState = 17;
  follower.EscortTarget = a.ID;
  follower.HasEscortTarget = true;
  follower.EscortOrder = 2;
  follower.EscortTurnPending = true;
  w.sacks[1].runtimeID = 9;
  w.runtimeOrphans = {4, 700};
  w.structures[1].Blocking = 2;
  w.areaCosts.entries = {{0x0203, 4, 23}};  // worn down once from 23 * 4
  w.entities[2].BodyReferences = {4, 0, 9};
  // The game's own records: a fighter's class and a basis of every kind, a basis kept for a
  // terminal actor, and the record of the first unit's sword.
  follower.Humanoid = true;
  follower.NativeClass = {.Present = true, .Fighter = true};
  NativeActorBasis& basis = follower.NativeBasis;
  basis = {.BasePresent = true, .BaseKnown = 0xFF, .Base = {4}};
  basis.DefencePresent = true;
  basis.DefenceKnown = 1u << 16;
  basis.Defence[16] = 9;
  basis.ScalarsPresent = true;
  basis.ScalarKnown = 1u << 12;
  basis.Scalars[12] = (std::int32_t{follower.ScanRange} << 8) | 0x12;
  basis.BlockPresent = true;
  basis.BlockKnown = 0x30;
  basis.Block[4] = 1;
  // A unit with a native basis keeps no game-form source record.
  a.SourceBinding = {.RuntimeID = a.SourceBinding.RuntimeID};
  a.ActorLoad = {};
  a.NativeBasis = {.AttackPresent = true, .AttackKnown = 1, .Attack = {3}};
  w.currentTerminalActors = {{.ID = 35, .Cell = 0x0102, .HP = -700, .Stage = 5}};
  w.removedNativeBases = {{35, {.BodyPresent = true, .BodyKnown = true, .Body = 10}}};
  // What the departed keep: terminal actor 35 its record and a shield, held corpse 30 a stack.
  const ItemInstance shield{
      .Code = 0x0301, .Kind = 3, .Price = 9, .Weight = 4, .WeightPresent = true};
  Entity departed = fixtureUnit(35, 1, 2);
  departed.HP = -700;
  w.passiveBodies = {{.ID = 30, .Carried = {{shield, 2}}}, {.ID = 35, .Body = departed}};
  w.passiveBodies[1].Worn[1] = shield;
  w.equipment[0][0].NativeRecord = NativeItemRecord{.Class = 1, .Token = {.Identity = 5}};
  w.originalDead[0].Source.MaxHPPresent = true;
  w.originalDead[0].Source.MaxHP = 40;
  const SavedGroupPlayer players[] = {{3, 1}, {7, 2}};
  const PlayerParticipant participants[] = {{3, 0}, {7, 2}};
  if (!RestoreCurrentPlayers(w, players, participants, true)) return w;
  Entity bones = w.entities[3];
  bones.ID = 25;
  bones.SuppressRewards = false;
  w.entities[2].deadRank = 1;
  bones.deadRank = 2;
  w.entities[3].deadRank = 3;
  w.entities.push_back(bones);
  w.routes.emplace_back();
  w.carried.emplace_back();
  w.equipment.emplace_back();
  // An object registry that holds the first unit's pack: the potions with their effect, and
  // the stone.
  constexpr SavedObjectID kPotions = 1, kPotionEffect = 2, kStone = 3;
  std::vector<ItemStack>& pack = w.carried[0];
  pack[0].Item.ObjectID = kPotions;
  pack[1].Item.ObjectID = kStone;
  SavedObjects r;
  r.NextID = 4;
  SavedItemObject potions = savedItemOf(pack[0]);
  potions.Effects = {kPotionEffect};
  r.Items = {potions, savedItemOf(pack[1])};
  r.Effects = {{.ID = kPotionEffect,
                .Origin = {.Kind = SavedOriginOriginal},
                .Value = pack[0].Item.Effects[0]}};
  r.Containers = {{.Owner = packOf(w.entities[0].ID),
                   .Present = true,
                   .Accumulator = pack[0].Item.Weight * 3,
                   .Items = {kPotions, kStone}}};
  w.savedObjects = std::move(r);
  return w;
}

World CrowdWorld(std::size_t units) {
  World w;
  w.bounds = {64, 64};
  w.grid.assign(64 * 64, 0);
  w.cost.assign(64 * 64, 8);
  w.height.assign(64 * 64, 0);
  w.routes.resize(units);
  w.carried.resize(units);
  w.equipment.resize(units);
  const ItemInstance stone{.Code = 0x0201, .Kind = 2, .Price = 3};
  for (std::size_t i = 0; i < units; ++i) {
    Entity e = fixtureUnit(static_cast<EntityID>(i + 1), static_cast<std::int32_t>(i % 64),
                           static_cast<std::int32_t>(i / 64 % 64));
    e.Owner = static_cast<std::uint32_t>(i % 3);
    w.entities.push_back(e);
    w.carried[i] = {{stone, 2}};
    w.equipment[i][0] = ItemInstance{.Code = 0x0109, .Kind = 1, .Price = 300};
  }
  for (std::int32_t y = 0; y < 64; y += 8) {
    w.sacks.push_back({y, y, 10, {0x0201}, {stone}});
  }
  w.entityIDFloor = units + 1;
  return w;
}

}  // namespace vellmark::testkit
