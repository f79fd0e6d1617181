// The byte-form sections of the players' autocast settings (121) and automatic-healing
// policies (96).
#include "gofmt/gofmt.h"
#include "sim/autocast.h"
#include "sim/byteform.h"
#include "sim/byteform_internal.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

constexpr std::uint8_t kAutoCastVersion = 121;
constexpr std::uint8_t kAutoHealingVersion = 96;
constexpr const char* kAutoCastRefusal = "malformed automatic-casting section";
constexpr const char* kAutoHealingRefusal = "malformed autohealing save section";
constexpr std::size_t kAutoHealingLeast = 46;

}  // namespace

Result<Bytes> appendAutoCastSettings(const World& w, Bytes form) {
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  for (std::uint32_t slot = 0; slot < std::uint32_t{kPlayerSlots}; ++slot) {
    if (!AutoCastStored(w, slot)) continue;
    form.push_back(static_cast<std::uint8_t>(slot));
    form.push_back(w.autoCastSetting[slot]);
  }
  if (form.size() == inner_len) return form;
  return endWrapper(std::move(form), prior, inner_len, kAutoCastVersion);
}

Status unmarshalAutoCastSettings(World& w, ByteSpan form, bool proven) {
  const Opened o = readWrapper(form, kAutoCastVersion);
  const std::size_t len = o.payloadEnd - o.payloadStart;
  if (!o.ok || len < 2 || len > 101) return errs::fail(kAutoCastRefusal);
  std::array<std::uint8_t, kPlayerSlots> settings{};
  std::int32_t previous = -1;
  for (std::size_t off = o.payloadStart; off + 1 < o.payloadEnd; off += 2) {
    const std::uint8_t slot = form[off], setting = form[off + 1];
    if (slot > 49 || slot <= previous || setting >= 64 || autoCastLevel(setting) == 0) {
      return errs::fail(kAutoCastRefusal);
    }
    settings[slot] = setting;
    previous = slot;
  }
  return commitSection(w, o, form, proven, kAutoCastRefusal, [&](World& copy) {
    copy.autoCastSetting = settings;
    return true;
  });
}

Result<Bytes> appendAutoHealing(const World& w, Bytes form) {
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  std::uint8_t count = 0;
  for (const AutoHealingPolicy& p : w.autoHealing) count += p.Present ? 1 : 0;
  if (count == 0) return form;
  form.push_back(count);
  for (std::uint32_t slot = 0; slot < std::uint32_t{kPlayerSlots}; ++slot) {
    if (!w.autoHealing[slot].Present) continue;
    form.push_back(static_cast<std::uint8_t>(slot));
    detail::appendU32(form, w.autoHealing[slot].Percent);
  }
  return endWrapper(std::move(form), prior, inner_len, kAutoHealingVersion);
}

Status unmarshalAutoHealing(World& w, ByteSpan form, bool proven) {
  if (form.size() < kAutoHealingLeast) {
    return errs::fail(gofmt::errorf("sim: byte form truncated: autohealing header needs %d bytes",
                                    kAutoHealingLeast));
  }
  const Opened o = readWrapper(form, kAutoHealingVersion);
  const std::size_t len = o.payloadEnd - o.payloadStart;
  if (!o.ok || len < 6 || len > 251) return errs::fail(kAutoHealingRefusal);
  const std::size_t count = form[o.payloadStart];
  if (count < 1 || count > 50 || len != 5 * count + 1) return errs::fail(kAutoHealingRefusal);
  std::array<AutoHealingPolicy, kPlayerSlots> policies{};
  std::int32_t previous = -1;
  for (std::size_t off = o.payloadStart + 1; off < o.payloadEnd; off += 5) {
    const std::uint8_t slot = form[off];
    if (slot > 49 || slot <= previous) return errs::fail(kAutoHealingRefusal);
    policies[slot] = {.Present = true, .Percent = bytesio::le32(form.data() + off + 1)};
    previous = slot;
  }
  return commitSection(w, o, form, proven, kAutoHealingRefusal, [&](World& copy) {
    copy.autoHealing = policies;
    return true;
  });
}

}  // namespace vellmark::sim
