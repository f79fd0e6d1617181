// The game-form group table in the world's byte form. The table footer carries the groups and
// order records; the containers and the player registry follow in a footer of their own.
#include "sim/groupform.h"

#include <algorithm>
#include <string>

#include "bytesio/bytesio.h"
#include "gofmt/gofmt.h"
#include "sim/byteform_internal.h"
#include "sim/creaturecasts.h"
#include "sim/world.h"

namespace vellmark::sim {

using detail::appendU16;
using detail::appendU32;
using gofmt::errorf;

namespace {

constexpr std::size_t kGroupRecord = 119;
constexpr std::size_t kOrderRecord = 163;
constexpr std::size_t kMemberRecord = 7;
constexpr std::size_t kCellRecord = 2;
constexpr std::size_t kStrikeRecord = 13;
// The header the core form keeps before any footer, and the footer's length word.
constexpr std::size_t kFooterFloor = kHeaderLen + 4;
constexpr std::uint64_t kMaxRegistry = 65535;

void appendReference(Bytes& b, const SavedGroupReference& r) {
  appendU32(b, r.Key);
  appendU16(b, r.Archive);
  b.push_back(r.Class);
  appendU32(b, r.Owner);
}

void appendCells(Bytes& b, const std::vector<std::uint16_t>& cells) {
  appendU32(b, static_cast<std::uint32_t>(cells.size()));
  for (std::uint16_t c : cells) appendU16(b, c);
}

// A stood-down unit keeps the mark only while it stands in a group that marches.
bool standsInFormation(const World& w, const SavedActorOrder& o) {
  if (!o.stoodDown || o.State != 12) return false;
  const auto g = savedGroupOf(w, o.Entity);
  if (!g) return false;
  const std::uint8_t code = w.savedGroups->Groups[*g].AI[ai::kOrder];
  return code == 4 || code == 5;
}

// The section reader: the first fault stops it, and the count of unread bytes is reported.
struct SectionReader {
  bytesio::Reader in;
  std::optional<Error> fault;
  bool short_read = false;

