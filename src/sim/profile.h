// The per-game rule profile: every way in which the two games differ inside a mission is one
// field of this record. A rule byte indexes a two-row table of functions owned by the topic that
// applies the rule (row 0 the first game, row 1 the second); flags switch steps; numbers are the
// limits of the rules that read them. Lists point at package tables that never change after
// start-up, so a copy of a profile shares them.
#pragma once

#include <cstdint>
#include <span>

#include "rules/rules.h"
#include "scriptprofile/profile.h"
#include "sim/lifestate.h"
#include "sim/relations.h"

namespace vellmark::sim {

struct World;
struct ScriptRowMaps;

// The rule bytes. 0 selects the first game's row and 1 the second's unless a field says otherwise.
using GuardRouteRule = std::uint8_t;
using HumanArmRule = std::uint8_t;
using TargetlessRule = std::uint8_t;
using CreatureAim = std::uint8_t;  // the aim class of a spell for creature casters
using AbsentVictimRule = std::uint8_t;
using StepEdgeRule = std::uint8_t;
using TickClockRule = std::uint8_t;
using BuildingCasterRule = std::uint8_t;
using ScriptCountRule = std::uint8_t;
using OutcomeRule = std::uint8_t;
using GroupActivityRule = std::uint8_t;
using MoverRule = std::uint8_t;
using CellPlaneRule = std::uint8_t;
using ShopUseRule = std::uint8_t;
using CastReachRule = std::uint8_t;
using CastRecoveryRule = std::uint8_t;
using CastStampRule = std::uint8_t;
using FlightRule = std::uint8_t;
using CastPayRule = std::uint8_t;
using BlowRelationRule = std::uint8_t;
using RayReachRule = std::uint8_t;
using ChargeZeroRule = std::uint8_t;
using SearchStopRule = std::uint8_t;
using ProjectileAimRule = std::uint8_t;
using AreaHeadingRule = std::uint8_t;
using FleeOriginRule = std::uint8_t;
using WithdrawListRule = std::uint8_t;
using RetreatModeRule = std::uint8_t;
using RefusedFleeRule = std::uint8_t;
using SupportAffinityRule = std::uint8_t;
using SlopeRule = std::uint8_t;
using CastSightRule = std::uint8_t;
using AutoCastSightRule = std::uint8_t;
using WeaponSpellRule = std::uint8_t;
using AutoCastDefaultRule = std::uint8_t;
using SupportPickRule = std::uint8_t;
using SupportHoldRule = std::uint8_t;
using SupportShield = std::uint8_t;
using DecayWalkRule = std::uint8_t;
using CellTailRule = std::uint8_t;
using CellEventRule = std::uint8_t;
using OrderDestinationRule = std::uint8_t;
using ScoreGateRule = std::uint8_t;
using BlowDrawRule = std::uint8_t;
using ZeroSpreadRule = std::uint8_t;
using SkillRaiseRule = std::uint8_t;
using VictimPayRule = std::uint8_t;
using MindScaleRule = std::uint8_t;
using TargetRanking = std::uint8_t;
using AttackReachRule = std::uint8_t;
using AcquisitionRule = std::uint8_t;
using LookAroundRule = std::uint8_t;
using EmptyRouteRule = std::uint8_t;
using DefendStepRule = std::uint8_t;
using DiaryRule = std::uint8_t;
using VisitClass = std::uint8_t;

// The script dialect byte of a mission script: 0 the first game's, 1 the second game's.
using ScriptDialect = std::uint8_t;

// A signed cell step.
struct CellStep {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const CellStep&) const = default;
};

// A structure kind that units can visit, with its visit class and town.
struct BuildingKind {
  std::uint16_t kind = 0;
  VisitClass visitClass = 0;
  std::int64_t town = 0;
  bool operator==(const BuildingKind&) const = default;
};

