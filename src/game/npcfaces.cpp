#include <optional>
#include <utility>

#include "data/npcs.h"
#include "data/units.h"
#include "game/definitions.h"
#include "game/gamefiles.h"
#include "gameid/gameid.h"

namespace vellmark::game {

namespace {

// Speakers without a face of their own are drawn as one of the female mages' faces.
constexpr std::int32_t kFallbackFirst = 81;
constexpr std::int32_t kFallbackLast = 335;
constexpr data::NPCTokens kFallbackTokens =
    data::kTokenMage | data::kTokenFemale | data::kTokenHuman | data::kTokenFace;

constexpr data::NPCTokens kCreatureTokens =
    data::kTokenNotHuman | data::kTokenFace | data::kTokenPicture;
constexpr std::int64_t kCreatureWindowWidth = 72;
constexpr std::int64_t kCreatureWindowHeight = 96;

// A window's corners in 64 bits, so that a point near the end of the range cannot overflow.
struct Corners {
  std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  friend bool operator==(const Corners&, const Corners&) = default;
};

Corners cornersOf(const image::Rect& r) {
  return {r.x0, r.y0, r.x1, r.y1};
}

// The server identity of each companion of the town to its party identity. Only the edition's
// own join rows carry a server identity: the town's chapter grants and the mods' joins never
// do. An identity beyond 32 bits is kept as 0, which no speaker key is.
std::map<std::int32_t, std::int32_t> partyIdentities(const data::Table& table) {
  const base::Edition& edition =
      table.Edition ? *table.Edition : base::Game(gameid::GameId::kes1).Edition();
  std::map<std::int32_t, std::int32_t> out;
  for (const base::PartyIdentity& row : edition.JoinRows()) {
    if (row.ServerID == 0) continue;
    out[row.ServerID] =
        std::in_range<std::int32_t>(row.Identity) ? static_cast<std::int32_t>(row.Identity) : 0;
  }
  return out;
}

data::NPCFace fallbackFace(std::int32_t identity) {
  data::NPCFace f;
  f.Kind = 1;
  f.Dir = "fmage";
  f.Face = identity - (kFallbackFirst - 1);
  f.Tokens = kFallbackTokens;
  return f;
}

data::NPCFace creatureFace(const data::UnitDef& def, const PortraitWindowRules& windows) {
  data::NPCFace f;
  f.Kind = 2;
  f.Class = def.TypeID;
  f.HasClass = true;
  f.Face = def.Face;
  f.Tokens = kCreatureTokens;
  Corners window = cornersOf(windows.fallback);
  const auto it = windows.byType.find(def.TypeID);
  if (it != windows.byType.end() && it->second.y != -1) {
    const FacePoint p = it->second;
    window = {p.x, p.y, p.x + kCreatureWindowWidth, p.y + kCreatureWindowHeight};
  }
  // A face cut where the dialogue cuts it anyway needs no window of its own.
  if (window != cornersOf(kAuthoredFaceWindow)) {
    f.WindowX = static_cast<int>(window.x0);
    f.WindowY = static_cast<int>(window.y0);
    f.HasWindow = true;
  }
  return f;
}

}  // namespace

Result<NPCFaces> GameFiles::npcFaceList(const data::Table* table, bool speakers) const {
  if (table == nullptr) return NPCFaces{};
  return npcFaceList(table, speakers, [table](int row) { return RowOutfit(row, *table); });
}

Result<NPCFaces> GameFiles::npcFaceList(const data::Table* table, bool speakers,
                                        const RowOutfitReader& outfit) const {
  if (table == nullptr) return NPCFaces{};
  const NPCFaces& catalogue = table->NPCCatalog->Faces;
  const data::Collection* humans = table->Humans;
  const data::Collection* units = table->Units;
  if (!speakers || !humanSpeakers || (humans == nullptr && units == nullptr)) return catalogue;

  NPCFaces out;
  if (humans != nullptr) {
    std::optional<Error> failure;
    auto worn = [&](int row) {
      if (failure) return data::Equipment{};
      auto e = outfit(row);
      if (!e) {
        failure = e.error();
        return data::Equipment{};
      }
      return *e;
    };
    out = data::HumanSpeakerFaces(humans, heroSpeaker, partyIdentities(*table), worn);
    if (failure) return errs::fail(*failure);
  }

  for (const auto& [id, face] : catalogue) out[id] = face;

  if (fallbackSpeakers) {
    for (std::int32_t id = kFallbackFirst; id <= kFallbackLast; ++id) {
      if (!out.contains(id)) out[id] = fallbackFace(id);
    }
  }

  if (unitSpeakers && units != nullptr) {
    for (int row = 1; row < units->Len(); ++row) {
      const std::vector<std::int32_t> params = units->EntryParams(row);
      const auto speaker = data::UnitServerID(params);
      if (!speaker || *speaker <= 0 || out.contains(*speaker)) continue;
      const std::int32_t id = *speaker;
      const std::string name = units->EntryName(row);
      if (name.empty()) continue;
      const auto def = data::NewUnitDef(name, params);
      if (!def) continue;
      out[id] = creatureFace(*def, portraitWindows);
    }
  }
  return out;
}

}  // namespace vellmark::game
