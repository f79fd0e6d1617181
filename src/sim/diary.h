// The monster diary: kills per unit kind by the human player, folded so look-alike kinds count
// as one, and the knowledge level of a kind the unit card shows.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "errs/errs.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct World;
struct Entity;

// The mission's kind of a unit, by its map unit id.
struct DiaryUnit {
  std::uint16_t Row = 0;
  std::uint8_t Face = 0;
  // The kind's first row when not 0.
  std::uint16_t First = 0;
  bool NoServerKey = false;
  std::uint16_t countRow() const { return First != 0 ? First : Row; }
  friend bool operator==(const DiaryUnit&, const DiaryUnit&) = default;
};

using DiaryUnits = std::map<std::uint16_t, DiaryUnit>;
using DiaryFold = std::map<std::uint16_t, std::uint16_t>;

// The world's diary runtime: the mission's kind table and fold map.
struct Diary {
  // Rows of the mission; 0 or less switches recording off.
  std::int64_t rows = 0;
  std::optional<DiaryUnits> units;
  // Kind index -> the kind index it is counted as.
  std::optional<DiaryFold> first;
  friend bool operator==(const Diary&, const Diary&) = default;
};

struct SavedDiaryOwner {
  bool Player = false;
  EntityID Actor = 0;
  std::uint32_t PlayerID = 0;
  bool IsActor() const { return !Player && PlayerID == 0; }
  friend bool operator==(const SavedDiaryOwner&, const SavedDiaryOwner&) = default;
};

struct SavedDiaryEntry {
  std::int64_t Index = 0;
  std::uint32_t Count = 0;
  std::uint16_t Remaining = 1024;
  friend bool operator==(const SavedDiaryEntry&, const SavedDiaryEntry&) = default;
};

struct SavedDiary {
  SavedDiaryOwner Owner;
  std::int64_t Length = 0;
  // Sorted by Index, no index twice.
  std::vector<SavedDiaryEntry> Entries;
  friend bool operator==(const SavedDiary&, const SavedDiary&) = default;
};

inline constexpr std::uint16_t kDiaryFreshRemaining = 1024;

void SetDiaryUnits(World& w, std::int64_t rows, const std::optional<DiaryUnits>& units);
void SetDiaryFold(World& w, const std::optional<DiaryFold>& fold);
// Rows and both maps of another world; nothing when there is none.
void CopyDiaryUnits(World& w, const World* other);
std::int64_t DiaryRows(const World& w);

std::vector<SavedDiary> SavedDiaries(const World& w);
void SetSavedDiaries(World& w, const std::vector<SavedDiary>& list);
// Validates the owners and the entry order, drops the untouched diaries of player ids, folds
// the rest and stores them. A refused list leaves the world unchanged.
Status ImportOriginalDiaries(World& w, const std::vector<SavedDiary>& list);

std::vector<SavedDiary> FoldDiaryLooks(const World& w, const std::vector<SavedDiary>& list);
std::vector<SavedDiaryEntry> foldDiaryEntries(const World& w,
                                              const std::vector<SavedDiaryEntry>& entries);

// 0..7: how much the human player knows about the unit's kind.
int KnowledgeLevel(const World& w, const Entity& unit);
// Counts the victim's kind when a human of player 1 killed it; run when a unit has just died.
void recordDiaryKill(World& w, const Entity& victim);
void addDiaryKill(World& w, std::int64_t index);

// The count of that index, or 0.
std::uint32_t diaryCount(const SavedDiary& diary, std::int64_t index);

int CompareSavedDiaryOwners(const SavedDiaryOwner& a, const SavedDiaryOwner& b);
std::optional<Error> savedDiaryOwnerFault(const std::vector<SavedDiary>& list);

}  // namespace vellmark::sim