struct GroupRouteProfile {
  GuardRouteRule guardRoute = 0;
  bool constructsForOlderRegistry = false;
  HumanArmRule humanArm = 0;
  bool recordsBlows = false;
  bool stampWindow = false;
  bool recentBlow = false;
  TargetlessRule targetless = 0;
  std::uint8_t belowFloorAt18 = 0;
};

struct CreatureAimProfile {
  std::span<const CreatureAim> aims;  // by spell id; empty: the spell arm table decides
  std::int64_t scanBeyond = 0;
  AbsentVictimRule absent = 0;
  std::uint8_t scanMasks[3] = {0, 0, 0};
  std::span<const CellStep> stepOffsets;  // 8 steps or none
  StepEdgeRule stepEdge = 0;
};

struct ScriptSeed {
  std::int32_t seedRegister = 0;  // the register a new world presets
  std::int32_t value = 0;         // 0: no preset
};

struct ComputerSupport {
  std::int32_t minimumMana = 11;
  bool requiresHeal = true;
  bool idleOnly = true;
  SupportPickRule pick = 1;
  SupportHoldRule hold = 1;
  bool yieldsToWithdrawal = false;
  bool groundSlotOnly = true;
  SupportShield shield = 2;
};

struct DecayProfile {
  bool heroFloor = false;
};

struct CellMoveStand {
  std::uint8_t state = 12;
  OrderDestinationRule destination = 1;
};

struct BlowProfile {
  BlowDrawRule draw = 0;
  ZeroSpreadRule zeroSpread = 0;
  bool absorbsPositiveOnly = false;
  bool signedProtection = false;
  bool riderPastCutoff = true;
};

struct SkillAwardProfile {
  std::int64_t offMainDivisor = 0;
  std::int32_t freeSkill = 0;
  SkillRaiseRule raise = 0;
  bool standingVictim = false;
  VictimPayRule victimPay = 0;
  bool ownedAttacker = false;
  bool spellNeedsMage = false;
  bool standingKiller = false;
  bool victimRow = true;
  std::int64_t victimKinds = 0;
  MindScaleRule mind = 1;
};

struct OrderProfile {
  TargetRanking idleRanking = 0;
  AttackReachRule attackReach = 0;
  AcquisitionRule acquisition = 0;
  bool stopEmptyWalk = false;
  bool standGroundScore = false;
  LookAroundRule lookAround = 0;
  EmptyRouteRule emptyRoute = 0;
  bool primaryCells = false;
  bool collectSacks = false;
  DefendStepRule defendStep = 0;
  bool supportOrder = false;
};

