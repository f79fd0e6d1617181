// The creature spell section (103) of the byte form, and the creature spell window of the saved
// group orders, which repeats a unit's slots.
#include <algorithm>

#include "sim/byteform.h"
#include "sim/byteform_internal.h"
#include "sim/castadmission.h"
#include "sim/creaturecasts.h"
#include "sim/groups.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

constexpr std::uint8_t kCreatureSpellVersion = 103;
constexpr const char* kCreatureSpellRefusal = "malformed creature spell section";
constexpr std::size_t kRecordLen = 28;
constexpr std::size_t kWindow = 120;

// The unit's slots as the window holds them: the three identities, then the three thresholds.
std::array<std::uint8_t, 24> slotWindow(const Entity& e) {
  std::array<std::uint8_t, 24> out{};
  const auto put = [&](std::size_t at, std::uint32_t v) {
    for (std::size_t b = 0; b < 4; ++b) out[at + b] = static_cast<std::uint8_t>(v >> (8 * b));
  };
  for (std::size_t k = 0; k < 3; ++k) {
    put(4 * k, e.CreatureSpells[k].ID);
    put(12 + 4 * k, e.CreatureSpells[k].Threshold);
  }
  return out;
}

const Entity* orderEntity(const World& w, const SavedActorOrder& o) {
  const std::int64_t i = indexOfEntity(w.entities, o.Entity);
  if (i < 0) return nullptr;
  const Entity& e = w.entities[static_cast<std::size_t>(i)];
  return hasCreatureSpells(e) ? &e : nullptr;
}

}  // namespace

std::array<std::uint8_t, 144> maskedOrderRaw(const World& w, const SavedActorOrder& o) {
  std::array<std::uint8_t, 144> raw = o.Raw;
  const Entity* e = orderEntity(w, o);
  if (e == nullptr) return raw;
  const auto window = slotWindow(*e);
  if (std::equal(window.begin(), window.end(), raw.begin() + kWindow)) {
    std::fill(raw.begin() + kWindow, raw.end(), 0);
  }
  return raw;
}

void fillOrderSlotWindows(World& w) {
  if (!w.savedGroups) return;
  for (SavedActorOrder& o : w.savedGroups->Orders) {
    const Entity* e = orderEntity(w, o);
    if (e == nullptr) continue;
    if (std::any_of(o.Raw.begin() + kWindow, o.Raw.end(), [](std::uint8_t b) { return b != 0; })) {
      continue;
    }
    const auto window = slotWindow(*e);
    std::copy(window.begin(), window.end(), o.Raw.begin() + kWindow);
  }
}

Result<Bytes> appendCreatureSpells(const World& w, Bytes form) {
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  std::uint32_t count = 0;
  for (const Entity& e : w.entities) count += hasCreatureSpells(e) ? 1 : 0;
  if (count == 0) return form;
  detail::appendU32(form, count);
  for (const Entity& e : w.entities) {
    if (!hasCreatureSpells(e)) continue;
    detail::appendU32(form, static_cast<std::uint32_t>(e.ID));
    for (const CreatureSpell& s : e.CreatureSpells) {
      detail::appendU32(form, s.ID);
      detail::appendU32(form, s.Threshold);
    }
  }
  return endWrapper(std::move(form), prior, inner_len, kCreatureSpellVersion);
}

Status unmarshalCreatureSpells(World& w, ByteSpan form, bool proven) {
  const Opened o = readWrapper(form, kCreatureSpellVersion);
  const std::size_t len = o.payloadEnd - o.payloadStart;
  if (!o.ok || len < 32) return errs::fail(kCreatureSpellRefusal);
  const std::uint64_t count = bytesio::le32(form.data() + o.payloadStart);
  if (count < 1 || count > 65535 || len != count * kRecordLen + 4) {
    return errs::fail(kCreatureSpellRefusal);
  }
  return commitSection(w, o, form, proven, kCreatureSpellRefusal, [&](World& copy) {
    std::int64_t previous = -1;
    for (std::size_t off = o.payloadStart + 4; off < o.payloadEnd; off += kRecordLen) {
      const std::uint8_t* p = form.data() + off;
      const std::uint32_t id = bytesio::le32(p);
      const std::int64_t at = indexOfEntity(copy.entities, id);
      if (at < 0 || static_cast<std::int64_t>(id) <= previous) return false;
      Entity& e = copy.entities[static_cast<std::size_t>(at)];
      for (std::size_t k = 0; k < 3; ++k) {
        e.CreatureSpells[k] = {.ID = bytesio::le32(p + 4 + 8 * k),
                               .Threshold = bytesio::le32(p + 8 + 8 * k)};
      }
      if (!hasCreatureSpells(e)) return false;
      previous = id;
    }
    fillOrderSlotWindows(copy);
    return true;
  });
}

}  // namespace vellmark::sim
