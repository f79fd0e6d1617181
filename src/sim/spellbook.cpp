// A unit's spell book: its check against the spells the unit knows, and learning a spell.
#include <algorithm>
#include <utility>

#include "bytesio/bytesio.h"
#include "exact/exact.h"
#include "gofmt/gofmt.h"
#include "sim/items_ops.h"
#include "sim/spellbook.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

// Spells 0, 30 and 31, which no slot holds.
constexpr std::uint32_t kOutsideSlots = 0xC0000001u;

}  // namespace

std::optional<Error> validateSpellbook(std::uint32_t known, const Spellbook& book) {
  if (book.State > 4) return gofmt::errorf("invalid spellbook state %d", book.State);
  const auto slot = [&book](int spell) -> const BookSlot& {
    return *Slot(book, static_cast<std::uint16_t>(spell));
  };
  if (book.State == 0) {
    for (int n = 1; n <= kBookSlots + 1; ++n) {
      if (slot(n) != BookSlot{}) return Error("legacy spellbook has instance parameters");
    }
    return std::nullopt;
  }
  const bool past = book.State == 3 || book.State == 4;
  const bool outside = (known & kOutsideSlots) != 0;
  const bool slotted = (known & 0x3FFFFFFEu) != 0;
  if (past != outside || ((book.State == 1 || book.State == 4) && slotted)) {
    return gofmt::errorf("invalid source spellbook membership %#x", known);
  }
  for (int n = 1; n <= kBookSlots + 1; ++n) {
    if ((known >> n & 1u) == 0 && slot(n) != BookSlot{}) {
      return gofmt::errorf("unlearned spell %d has parameters", n);
    }
  }
  return std::nullopt;
}

std::optional<Error> decodeSpellbook(std::span<const std::uint8_t> field, std::uint32_t known,
                                     Spellbook& book) {
  book = Spellbook{};
  if (field.size() < kBookFieldSize) return Error("sim: spellbook field is truncated");
  book.State = field[0];
  for (std::size_t k = 0; k < book.Slots.size(); ++k) {
    const std::uint8_t* p = field.data() + 1 + 4 * k;
    book.Slots[k] = BookSlot{.Range = p[0], .Defensive = p[1], .ManaCost = bytesio::le16(p + 2)};
  }
  if ((book.State == 3 || book.State == 4) && (known & kOutsideSlots) == 0) {
    book.State = book.State == 3 ? 2 : 1;
  }
  return validateSpellbook(known, book);
}

void LearnBookSpell(Entity& unit, std::uint16_t spell, std::span<const SpellRule> rows) {
  const bool slotted = spell >= 1 && spell <= kBookSlots + 1;
  const std::uint8_t state = unit.Book.State;
  const bool bit_only = state == 0 || ((state == 3 || state == 4) && !slotted);
  if (bit_only) {
    if (spell < 32) unit.KnownSpells |= 1U << spell;
    return;
  }
  if (!HasInstances(unit.Book) || !slotted) return;
  if ((unit.KnownSpells >> spell & 1U) != 0) return;
  const SpellRule* row = firstSpellRow(rows, spell);
  if (row == nullptr) return;
  *Slot(unit.Book, spell) = BookSlot{.Range = row->MaxRange,
                                     .Defensive = static_cast<std::uint8_t>(row->Defensive ? 1 : 0),
                                     .ManaCost = exact::wrapUint16(row->ManaCost)};
  unit.KnownSpells |= 1U << spell;
}

const BookSlot* Slot(const Spellbook& book, std::uint16_t spell) {
  if (spell < 1 || spell > kBookSlots + 1) return nullptr;
  return spell == kBookSlots + 1 ? &book.Beyond : &book.Slots[spell - 1u];
}

BookSlot* Slot(Spellbook& book, std::uint16_t spell) {
  return const_cast<BookSlot*>(Slot(std::as_const(book), spell));
}

bool HasInstances(const Spellbook& book) {
  return book.State == 2 || book.State == 3;
}

bool WirePresent(const Spellbook& book, std::uint32_t known) {
  return HasInstances(book) || (book.State == 0 && known != 0);
}

namespace {

void appendSlotJSON(std::string& out, const BookSlot& slot) {
  out += gofmt::sprintf(R"({"Range":%d,"Defensive":%d,"ManaCost":%d})", slot.Range, slot.Defensive,
                        slot.ManaCost);
}

}  // namespace

std::string MarshalJSON(const Spellbook& book) {
  std::string out = gofmt::sprintf(R"({"State":%d,"Slots":[)", book.State);
  for (std::size_t i = 0; i < book.Slots.size(); ++i) {
    if (i > 0) out += ',';
    appendSlotJSON(out, book.Slots[i]);
  }
  out += ']';
  if (book.Beyond != BookSlot{}) {
    out += R"(,"Beyond":[)";
    appendSlotJSON(out, book.Beyond);
    out += ']';
  }
  out += '}';
  return out;
}

namespace {

constexpr std::uint8_t kFirstSpellGame = 0;
constexpr std::uint8_t kSecondSpellGame = 1;
constexpr std::uint8_t kBookKind = 5;
constexpr std::uint16_t kMostBookSpell = 31;

}  // namespace

bool IsBook(std::uint8_t spell_game, const shopitem::ItemInstance& item) {
  if (spell_game == kFirstSpellGame) return item.Kind == kBookKind;
  if (spell_game == kSecondSpellGame) {
    return (item.Code >> 8 & 0xF) == 14 && (item.Code & 0x80) != 0 && item.Code < 4096;
  }
  return false;
}

std::pair<std::uint16_t, bool> BookSpell(std::uint8_t spell_game,
                                         const shopitem::ItemInstance& item) {
  if (!IsBook(spell_game, item)) return {0, false};
  std::uint32_t spell = item.Code & 127;
  if (spell_game == kFirstSpellGame) {
    const auto teaches = [](const ItemEffect& fx) { return fx.Kind == kEffectLearnedSpell; };
    if (std::ranges::count_if(item.Effects, teaches) != 1) return {0, false};
    spell = std::ranges::find_if(item.Effects, teaches)->Operand;
  }
  if (spell < 1 || spell > kMostBookSpell) return {0, false};
  return {static_cast<std::uint16_t>(spell), true};
}

}  // namespace vellmark::sim