// The per-game rule profile, in the record's field order. Default member values are the first
// game's.
struct GameProfile {
  rules::SpellGame spellGame = 0;
  GroupRouteProfile groupRoute;
  CreatureAimProfile creatureAim;
  bool suppressedRewards = false;
  bool fillsEmptyCreatureBook = false;
  bool deathRollAt64 = false;
  bool deathItemRoll = false;
  TickClockRule tickClock = 0;
  BuildingCasterRule buildingCasters = 0;
  bool outposts = false;
  std::int32_t sessionReturn = 60;
  const ScriptRowMaps* scriptRows = nullptr;  // second-game check and instant overrides
  ScriptDialect dialect = 0;
  bool holdsScriptState = false;
  bool dropsEmptyScript = true;
  ScriptSeed scriptSeed;
  bool structureOwners = false;
  ScriptCountRule scriptCount = 0;
  OutcomeRule outcomeReport = 0;
  GroupActivityRule groupActivity = 0;
  bool activityMask = false;
  bool cullClearsActionClock = false;
  bool formHoldsConstructedGroups = false;
  bool nativeEffectDriver = false;
  MoverRule movers = 0;
  CellPlaneRule cellPlanes = 0;
  bool nativeObjects = false;
  bool nativePointCasts = false;
  bool nativeTargetOrders = false;
  ShopUseRule shopUse = 0;
  std::span<const BuildingKind> buildings;
  bool nativeWalkRefusal = false;
  CastReachRule castReach = 0;
  CastRecoveryRule castRecovery = 0;
  CastStampRule castStamp = 0;
  FlightRule flight = 0;
  bool paysFacingAim = false;
  CastPayRule castPay = 0;
  BlowRelationRule blowRelation = 0;
  RayReachRule rayReach = 0;
  ChargeZeroRule chargeZero = 0;
  bool bookWalkNoFallback = false;
  SearchStopRule searchStop = 0;
  bool postKeepsDying = false;
  ProjectileAimRule projectileAim = 0;
  AreaHeadingRule areaHeading = 0;
  FleeOriginRule fleeOrigin = 0;
  bool castDropsLoadedStep = false;
  WithdrawListRule withdrawList = 0;
  RetreatModeRule retreatMode = 0;
  RefusedFleeRule refusedFlee = 0;
  SupportAffinityRule supportAffinity = 0;
  SlopeRule slope = 0;
  std::int64_t fleeSightExtra = 0;
  std::int64_t fleeBlockRadius = 0;
  bool fleeTeleports = false;
  bool keepsSuppressedAcquirer = false;
  bool noHealArmReach = false;
  CastSightRule castSight = 0;
  AutoCastSightRule autoCastSight = 0;
  WeaponSpellRule weaponSpell = 0;
  AutoCastDefaultRule autoCastDefault = 0;
  ComputerSupport computerSupport;
  bool computerHealOwnSide = false;
  std::span<const std::int32_t> spareMageTypes;
  bool nativeRegen = false;
  LifeState regenLife = LifeState::Alive;
  bool regenBodyLoss = false;
  DecayWalkRule decayWalk = 0;
  DecayProfile decay;
  bool deadList = false;
  bool keepsCastRetain = false;
  bool residueOverBookCasts = false;
  bool savesMissionFog = false;
  bool noCompanionObjective = false;
  bool keepsHealthAboveMaximum = false;
  CellTailRule cellTail = 0;
  CellEventRule cellEvent = 1;
  CellMoveStand cellMoveStand;
  bool cellMoveSkipsOrigin = true;
  bool bookListsScrolls = false;
  ScoreGateRule scoreGate = 0;
  std::uint16_t scoreEffectSpell = 20;
  BlowProfile blow;
  SkillAwardProfile skillAward;
  OrderProfile orders;
  DiaryRule diary = 0;
  std::uint32_t diaryCountCap = 0;
  bool showMapFullCard = false;

  // The step rate (1..63) of a unit of `domain` moving from a cell of cost `cost_from` and
  // height `height_from` to one of `cost_to` and `height_to`.
  std::int32_t rateOf(Domain domain, std::int32_t multiplier, std::int32_t speed,
                      std::uint8_t cost_from, std::uint8_t cost_to, std::uint8_t height_from,
                      std::uint8_t height_to) const;
  // The script-operation limits of this profile's dialect.
  scriptprofile::Profile scriptLimits() const;
  // The cap of folded diary kill counts.
  std::uint32_t diaryCap() const { return diaryCountCap; }
};

// The profile of a game: 1 the second game's, any other value the first game's. Package tables
// must be built (`packageTables`) before, which happens on first use.
GameProfile newGameProfile(std::uint8_t game);

class Script;
// The profile a world takes: its script's dialect's, the first game's when it has no script.
GameProfile profileForScript(const Script* script);

// The slope functions of the movement rate, by `slope` row.
std::int64_t slopeOf(SlopeRule row, std::int64_t v, std::int64_t s);

// The script-operation limits of a dialect: 1 the second game's, any other the first game's.
scriptprofile::Profile Profile(ScriptDialect dialect);
// Whether the dialect is one of the two games'.
bool Known(ScriptDialect dialect);
// Whether worlds of the dialect keep the second game's script state.
bool HoldsScriptState(ScriptDialect dialect);

}  // namespace vellmark::sim
