// Hero bodies and figures: which body figure a hero is drawn with for the weapon in hand,
// the bodies mods add, the numbers by which saves name the shipped bodies, the figure
// folders of heroes and the order in which worn items are drawn onto a figure.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/equipment.h"

namespace vellmark::data {

// The name of a body figure; a trailing "_" names its form with a shield.
using HeroBody = std::string;

// A body added by a mod.
struct ModBody {
  bool WeaponLast = false;  // draws its weapon after everything else
  friend bool operator==(const ModBody&, const ModBody&) = default;
};

// Changes made to a list at once; a later change of one key replaces an earlier one.
struct BodyChanges {
  std::map<std::int32_t, HeroBody> weapon;
  std::map<HeroBody, ModBody, std::less<>> mod;
  std::map<HeroBody, bool, std::less<>> bare;
  std::map<std::int32_t, std::int32_t> added;
};

// The install's bodies by weapon row and the changes mods make to them. A list is a value:
// every change returns a new list and leaves the old one as it was, so lists may be shared.
class BodyList {
 public:
  BodyList() = default;
  explicit BodyList(std::vector<HeroBody> names) : names(std::move(names)) {}

  int Len() const { return static_cast<int>(names.size()); }
  // Name i counted from 0; empty out of range.
  HeroBody Entry(int i) const;
  // The body of a weapon row (rows count from 1), after a mod's redirection of the row.
  HeroBody RowEntry(std::int32_t row) const;
  std::optional<HeroBody> WeaponBody(std::int32_t row) const;
  std::optional<ModBody> ModBodyOf(std::string_view body) const;
  bool LacksShieldForm(std::string_view body) const;

  std::vector<std::int32_t> WeaponRows() const;
  std::vector<std::pair<std::int32_t, std::int32_t>> AddedRows() const;
  std::vector<HeroBody> ModBodies() const;
  std::vector<HeroBody> ShieldlessBodies() const;

  BodyList WithWeaponBody(std::int32_t row, HeroBody body) const;
  BodyList WithModBody(HeroBody body, ModBody mod_body) const;
  BodyList WithoutShieldForm(HeroBody body) const;
  BodyList WithAddedRow(std::int32_t row, std::int32_t target) const;
  // All the changes at once: each map is copied at most once, however many changes there are.
  BodyList WithChanges(BodyChanges changes) const;

 private:
  std::vector<HeroBody> names;
  // Shared, never changed once made; absent reads as empty.
  std::shared_ptr<const std::map<std::int32_t, HeroBody>> weapon;
  std::shared_ptr<const std::map<HeroBody, ModBody, std::less<>>> mod;
  std::shared_ptr<const std::map<HeroBody, bool, std::less<>>> bare;
  std::shared_ptr<const std::map<std::int32_t, std::int32_t>> added;
};

// The install's body list text: one name a line, line n the body of weapon row n.
BodyList ParseBodyList(std::span<const std::uint8_t> bytes);
BodyList ParseBodyList(std::string_view text);

// The number by which saves name a shipped body; 1 for any other name.
std::int32_t BodyNumber(std::string_view body);
// Whether the body is one of the shipped bodies that have a number.
bool IsNumberedBody(std::string_view body);
// Whether a shipped body draws its weapon after everything else.
bool WeaponLastBody(std::string_view body);

// The install's body for the weapon in slot 1 (row 1 when the slot is empty).
std::optional<HeroBody> shippedBodyFor(const BodyList& list, const Equipment& equipment);
// The body drawn for the equipment: a mod's body for the weapon row, else the shipped one.
std::optional<HeroBody> HeroBodyFor(const BodyList& list, const Equipment& equipment);
// 1 when the body draws its weapon last, else 2.
int FigureHeldLast(const BodyList& list, const Equipment& equipment);
// The shipped body a save records for `body` when the save holds body number `number`.
HeroBody SavedBody(const BodyList& list, std::string_view body, std::int32_t number);

// The folder of a hero figure: "mmage", "fmage", "mfighter" or "ffighter".
struct FigureDir {
  std::string name;
  bool Mage() const { return name == "mmage" || name == "fmage"; }
  bool Female() const { return name == "ffighter" || name == "fmage"; }
};

// The bare figure that worn items are drawn over.
std::string ItemFigureBasePath(const FigureDir& dir, int n);

enum class FigureStepKind : std::uint8_t {
  Paint = 0,  // paint the item's figure over the figure
  Mask = 1,   // record which pixels belong to the slot without painting
  Skip = 2,   // draw no figure layer for the item
};

struct FigureStep {
  int Slot = 0;            // equipment slot 1..12
  bool Secondary = false;  // the item's secondary figure (slots 4, 8, 9 and 10 have one)
  FigureStepKind Kind = FigureStepKind::Paint;
  friend bool operator==(const FigureStep&, const FigureStep&) = default;
};

// The order in which a figure's worn items are drawn; a slot may appear twice.
std::vector<FigureStep> FigureDrawSteps(const FigureDir& dir, const BodyList& bodies,
                                        const Equipment& equipment);

}  // namespace vellmark::data
