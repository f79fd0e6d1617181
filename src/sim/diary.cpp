// The monster diary: the kind table, kill recording, folding, knowledge levels and the diaries
// carried by saves.
#include "sim/diary.h"

#include <algorithm>
#include <set>

#include "gofmt/gofmt.h"
#include "sim/lifestate.h"
#include "sim/world.h"

namespace vellmark::sim {

using gofmt::errorf;

namespace {

// The second game's rule; every other value reads as the first game's.
bool secondGameRule(const World& w) {
  return w.game.diary == 1;
}

std::uint32_t countCap(const World& w) {
  return w.game.diaryCap() == 0 ? 17 : w.game.diaryCap();
}

// The unit's kind from its game-form binding, else from the mission's kind table.
std::optional<DiaryUnit> unitKind(const World& w, const Entity& e) {
  if (e.SourceBinding.Class != 0) {
    return DiaryUnit{static_cast<std::uint16_t>(e.SourceBinding.TokenRow & 0xFF),
                     e.SourceBinding.Face, 0, false};
  }
  if (!w.diary.units) return std::nullopt;
  auto it = w.diary.units->find(e.MapUnitID);
  if (it == w.diary.units->end() || it->second.Row >= 256) return std::nullopt;
  return it->second;
}

// The kind as the knowledge level reads it: the per-game validity test applied.
std::optional<DiaryUnit> knownKind(const World& w, const Entity& e) {
  if (!secondGameRule(w)) {
    if (e.TypeID < 64 || e.TypeID > 80) return std::nullopt;
    auto kind = unitKind(w, e);
    if (!kind || kind->Face < 1 || kind->Face > 4 || kind->countRow() < 64) return std::nullopt;
    return kind;
  }
  auto kind = unitKind(w, e);
  if (!kind || kind->NoServerKey) return std::nullopt;
  return kind;
}

bool killCounts(const World& w, const Entity& victim, const DiaryUnit& kind,
                std::int64_t index) {
  if (!secondGameRule(w)) return !(victim.Humanoid && index > 63);
  return !kind.NoServerKey;
}

const SavedDiary* playerDiary(const std::vector<SavedDiary>& list) {
  for (const SavedDiary& d : list) {
    if (d.Owner.Player) return &d;
  }
  return nullptr;
}

bool foldsIndex(std::int64_t index) {
  return index >= 0 && index <= 0xFFFF;
}

std::optional<Error> entryOrderFault(const std::vector<SavedDiary>& list) {
  for (const SavedDiary& d : list) {
    for (std::size_t i = 1; i < d.Entries.size(); ++i) {
      if (d.Entries[i - 1].Index >= d.Entries[i].Index) {
        return errorf("sim: carried diary entries are not in strictly ascending index order "
                      "(%d after %d)",
                      d.Entries[i].Index, d.Entries[i - 1].Index);
      }
    }
  }
  return std::nullopt;
}

}  // namespace

void SetDiaryUnits(World& w, std::int64_t rows, const std::optional<DiaryUnits>& units) {
  w.diary.rows = rows;
  w.diary.units = units;
}

void SetDiaryFold(World& w, const std::optional<DiaryFold>& fold) {
  w.diary.first = fold;
}

void CopyDiaryUnits(World& w, const World* other) {
  if (other == nullptr) return;
  w.diary = other->diary;
}

std::int64_t DiaryRows(const World& w) {
  return w.diary.rows;
}

std::vector<SavedDiary> SavedDiaries(const World& w) {
  return w.savedDiaries;
}

void SetSavedDiaries(World& w, const std::vector<SavedDiary>& list) {
  w.savedDiaries = list;
}

std::uint32_t diaryCount(const SavedDiary& diary, std::int64_t index) {
  auto it = std::lower_bound(
      diary.Entries.begin(), diary.Entries.end(), index,
      [](const SavedDiaryEntry& e, std::int64_t i) { return e.Index < i; });
  return it != diary.Entries.end() && it->Index == index ? it->Count : 0;
}

int KnowledgeLevel(const World& w, const Entity& unit) {
  if (unit.Owner == 1) return 7;
  auto kind = knownKind(w, unit);
  if (!kind) return 0;
  const SavedDiary* diary = playerDiary(w.savedDiaries);
  if (diary == nullptr) return 0;
  std::uint32_t n = diaryCount(*diary, kind->countRow());
  return n > 15 ? 7 : static_cast<int>(n / 2);
}

void recordDiaryKill(World& w, const Entity& victim) {
  if (w.diary.rows <= 0 || !victim.HasKillCredit) return;
  std::int64_t k = indexOfEntity(w.entities, victim.KillCreditSource);
  if (k < 0) return;
  const Entity& killer = w.entities[static_cast<std::size_t>(k)];
  if (killer.TypeID < 33 || killer.TypeID > 63 || Dead(killer) || killer.Owner != 1) return;
  auto kind = unitKind(w, victim);
  if (!kind) return;
  std::int64_t index = kind->countRow();
  if (index >= w.diary.rows) return;
  if (killCounts(w, victim, *kind, index)) addDiaryKill(w, index);
}

void addDiaryKill(World& w, std::int64_t index) {
  auto it = std::find_if(w.savedDiaries.begin(), w.savedDiaries.end(),
                         [](const SavedDiary& d) { return d.Owner.Player; });
  if (it == w.savedDiaries.end()) {
    w.savedDiaries.push_back(SavedDiary{SavedDiaryOwner{true, 0, 0}, w.diary.rows, {}});
    it = w.savedDiaries.end() - 1;
  }
  if (index >= it->Length) return;
  std::vector<SavedDiaryEntry>& entries = it->Entries;
  auto at = std::lower_bound(entries.begin(), entries.end(), index,
                             [](const SavedDiaryEntry& e, std::int64_t i) { return e.Index < i; });
  if (at == entries.end() || at->Index != index) {
    at = entries.insert(at, SavedDiaryEntry{index, 0, kDiaryFreshRemaining});
  }
  if (at->Remaining != 0) --at->Remaining;
  if (at->Count < countCap(w)) ++at->Count;
}

std::vector<SavedDiaryEntry> foldDiaryEntries(const World& w,
                                              const std::vector<SavedDiaryEntry>& entries) {
  if (!w.diary.first) return entries;
  const DiaryFold& fold = *w.diary.first;
  auto target = [&](std::int64_t index) -> std::optional<std::int64_t> {
    if (!foldsIndex(index)) return std::nullopt;
    auto it = fold.find(static_cast<std::uint16_t>(index));
    if (it == fold.end()) return std::nullopt;
    return it->second;
  };
  std::set<std::int64_t> targets;
  for (const SavedDiaryEntry& e : entries) {
    if (auto t = target(e.Index)) targets.insert(*t);
  }
  if (targets.empty()) return entries;
  struct Tally {
    std::uint64_t count = 0;
    std::uint64_t spent = 0;
  };
  std::map<std::int64_t, Tally> tallies;
  std::vector<SavedDiaryEntry> out;
  for (const SavedDiaryEntry& e : entries) {
    std::int64_t key = target(e.Index).value_or(e.Index);
    if (!targets.contains(key)) {
      out.push_back(e);
      continue;
    }
    Tally& t = tallies[key];
    t.count += e.Count;
    if (e.Remaining < kDiaryFreshRemaining) t.spent += kDiaryFreshRemaining - e.Remaining;
  }
  const std::uint64_t cap = countCap(w);
  for (std::int64_t key : targets) {
    const Tally& t = tallies[key];
    SavedDiaryEntry e;
    e.Index = key;
    e.Count = static_cast<std::uint32_t>(std::min(t.count, cap));
    e.Remaining = t.spent >= kDiaryFreshRemaining
                      ? 0
                      : static_cast<std::uint16_t>(kDiaryFreshRemaining - t.spent);
    out.push_back(e);
  }
  std::stable_sort(out.begin(), out.end(), [](const SavedDiaryEntry& a, const SavedDiaryEntry& b) {
    return a.Index < b.Index;
  });
  return out;
}

std::vector<SavedDiary> FoldDiaryLooks(const World& w, const std::vector<SavedDiary>& list) {
  if (!w.diary.first || w.diary.first->empty()) return list;
  std::vector<SavedDiary> out = list;
  for (SavedDiary& d : out) d.Entries = foldDiaryEntries(w, d.Entries);
  return out;
}

Status ImportOriginalDiaries(World& w, const std::vector<SavedDiary>& list) {
  if (auto fault = savedDiaryOwnerFault(list)) return errs::fail(*fault);
  // Every later count lookup is a binary search of the entries.
  if (auto fault = entryOrderFault(list)) return errs::fail(*fault);
  std::vector<SavedDiary> kept;
  for (const SavedDiary& d : list) {
    if (d.Owner.PlayerID != 0 && d.Entries.empty() && d.Length == w.diary.rows) continue;
    kept.push_back(d);
  }
  w.savedDiaries = FoldDiaryLooks(w, kept);
  return {};
}

int CompareSavedDiaryOwners(const SavedDiaryOwner& a, const SavedDiaryOwner& b) {
  auto rank = [](const SavedDiaryOwner& o) -> std::pair<int, std::uint32_t> {
    if (o.Player) return {0, 0};
    if (o.PlayerID != 0) return {1, o.PlayerID};
    return {2, o.Actor};
  };
  auto ra = rank(a);
  auto rb = rank(b);
  if (ra < rb) return -1;
  return ra == rb ? 0 : 1;
}

std::optional<Error> savedDiaryOwnerFault(const std::vector<SavedDiary>& list) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    const SavedDiaryOwner& o = list[i].Owner;
    if (o.Player && (o.Actor != 0 || o.PlayerID != 0)) {
      return errorf("sim: carried Player diary carries a nonzero Actor id");
    }
    if (o.PlayerID != 0 && o.Actor != 0) {
      return errorf("sim: carried diary of Player %d carries a nonzero Actor id", o.PlayerID);
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (!(list[j].Owner == o)) continue;
      if (o.Player) return errorf("sim: carried diaries have two Player owners");
      if (o.PlayerID != 0) {
        return errorf("sim: carried diaries have duplicate owner Player %d", o.PlayerID);
      }
      return errorf("sim: carried diaries have duplicate owner entity %d", o.Actor);
    }
  }
  return std::nullopt;
}

}  // namespace vellmark::sim
