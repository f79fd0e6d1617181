// The inventory and shop assertions of front-end scenarios, checked against the state the front
// end captured just before.
#include <algorithm>

#include "game/headless.h"
#include "gofmt/gofmt.h"

namespace vellmark::game {
namespace {

std::string codeList(const std::array<std::uint16_t, 12>& codes) {
  std::string out = "[";
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (i > 0) out += " ";
    out += std::to_string(codes[i]);
  }
  return out + "]";
}

Status slotsHold(const std::vector<HeadlessSlotClause>& clauses, std::string_view label,
                 const std::array<std::uint16_t, 12>& codes) {
  for (const HeadlessSlotClause& c : clauses) VM_CHECK(c.holds(label, codes));
  return {};
}

Status listHolds(const std::vector<HeadlessCarryClause>& clauses,
                 const std::vector<std::uint16_t>& codes, std::string_view label) {
  for (const HeadlessCarryClause& c : clauses) VM_CHECK(c.holds(codes, label));
  return {};
}

}  // namespace

Status HeadlessSlotClause::holds(std::string_view label,
                                 const std::array<std::uint16_t, 12>& codes) const {
  if (Slot < 1 || Slot > static_cast<std::int64_t>(codes.size())) {
    return errs::fail(gofmt::sprintf("slot %d: equipment has slots 1 to %d", Slot, codes.size()));
  }
  const std::uint16_t v = codes[static_cast<std::size_t>(Slot - 1)];
  if (Empty && v != 0) {
    return errs::fail(gofmt::sprintf("%s slot %d = %d, want empty", label, Slot, v));
  }
  if (!Empty && Code && v != *Code) {
    return errs::fail(gofmt::sprintf("%s slot %d = %d, want %d", label, Slot, v, *Code));
  }
  return {};
}

namespace {

// Whether n entries of the clause's code are what the clause wants.
Status countHolds(const HeadlessCarryClause& c, std::int64_t n, std::string_view label) {
  if (c.Absent) {
    if (n == 0) return {};
    return errs::fail(gofmt::sprintf("%s holds %d of code %d, want none", label, n, c.Code));
  }
  if (c.Count) {
    if (n == *c.Count) return {};
    return errs::fail(
        gofmt::sprintf("%s holds %d of code %d, want %d", label, n, c.Code, *c.Count));
  }
  if (n == 0) return errs::fail(gofmt::sprintf("%s holds no code %d", label, c.Code));
  return {};
}

}  // namespace

Status HeadlessCarryClause::holds(const std::vector<std::uint16_t>& codes,
                                  std::string_view label) const {
  return countHolds(*this, std::count(codes.begin(), codes.end(), Code), label);
}

Status assertHeadlessInventory(const std::optional<HeadlessInventoryState>& state,
                               const HeadlessInventoryAssertion& a) {
  if (!state)
    return errs::fail("assert_inventory: no map screen with an inventory subject is open");
  const HeadlessInventoryState& s = *state;
  if (a.Subject && s.Subject != *a.Subject) {
    return errs::fail(gofmt::sprintf("inventory subject = %d, want %d", s.Subject, *a.Subject));
  }
  if (a.WeaponFallback && s.WeaponFallback != *a.WeaponFallback) {
    return errs::fail(gofmt::sprintf(
        "inventory weapon_fallback = %v, want %v (figure %s, equipment %s)", s.WeaponFallback,
        *a.WeaponFallback, codeList(s.Figure), codeList(s.Equipment)));
  }
  VM_CHECK(slotsHold(a.Figure, "figure", s.Figure));
  VM_CHECK(slotsHold(a.Equipment, "equipment", s.Equipment));
  VM_CHECK(listHolds(a.Carries, s.Carried, "the subject's container"));
  std::vector<std::uint16_t> ground;
  for (const HeadlessSack& sack : s.Sacks)
    ground.insert(ground.end(), sack.Items.begin(), sack.Items.end());
  return listHolds(a.Sacks, ground, "the ground");
}

Status assertHeadlessShop(const std::optional<HeadlessShopState>& state,
                          const HeadlessShopAssertion& a) {
  if (!state) return errs::fail("assert_shop: no shop room is open");
  const HeadlessShopState& s = *state;
  if (a.Member && s.Member != *a.Member) {
    return errs::fail(gofmt::sprintf("shop member = %d, want %d", s.Member, *a.Member));
  }
  if (a.Gold && s.Gold != *a.Gold) {
    return errs::fail(gofmt::sprintf("shop gold = %d, want %d", s.Gold, *a.Gold));
  }
  VM_CHECK(slotsHold(a.Doll, "the shop doll", s.Doll));
  VM_CHECK(slotsHold(a.Worn, "the shown member's worn array", s.Worn));
  VM_CHECK(listHolds(a.Carries, s.Carried, "the shown member's pack"));
  // Each place counts its code as many times as it holds items, without spelling them out.
  for (const HeadlessCarryClause& c : a.Table) {
    std::int64_t n = 0;
    for (const HeadlessTablePlace& p : s.Table) n += p.Code == c.Code ? std::max(p.Count, 0) : 0;
    VM_CHECK(countHolds(c, n, "the table"));
  }
  return {};
}

}  // namespace vellmark::game
