#include "data/npccatalogue.h"

#include "data/humans.h"
#include "data/regnode.h"

namespace vellmark::data {

namespace {

// The archetype sections in the order of ArchetypeFaces.
constexpr std::array<std::string_view, 4> kArchetypeFaceSections = {"MaleFighter", "MaleMage",
                                                                    "FemaleFighter", "FemaleMage"};

constexpr std::int32_t kMaxSpeakerKey = 10000;

std::string figureDir(bool mage, bool female) {
  if (mage) return female ? "fmage" : "mmage";
  return female ? "ffighter" : "mfighter";
}

bool mageDir(std::string_view dir) {
  return dir == "mmage" || dir == "fmage";
}
bool femaleDir(std::string_view dir) {
  return dir == "ffighter" || dir == "fmage";
}

}  // namespace

std::set<std::string> npcFlags(std::string_view text) {
  std::set<std::string> words;
  for (std::string& piece : npcFlagPieces(text)) {
    if (!piece.empty() && piece[0] != '!') words.insert(std::move(piece));
  }
  return words;
}

bool hasKey(const reg::Node& section, std::string_view key) {
  return regChild(&section, key) != nullptr;
}

std::map<std::int32_t, NPCFace> loadNPCFaces(const reg::Reg* registry) {
  std::map<std::int32_t, NPCFace> faces;
  if (registry == nullptr) return faces;
  const reg::Node* root = &registry->Root;
  std::array<int, 4> archetype_faces{};
  for (std::size_t i = 0; i < kArchetypeFaceSections.size(); ++i) {
    archetype_faces[i] = regInt(regSection(root, kArchetypeFaceSections[i]), "Face").value_or(1);
  }
  for (const reg::Node& section : root->Children) {
    if (!section.Dir) continue;
    const auto id = npcSubscript(section.Name);
    if (!id) continue;
    NPCFace f;
    std::set<std::string> words;
    if (const auto flags = regString(&section, "Flags")) {
      f.Tokens = npcTokens(*flags);
      words = npcFlags(*flags);
    }
    const auto face = regInt(&section, "Face");
    const auto picture = regInt(&section, "Picture");
    const auto x = regInt(&section, "PortraitX1");
    const auto y = regInt(&section, "PortraitY1");
    f.Start = hasKey(section, "Start");
    if (words.contains("start")) {
      f.Archetype = true;
      f.ArchetypeFaces = archetype_faces;
    }
    if (picture) {
      f.Class = *picture;
      f.HasClass = true;
    }
    if (x && y) {
      f.WindowX = *x;
      f.WindowY = *y;
      f.HasWindow = true;
    }
    if (face) f.Face = *face;
    if (!words.contains("human") && picture) {
      f.Kind = 2;
    } else if (face) {
      f.Kind = 1;
      f.Dir = figureDir(words.contains("mage"), words.contains("female"));
    }
    faces[*id] = std::move(f);
  }
  return faces;
}

std::optional<NPCFace::Figure> NPCFace::SynthesisedFigure(std::string_view dir, bool force) const {
  if (!Archetype) return std::nullopt;
  const NPCTokens t = Tokens;
  if (!force && t.Has(kTokenMySex | kTokenNotMySex | kTokenMyClass | kTokenNotMyClass)) {
    return std::nullopt;
  }
  bool mage = false;
  if (t.Has(kTokenMage) || (t.Has(kTokenMyClass) && mageDir(dir))) {
    mage = true;
  } else if (t.Has(kTokenNotMyClass)) {
    mage = !mageDir(dir);
  }
  bool female = false;
  if (t.Has(kTokenFemale) || (t.Has(kTokenMySex) && femaleDir(dir))) {
    female = true;
  } else if (t.Has(kTokenNotMySex)) {
    female = !femaleDir(dir);
  }
  const std::size_t index = (female ? 2 : 0) + (mage ? 1 : 0);
  return Figure{figureDir(mage, female), ArchetypeFaces[index], t.Has(kTokenHero)};
}

NPCCatalog LoadNPCCatalog(const reg::Reg* registry) {
  NPCCatalog c;
  c.Defs = std::make_shared<const NPCDefs>(loadNPCDefs(registry));
  c.Faces = loadNPCFaces(registry);
  c.installFaces_ = c.Faces;
  if (registry == nullptr) return c;
  for (const reg::Node& section : registry->Root.Children) {
    if (!section.Dir) continue;
    const auto id = npcSubscript(section.Name);
    if (!id) continue;
    c.Entries.push_back(
        {.ID = *id, .Section = section.Name, .Name = regString(&section, "Name").value_or("")});
  }
  return c;
}

std::optional<NPCEntry> NPCCatalog::Entry(std::int32_t id) const {
  for (const NPCEntry& e : Entries) {
    if (e.ID == id) return e;
  }
  return std::nullopt;
}

NPCCatalog NPCCatalog::WithLayer(const std::vector<NPCLayerRecord>& records) const {
  NPCCatalog out;
  out.Defs = Defs;
  out.installFaces_ = installFaces_;
  for (const NPCEntry& e : Entries) {
    if (!e.Mod.empty()) continue;
    out.Entries.push_back(e);
    const auto it = installFaces_.find(e.ID);
    out.Faces[e.ID] = it == installFaces_.end() ? NPCFace{} : it->second;
  }
  for (const NPCLayerRecord& r : records) {
    out.Entries.push_back(r.Entry);
    out.Faces[r.Entry.ID] = r.Face;
  }
  return out;
}

std::map<std::int32_t, NPCFace> HumanSpeakerFaces(const Collection* humans, std::int32_t me,
                                                  const std::map<std::int32_t, std::int32_t>& remap,
                                                  const std::function<Equipment(int row)>& worn) {
  std::map<std::int32_t, NPCFace> result;
  std::vector<std::pair<std::int32_t, NPCFace>> heroes;  // in row order
  const int rows = humans == nullptr ? 0 : humans->Len();
  for (int row = 1; row < rows; ++row) {
    const std::vector<std::int32_t> params = humans->EntryParams(row);
    const auto identity = HumanServerID(params);
    if (!identity) continue;
    const std::int32_t server = *identity;
    const auto remapped = remap.find(server);
    const bool hero = remapped != remap.end();
    const std::int32_t key = hero ? remapped->second : server;
    if (key < 1 || key > kMaxSpeakerKey) continue;
    const auto def = NewHumanDef(humans->EntryName(row), params);
    if (!def) continue;

    NPCFace f;
    const bool mage = def->TypeID == 23 || def->TypeID == 24;
    const bool female = def->Sex == 1;
    f.Kind = 1;
    f.Dir = figureDir(mage, female);
    f.Face = def->Face;
    if (worn) f.Worn = worn(row);
    f.Tokens = kTokenFace | (female ? kTokenFemale : kTokenNotFemale) |
               (mage ? kTokenMage : kTokenNotMage) |
               (hero ? kTokenNotMe | kTokenHero : kTokenHuman);
    if (hero) {
      heroes.emplace_back(key, std::move(f));
    } else {
      result[key] = std::move(f);
    }
  }
  // Heroes in row order, so that two heroes under one key always join the same way.
  for (auto& [key, face] : heroes) {
    const auto it = result.find(key);
    if (it != result.end()) {
      it->second.Joined = std::make_shared<const NPCFace>(face);
    } else {
      result[key] = std::move(face);
    }
  }
  if (me > 0) {
    NPCFace own;
    own.Tokens = kTokenMe | kTokenHero;
    result[me] = std::move(own);
  }
  return result;
}

}  // namespace vellmark::data