  bool ok() const { return !fault && !short_read; }
  template <class T>
  void read(bool (bytesio::Reader::*load)(T&), T& v) {
    if (ok() && !(in.*load)(v)) short_read = true;
  }
  void u8(std::uint8_t& v) { read(&bytesio::Reader::u8, v); }
  void u16(std::uint16_t& v) { read(&bytesio::Reader::u16, v); }
  void u32(std::uint32_t& v) { read(&bytesio::Reader::u32, v); }
  void fail(const char* text) {
    if (ok()) fault = Error(text);
  }
  // The list's count, or 0 when its records cannot fit in what is left.
  std::uint32_t count(std::size_t record) {
    std::uint32_t n = 0;
    u32(n);
    if (!ok()) return 0;
    if (!detail::countFits(n, record, in.remaining())) {
      fail("sim: saved Group count exceeds payload");
      return 0;
    }
    return n;
  }
  void reference(SavedGroupReference& r) {
    u32(r.Key);
    u16(r.Archive);
    u8(r.Class);
    u32(r.Owner);
  }
  template <std::size_t N>
  void block(std::array<std::uint8_t, N>& out) {
    ByteSpan b;
    if (ok() && !in.bytes(N, b)) short_read = true;
    if (ok()) std::copy(b.begin(), b.end(), out.begin());
  }
  void cells(std::vector<std::uint16_t>& out) {
    const std::uint32_t n = count(kCellRecord);
    out.resize(n);
    for (std::uint16_t& c : out) u16(c);
  }
};

SavedGroup readGroup(SectionReader& r) {
  SavedGroup g;
  std::uint8_t mode = 0;
  r.u32(g.ID);
  r.u32(g.Selector);
  r.u8(mode);
  if (mode > 1) r.fail("sim: invalid Group construction mode");
  g.Authored = mode == 1;
  r.reference(g.Reference);
  r.reference(g.Owner);
  r.block(g.AI);
  r.cells(g.Words);
  r.cells(g.Path);
  const std::uint32_t members = r.count(kMemberRecord);
  for (std::uint32_t i = 0; i < members && r.ok(); ++i) {
    SavedGroupMember m;
    std::uint8_t bound = 0;
    r.u16(m.Archive);
    r.u32(m.Entity);
    r.u8(bound);
    if (bound > 1) r.fail("sim: invalid saved Group member binding");
    m.Bound = bound == 1;
    g.Members.push_back(m);
  }
  return g;
}

SavedActorOrder readOrder(SectionReader& r) {
  SavedActorOrder o;
  std::uint8_t mode = 0;
  std::uint8_t escort = 0;
  r.u32(o.Entity);
  r.u32(o.State);
  r.u8(mode);
  if (mode > 7) r.fail("sim: invalid actor order construction mode");
  r.u8(o.RepairStage);
  r.u32(o.EscortTarget);
  r.u8(escort);
  if (escort > 1) r.fail("sim: invalid saved escort binding mode");
  r.block(o.Raw);
  r.cells(o.Patrol);
  o.Authored = (mode & 1) != 0;
  o.stoodDown = (mode & 2) != 0;
  o.EscortBound = escort == 1;
  if ((mode & 4) != 0) {
    std::uint8_t flags = 0;
    r.u32(o.Strike.Attacker);
    r.u32(o.Strike.Clock);
    r.u16(o.Strike.Away);
    r.u16(o.Strike.Stamp);
    r.u8(flags);
    o.Strike.Held = (flags & 1) != 0;
    o.Strike.Stamped = (flags & 2) != 0;
    if (r.ok() && (flags > 3 || (flags == 0 && o.Strike == SavedStrike{}))) {
      r.fail("sim: invalid actor order strike record");
    }
  }
  return o;
}

// A footer's payload and what lies before it, with the two length refusals of the form.
struct FooterSpan {
  ByteSpan rest;
  ByteSpan payload;
};
Result<FooterSpan> footerSpan(ByteSpan form, const char* truncated, const char* exceeds) {
  if (form.size() < kFooterFloor) return errs::fail(Error(truncated));
  const std::uint64_t len = detail::rd32(form, form.size() - 4);
  if (len > form.size() - kFooterFloor) return errs::fail(Error(exceeds));
  const std::size_t start = form.size() - 4 - static_cast<std::size_t>(len);
  return FooterSpan{form.first(start), form.subspan(start, static_cast<std::size_t>(len))};
}

}  // namespace

bool savedGroupsTravel(const World& w) {
  return w.savedGroups && (w.game.formHoldsConstructedGroups || !groupsAsConstructed(w));
}

Bytes savedGroupsPayload(const World& w) {
  Bytes b;
  if (!savedGroupsTravel(w)) return b;
  const SavedGroupState& t = *w.savedGroups;
  appendU32(b, static_cast<std::uint32_t>(t.Groups.size()));
  for (const SavedGroup& g : t.Groups) {
    appendU32(b, g.ID);
    appendU32(b, g.Selector);
    b.push_back(g.Authored ? 1 : 0);
    appendReference(b, g.Reference);
    appendReference(b, g.Owner);
    b.insert(b.end(), g.AI.begin(), g.AI.end());
    appendCells(b, g.Words);
    appendCells(b, g.Path);
    appendU32(b, static_cast<std::uint32_t>(g.Members.size()));
    for (const SavedGroupMember& m : g.Members) {
      appendU16(b, m.Archive);
      appendU32(b, m.Entity);
      b.push_back(m.Bound ? 1 : 0);
    }
  }
  appendU32(b, static_cast<std::uint32_t>(t.Orders.size()));
  for (const SavedActorOrder& o : t.Orders) {
    const bool strike = !(o.Strike == SavedStrike{});
    appendU32(b, o.Entity);
    appendU32(b, o.State);
    b.push_back(static_cast<std::uint8_t>((o.Authored ? 1 : 0) | (standsInFormation(w, o) ? 2 : 0) |
                                          (strike ? 4 : 0)));
    b.push_back(o.RepairStage);
    appendU32(b, o.EscortTarget);
    b.push_back(o.EscortBound ? 1 : 0);
    const auto raw = maskedOrderRaw(w, o);
    b.insert(b.end(), raw.begin(), raw.end());
    appendCells(b, o.Patrol);
    if (strike) {
      appendU32(b, o.Strike.Attacker);
      appendU32(b, o.Strike.Clock);
      appendU16(b, o.Strike.Away);
      appendU16(b, o.Strike.Stamp);
      b.push_back(static_cast<std::uint8_t>((o.Strike.Held ? 1 : 0) | (o.Strike.Stamped ? 2 : 0)));
    }
  }
  if (t.fresh) b.push_back(t.native ? 2 : 1);
  return b;
}

Result<SplitGroups> splitSavedGroups(ByteSpan form) {
  VM_TRY(FooterSpan f, footerSpan(form, "sim: missing saved Group span",
                                  "sim: saved Group span exceeds payload"));
  if (f.payload.empty()) return SplitGroups{f.rest, std::nullopt};
  SectionReader r{bytesio::Reader(f.payload), std::nullopt, false};
  SavedGroupState t;
  const std::uint32_t groups = r.count(kGroupRecord);
  for (std::uint32_t i = 0; i < groups && r.ok(); ++i) t.Groups.push_back(readGroup(r));
  const std::uint32_t orders = r.count(kOrderRecord);
  for (std::uint32_t i = 0; i < orders && r.ok(); ++i) t.Orders.push_back(readOrder(r));
  if (r.ok() && r.in.remaining() == 1) {
    std::uint8_t mark = 0;
    r.u8(mark);
    if (mark != 1 && mark != 2) {
      r.fail("sim: invalid saved Group construction mark");
    } else {
      t.fresh = true;
      t.native = mark == 2;
    }
  }
  if (!r.ok() || r.in.remaining() != 0) {
    std::string cause = "<nil>";
    if (r.fault) cause = r.fault->message();
    if (r.short_read) cause = "sim: saved Group record runs past the payload";
    return errs::fail(
        errorf("sim: invalid saved Group payload: %s; remaining %d", cause, r.in.remaining()));
  }
  for (const SavedGroup& g : t.Groups) t.HighWater = std::max(t.HighWater, g.ID);
  return SplitGroups{f.rest, std::move(t)};
}

Bytes savedGroupPlayerPayload(const World& w) {
  Bytes b;
  if (!savedGroupsTravel(w)) return b;
  const SavedGroupState& t = *w.savedGroups;
  std::uint32_t highest = 0;
  for (const SavedGroup& g : t.Groups) highest = std::max(highest, g.ID);
  if (!t.PlayersPresent && t.HighWater <= highest) return b;
  b.push_back(t.PlayersPresent ? 1 : 0);
  appendU32(b, t.HighWater);
  appendU32(b, static_cast<std::uint32_t>(t.Players.size()));
  for (const SavedGroupPlayer& p : t.Players) {
    appendU32(b, p.ID);
    appendU32(b, p.Slot);
  }
  if (!t.PlayersPresent) {
    appendU32(b, 0);
    return b;
  }
  std::vector<SavedGroupContainer> containers;
  containers.reserve(t.Groups.size());
  for (const SavedGroup& g : t.Groups) containers.push_back({g.ID, g.ContainerID});
  std::stable_sort(containers.begin(), containers.end(),
                   [](const SavedGroupContainer& a, const SavedGroupContainer& c) {
                     return a.GroupID < c.GroupID;
                   });
  appendU32(b, static_cast<std::uint32_t>(containers.size()));
  for (const SavedGroupContainer& c : containers) {
    appendU32(b, c.GroupID);
    appendU32(b, c.PlayerID);
  }
  return b;
}

Result<SplitGroupPlayers> splitSavedGroupPlayerSection(ByteSpan form) {
  VM_TRY(FooterSpan f, footerSpan(form, "sim: truncated saved Player container footer",
                                  "sim: saved Player container span exceeds payload"));
  const ByteSpan p = f.payload;
  if (p.empty()) return SplitGroupPlayers{f.rest, std::nullopt};
  if (p.size() < 13 || p[0] > 1) {
    return errs::fail(Error("sim: invalid saved Player container presence or header"));
  }
  SavedGroupPlayerSection s;
  s.present = p[0] == 1;
  s.highWater = detail::rd32(p, 1);
  const std::uint64_t players = detail::rd32(p, 5);
  if (players > kMaxRegistry || p.size() - 9 < 8 * players + 4) {
    return errs::fail(Error("sim: saved Player count exceeds payload or limit"));
  }
  std::size_t off = 9;
  for (std::uint64_t i = 0; i < players; ++i, off += 8) {
    s.players.push_back({detail::rd32(p, off), detail::rd32(p, off + 4)});
  }
  const std::uint64_t containers = detail::rd32(p, off);
  off += 4;
  if (containers > kMaxRegistry || 8 * containers != p.size() - off) {
    return errs::fail(Error("sim: saved Group container count does not match payload or limit"));
  }
  for (std::uint64_t i = 0; i < containers; ++i, off += 8) {
    const SavedGroupContainer c{detail::rd32(p, off), detail::rd32(p, off + 4)};
    if (c.GroupID == 0 || (!s.containers.empty() && c.GroupID <= s.containers.back().GroupID)) {
      return errs::fail(Error("sim: saved Group container mappings are not strictly ordered"));
    }
    s.containers.push_back(c);
  }
  if (!s.present && (!s.players.empty() || !s.containers.empty())) {
    return errs::fail(Error("sim: absent saved Player registry carries identities"));
  }
  return SplitGroupPlayers{f.rest, std::move(s)};
}

Bytes savedFormationsPayload(const World& w) {
  Bytes b;
  if (!savedGroupsTravel(w) || !w.savedGroups->FormationsPresent) return b;
  const SavedGroupState& t = *w.savedGroups;
  appendU32(b, static_cast<std::uint32_t>(t.Formations.size()));
  for (const SavedPlayerFormation& f : t.Formations) {
    appendU32(b, f.PlayerID);
    const auto command = static_cast<std::uint16_t>(f.CommandID);
    b.push_back(static_cast<std::uint8_t>(command));
    b.push_back(static_cast<std::uint8_t>(command >> 8));
    appendU32(b, f.TriggerID);
    b.push_back(f.Mode);
  }
  std::vector<SavedGroupOwner> owners;
  owners.reserve(t.Groups.size());
  for (const SavedGroup& g : t.Groups) owners.push_back({g.ID, g.OwnerID});
  std::stable_sort(
      owners.begin(), owners.end(),
      [](const SavedGroupOwner& a, const SavedGroupOwner& c) { return a.GroupID < c.GroupID; });
  appendU32(b, static_cast<std::uint32_t>(owners.size()));
  for (const SavedGroupOwner& o : owners) {
    appendU32(b, o.GroupID);
    appendU32(b, o.PlayerID);
  }
  return b;
}

Result<SplitFormations> splitSavedFormations(ByteSpan form) {
  const char* bad = "sim: invalid Player formation footer";
  VM_TRY(FooterSpan f, footerSpan(form, bad, bad));
  const ByteSpan p = f.payload;
  if (p.empty()) return SplitFormations{f.rest, std::nullopt};
  if (p.size() < 8) return errs::fail(Error(bad));
  const std::uint64_t count = detail::rd32(p, 0);
  if (count > kMaxRegistry || p.size() - 4 < 11 * count + 4) return errs::fail(Error(bad));
  SavedFormationSection s;
  std::size_t off = 4;
  for (std::uint64_t i = 0; i < count; ++i, off += 11) {
    SavedPlayerFormation fm;
    fm.PlayerID = detail::rd32(p, off);
    fm.CommandID = static_cast<std::int16_t>(p[off + 4] | p[off + 5] << 8);
    fm.TriggerID = detail::rd32(p, off + 6);
    fm.Mode = p[off + 10];
    s.formations.push_back(fm);
  }
  const std::uint64_t groups = detail::rd32(p, off);
  off += 4;
  if (groups > kMaxRegistry || 8 * groups != p.size() - off) return errs::fail(Error(bad));
  for (std::uint64_t i = 0; i < groups; ++i, off += 8) {
    s.owners.push_back({detail::rd32(p, off), detail::rd32(p, off + 4)});
  }
  return SplitFormations{f.rest, std::move(s)};
}

Status applySavedGroupPlayerSection(std::optional<SavedGroupState>& table,
                                    const std::optional<SavedGroupPlayerSection>& section) {
  if (!section) return {};
  if (!table) return errs::fail(Error("sim: saved Player containers lack their Group registry"));
  SavedGroupState& t = *table;
  std::uint32_t highest = 0;
  for (const SavedGroup& g : t.Groups) highest = std::max(highest, g.ID);
  if (!section->present && section->highWater <= highest) {
    return errs::fail(Error("sim: redundant absent Player container section"));
  }
  t.Players = section->players;
  t.PlayersPresent = section->present;
  t.HighWater = section->highWater;
  if (section->present) {
    if (section->containers.size() != t.Groups.size()) {
      return errs::fail(Error("sim: saved Player containers do not cover every Group"));
    }
    for (SavedGroup& g : t.Groups) {
      const auto it = std::lower_bound(
          section->containers.begin(), section->containers.end(), g.ID,
          [](const SavedGroupContainer& c, std::uint32_t id) { return c.GroupID < id; });
      if (it == section->containers.end() || it->GroupID != g.ID) {
        return errs::fail(Error("sim: saved Player container mapping names another Group"));
      }
      g.ContainerID = it->PlayerID;
    }
  }
  if (auto err = savedGroupPlayersFault(t)) return errs::fail(std::move(*err));
  return {};
}

}  // namespace vellmark::sim
