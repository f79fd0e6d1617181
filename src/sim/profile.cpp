#include "sim/profile.h"

#include "exact/exact.h"
#include "sim/script.h"
#include "sim/tables.h"

namespace vellmark::sim {
namespace {

GameProfile firstGame() {
  const auto& t = packageTables();
  GameProfile p;  // the member defaults are the first game's values
  p.buildings = t.firstBuildings;
  return p;
}

GameProfile secondGame() {
  const auto& t = packageTables();
  GameProfile p;
  p.spellGame = 1;
  p.groupRoute = {.guardRoute = 1,
                  .constructsForOlderRegistry = true,
                  .humanArm = 1,
                  .recordsBlows = true,
                  .stampWindow = true,
                  .recentBlow = true,
                  .targetless = 1,
                  .belowFloorAt18 = 20};
  p.creatureAim = {.aims = t.secondCreatureAims,
                   .scanBeyond = 2,
                   .absent = 1,
                   .scanMasks = {0x41, 0x44, 0x82},
                   .stepOffsets = t.secondStepOffsets,
                   .stepEdge = 1};
  p.suppressedRewards = true;
  p.fillsEmptyCreatureBook = true;
  p.deathRollAt64 = true;
  p.deathItemRoll = true;
  p.tickClock = 1;
  p.buildingCasters = 1;
  p.outposts = true;
  p.sessionReturn = 60;
  p.scriptRows = t.secondScriptRows;
  p.dialect = 1;
  p.holdsScriptState = true;
  p.dropsEmptyScript = false;
  p.scriptSeed = {.seedRegister = 901, .value = 1};
  p.structureOwners = true;
  p.scriptCount = 1;
  p.outcomeReport = 1;
  p.groupActivity = 1;
  p.activityMask = true;
  p.cullClearsActionClock = true;
  p.formHoldsConstructedGroups = true;
  p.nativeEffectDriver = true;
  p.movers = 1;
  p.cellPlanes = 1;
  p.nativeObjects = true;
  p.nativePointCasts = true;
  p.nativeTargetOrders = true;
  p.shopUse = 1;
  p.buildings = t.secondBuildings;
  p.nativeWalkRefusal = true;
  p.castReach = 1;
  p.castRecovery = 1;
  p.castStamp = 1;
  p.flight = 1;
  p.paysFacingAim = true;
  p.castPay = 1;
  p.blowRelation = 1;
  p.rayReach = 1;
  p.chargeZero = 1;
  p.bookWalkNoFallback = true;
  p.searchStop = 1;
  p.postKeepsDying = true;
  p.projectileAim = 1;
  p.areaHeading = 1;
  p.fleeOrigin = 1;
  p.castDropsLoadedStep = true;
  p.withdrawList = 1;
  p.retreatMode = 1;
  p.refusedFlee = 1;
  p.supportAffinity = 1;
  p.slope = 1;
  p.fleeSightExtra = 5;
  p.fleeBlockRadius = 5;
  p.fleeTeleports = true;
  p.keepsSuppressedAcquirer = true;
  p.noHealArmReach = true;
  p.castSight = 1;
  p.autoCastSight = 1;
  p.weaponSpell = 1;
  p.autoCastDefault = 1;
  p.computerSupport = {.minimumMana = 11,
                       .requiresHeal = true,
                       .idleOnly = true,
                       .pick = 1,
                       .hold = 0,
                       .yieldsToWithdrawal = true,
                       .groundSlotOnly = true,
                       .shield = 1};
  p.computerHealOwnSide = true;
  p.spareMageTypes = t.secondSpareMageTypes;
  p.nativeRegen = true;
  p.regenLife = LifeState::AboveZero;
  p.regenBodyLoss = true;
  p.decayWalk = 1;
  p.decay.heroFloor = true;
  p.deadList = true;
  p.keepsCastRetain = true;
  p.residueOverBookCasts = true;
  p.savesMissionFog = true;
  p.noCompanionObjective = true;
  p.keepsHealthAboveMaximum = true;
  p.cellTail = 1;
  p.cellEvent = 1;
  p.cellMoveStand = {.state = 0, .destination = 0};
  p.cellMoveSkipsOrigin = false;
  p.bookListsScrolls = true;
  p.scoreGate = 1;
  p.scoreEffectSpell = 18;
  p.blow = {.draw = 1,
            .zeroSpread = 1,
            .absorbsPositiveOnly = true,
            .signedProtection = true,
            .riderPastCutoff = true};
  p.skillAward = {.offMainDivisor = 8,
                  .freeSkill = 5,
                  .raise = 1,
                  .standingVictim = true,
                  .victimPay = 1,
                  .ownedAttacker = true,
                  .spellNeedsMage = true,
                  .standingKiller = true,
                  .victimRow = true,
                  .victimKinds = 5,
                  .mind = 0};
  p.orders = {.idleRanking = 2,
              .attackReach = 1,
              .acquisition = 1,
              .stopEmptyWalk = true,
              .standGroundScore = true,
              .lookAround = 1,
              .emptyRoute = 1,
              .primaryCells = true,
              .collectSacks = true,
              .defendStep = 1,
              .supportOrder = true};
  p.diary = 1;
  p.diaryCountCap = 14;
  p.showMapFullCard = true;
  return p;
}

}  // namespace

GameProfile newGameProfile(std::uint8_t game) {
  return game == 1 ? secondGame() : firstGame();
}

GameProfile profileForScript(const Script* script) {
  return newGameProfile(script != nullptr ? script->Dialect() : 0);
}

std::int64_t slopeOf(SlopeRule row, std::int64_t v, std::int64_t s) {
  // Row 0 rounds a negative product towards minus infinity; row 1 rounds a downhill magnitude
  // towards zero.
  if (row == 1 && s < 0) return v - ((-s * v) >> 6);
  return v + ((v * s) >> 6);
}

std::int32_t GameProfile::rateOf(Domain domain, std::int32_t multiplier, std::int32_t speed,
                                 std::uint8_t cost_from, std::uint8_t cost_to,
                                 std::uint8_t height_from, std::uint8_t height_to) const {
  if (domain != 0) return exact::clamp<std::int32_t>(speed, 1, 63);
  std::int64_t v = static_cast<std::int64_t>(multiplier) * speed;
  const std::int64_t s =
      exact::clamp<std::int64_t>(exact::wrapInt8(std::int64_t{height_from} - height_to), -32, 32);
  v = slopeOf(slope, v, s);
  std::int64_t divisor = ((std::int64_t{cost_from} + cost_to) % 256) >> 1;
  if (divisor == 0) divisor = 8;
  v /= divisor;
  return static_cast<std::int32_t>(exact::clamp<std::int64_t>(v, 1, 63));
}

scriptprofile::Profile GameProfile::scriptLimits() const {
  return Profile(dialect);
}

scriptprofile::Profile Profile(ScriptDialect dialect) {
  return packageTables().dialectLimits[dialect == 1 ? 1 : 0];
}

bool Known(ScriptDialect dialect) {
  return dialect == 0 || dialect == 1;
}

bool HoldsScriptState(ScriptDialect dialect) {
  return newGameProfile(dialect).holdsScriptState;
}

}  // namespace vellmark::sim
