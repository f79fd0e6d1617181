#include "data/classes.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>
#include <variant>

#include "data/regnode.h"
#include "gofmt/gofmt.h"

namespace vellmark::data {

struct ClassAccess {
  template <class R>
  static void setBase(R& record, std::string base) {
    record.base_ = std::move(base);
  }
};

std::string KeyKind::String() const {
  switch (value) {
    case 0:
      return "int";
    case 1:
      return "str";
    case 2:
      return "array";
    default:
      return "kind?";
  }
}

namespace {

using Ints = std::vector<std::int32_t>;
using Value = std::variant<std::int32_t, std::string, Ints>;
using Slot = std::optional<Value>;

template <class R>
using Field = std::variant<std::int32_t R::*, std::string R::*, Ints R::*>;

template <class R>
struct KeyRow {
  std::string_view name;
  KeyKind kind;
  Field<R> ptr;
};

template <class R>
KeyRow<R> intKey(std::string_view name, std::int32_t R::*p) {
  return {name, kKeyInt, p};
}
template <class R>
KeyRow<R> strKey(std::string_view name, std::string R::*p) {
  return {name, kKeyStr, p};
}
template <class R>
KeyRow<R> arrayKey(std::string_view name, Ints R::*p) {
  return {name, kKeyArray, p};
}

struct KeyDefault {
  std::string_view key;
  std::int32_t value = 0;
  bool noInherit = false;
};

struct FixedLen {
  std::string_view key;
  std::int64_t n = 0;
};

struct AnimPair {
  std::string_view time;
  std::string_view frame;
};

struct MaskRule {
  std::string_view key;  // empty: no rule
  std::string_view width;
  std::string_view height;
};

struct RegistrySpec {
  std::string_view countKey;
  std::string_view sectionPrefix;
  std::string_view folder;
  bool fileIndexed = false;
  bool inherits = false;
  std::vector<FixedLen> fixed;
  std::vector<AnimPair> pairs;
  MaskRule mask;
};

const reg::Node* findChild(const reg::Node* node, std::string_view name) {
  return regChild(node, name);
}

const reg::Node* findSection(const reg::Node* node, std::string_view name) {
  return regSection(node, name);
}

enum class ReadResult { found, wrongKind, missing };

struct KeyRead {
  ReadResult result = ReadResult::missing;
  const reg::Node* node = nullptr;
};

KeyRead readKey(const reg::Node* section, std::string_view key, KeyKind kind) {
  const reg::Node* child = findChild(section, key);
  if (child == nullptr) return {};
  if (child->Dir) return {ReadResult::wrongKind, child};
  bool ok = false;
  switch (kind.value) {
    case 0:
      ok = child->Type == reg::TypeInt;
      break;
    case 1:
      ok = child->Type == reg::TypeString;
      break;
    case 2:
      ok = child->Type == reg::TypeIntArray ||
           (child->Type == reg::TypeString && child->Str.empty());
      break;
    default:
      break;
  }
  return {ok ? ReadResult::found : ReadResult::wrongKind, child};
}

Value valueOf(const reg::Node& node, KeyKind kind) {
  switch (kind.value) {
    case 0:
      return node.Int;
    case 1:
      return node.Str;
    default:
      return node.Type == reg::TypeIntArray ? node.Ints : Ints{};
  }
}

Result<std::int32_t> globalCount(const reg::Node& root, std::string_view key) {
  const KeyRead r = readKey(findSection(&root, "Global"), key, kKeyInt);
  switch (r.result) {
    case ReadResult::missing:
      return errs::fail(gofmt::sprintf("Global: %s: missing", key));
    case ReadResult::wrongKind:
      return errs::fail(gofmt::sprintf("Global: %s: wrong kind, want int", key));
    case ReadResult::found:
      break;
  }
  return r.node->Int;
}

struct SpriteEnv {
  std::string_view countKey;
  std::string_view sectionPrefix;
  std::string_view folder;
  bool fileIndexed = false;
  bool inherits = false;
  const reg::Node* files = nullptr;
  std::int32_t fileCount = 0;

  // The art base path of a section from its resolved File value.
  Result<std::string> base(std::string_view section, const Slot& file) const {
    if (!file) return std::string();
    if (fileIndexed) {
      const std::int32_t i = std::get<std::int32_t>(*file);
      if (i < 0 || i >= fileCount) {
        return errs::fail(
            gofmt::sprintf("%s: File: index %d is outside [0, %d)", section, i, fileCount));
      }
      const std::string key = gofmt::sprintf("File%d", i);
      const KeyRead r = readKey(files, key, kKeyStr);
      if (r.result != ReadResult::found) {
        return errs::fail(gofmt::sprintf("%s: File: [Files] has no entry %s", section, key));
      }
      if (r.node->Str.empty()) {
        return errs::fail(gofmt::sprintf("%s: File: [Files] entry %s is empty", section, key));
      }
      return std::string(folder) + regPath(r.node->Str);
    }
    const std::string& name = std::get<std::string>(*file);
    if (name.empty()) return std::string();
    return std::string(folder) + regPath(name);
  }
};

Result<SpriteEnv> newSpriteEnv(const reg::Node& root, const RegistrySpec& spec) {
  SpriteEnv env{spec.countKey, spec.sectionPrefix, spec.folder, spec.fileIndexed, spec.inherits};
  if (spec.fileIndexed) {
    VM_TRY(env.fileCount, globalCount(root, "FileCount"));
    env.files = findSection(&root, "Files");
  }
  return env;
}

template <class R>
int keyIndex(const std::vector<KeyRow<R>>& keys, std::string_view name) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

std::int64_t listLength(const Slot& v) {
  return v ? static_cast<std::int64_t>(std::get<Ints>(*v).size()) : 0;
}

using LengthCheck = std::function<Status(std::string_view section, const std::vector<Slot>&)>;

// The checks whose keys are all keys of the record; the others are left out.
template <class R>
std::vector<LengthCheck> lengthChecks(const std::vector<KeyRow<R>>& keys,
                                      const RegistrySpec& spec) {
  std::vector<LengthCheck> checks;
  for (const FixedLen& f : spec.fixed) {
    const int k = keyIndex(keys, f.key);
    if (k < 0) continue;
    checks.push_back([f, k](std::string_view section, const std::vector<Slot>& v) -> Status {
      const std::int64_t n = listLength(v[static_cast<std::size_t>(k)]);
      if (n > 0 && n != f.n) {
        return errs::fail(gofmt::sprintf("%s: %s: length %d, want %d", section, f.key, n, f.n));
      }
      return {};
    });
  }
  for (const AnimPair& p : spec.pairs) {
    const int t = keyIndex(keys, p.time);
    const int fr = keyIndex(keys, p.frame);
    if (t < 0 || fr < 0) continue;
    checks.push_back([p, t, fr](std::string_view section, const std::vector<Slot>& v) -> Status {
      const std::int64_t a = listLength(v[static_cast<std::size_t>(t)]);
      const std::int64_t b = listLength(v[static_cast<std::size_t>(fr)]);
      if (a != b) {
        return errs::fail(gofmt::sprintf("%s: %s: length %d, but %s is length %d", section, p.time,
                                         a, p.frame, b));
      }
      return {};
    });
  }
  if (!spec.mask.key.empty()) {
    const MaskRule m = spec.mask;
    const int k = keyIndex(keys, m.key);
    const int w = keyIndex(keys, m.width);
    const int h = keyIndex(keys, m.height);
    if (k >= 0 && w >= 0 && h >= 0) {
      checks.push_back(
          [m, k, w, h](std::string_view section, const std::vector<Slot>& v) -> Status {
            const Slot& text = v[static_cast<std::size_t>(k)];
            if (!text || std::get<std::string>(*text).empty()) return {};
            auto intOf = [&v](int i) -> std::int64_t {
              const Slot& s = v[static_cast<std::size_t>(i)];
              return s ? std::get<std::int32_t>(*s) : 0;
            };
            const std::int64_t want = intOf(w) * intOf(h);
            const auto len = static_cast<std::int64_t>(std::get<std::string>(*text).size());
            if (len != want) {
              return errs::fail(gofmt::sprintf("%s: %s: length %d, want %s * %s = %d", section,
                                               m.key, len, m.width, m.height, want));
            }
            return {};
          });
    }
  }
  return checks;
}

template <class R>
struct Loaded {
  std::vector<R> records;
  std::map<std::int32_t, std::size_t> ids;
};

template <class R>
Result<Loaded<R>> loadSet(const reg::Node& root, const std::vector<KeyRow<R>>& keys,
                          const std::vector<KeyDefault>& defaults, void (*setBase)(R&, std::string),
                          const RegistrySpec& spec) {
  VM_TRY(const std::int32_t count, globalCount(root, spec.countKey));
  VM_TRY(const SpriteEnv env, newSpriteEnv(root, spec));
  const std::vector<LengthCheck> checks = lengthChecks(keys, spec);

  const std::size_t nkeys = keys.size();
  std::vector<std::int32_t> fallback(nkeys, 0);
  std::vector<bool> no_inherit(nkeys, false);
  for (const KeyDefault& d : defaults) {
    const int k = keyIndex(keys, d.key);
    if (k < 0 || keys[static_cast<std::size_t>(k)].kind != kKeyInt) continue;
    fallback[static_cast<std::size_t>(k)] = d.value;
    no_inherit[static_cast<std::size_t>(k)] = d.noInherit;
  }
  const int id_key = keyIndex(keys, "ID");
  const int parent_key = keyIndex(keys, "Parent");
  const int file_key = keyIndex(keys, "File");

  // First pass: every section's own values, and the section of each ID.
  std::vector<std::string> names;
  std::vector<std::vector<Slot>> own;
  std::map<std::int32_t, std::size_t> ids;
  for (std::int32_t i = 0; i < count; ++i) {
    std::string name = gofmt::sprintf("%s%d", spec.sectionPrefix, i);
    const reg::Node* section = findSection(&root, name);
    if (section == nullptr) return errs::fail(gofmt::sprintf("%s: section missing", name));
    if (!spec.inherits && findChild(section, "Parent") != nullptr) {
      return errs::fail(gofmt::sprintf("%s: Parent: this registry does not inherit", name));
    }
    std::vector<Slot> values(nkeys);
    for (std::size_t k = 0; k < nkeys; ++k) {
      const KeyRead r = readKey(section, keys[k].name, keys[k].kind);
      if (r.result == ReadResult::wrongKind) {
        return errs::fail(gofmt::sprintf("%s: %s: wrong kind, want %s", name, keys[k].name,
                                         keys[k].kind.String()));
      }
      if (r.result == ReadResult::found) values[k] = valueOf(*r.node, keys[k].kind);
    }
    if (id_key >= 0 && values[static_cast<std::size_t>(id_key)]) {
      const std::int32_t id = std::get<std::int32_t>(*values[static_cast<std::size_t>(id_key)]);
      if (auto seen = ids.find(id); seen != ids.end()) {
        return errs::fail(
            gofmt::sprintf("%s: ID: %d is already the ID of %s", name, id, names[seen->second]));
      }
      ids[id] = static_cast<std::size_t>(i);
    }
    names.push_back(std::move(name));
    own.push_back(std::move(values));
  }

  // Second pass: inheritance, then the length checks. A parent precedes its child, so it is
  // fully resolved by the time the child reads it.
  std::vector<std::vector<Slot>> resolved(own.size());
  for (std::size_t i = 0; i < own.size(); ++i) {
    const std::string& name = names[i];
    std::optional<std::size_t> parent;
    if (parent_key >= 0 && own[i][static_cast<std::size_t>(parent_key)]) {
      const std::int32_t pid =
          std::get<std::int32_t>(*own[i][static_cast<std::size_t>(parent_key)]);
      const auto it = ids.find(pid);
      if (it == ids.end()) {
        return errs::fail(gofmt::sprintf("%s: Parent: no class has ID %d", name, pid));
      }
      if (it->second >= i) {
        return errs::fail(gofmt::sprintf("%s: Parent: ID %d is %s, which is not below this section",
                                         name, pid, names[it->second]));
      }
      parent = it->second;
    }
    std::vector<Slot>& values = resolved[i];
    values.resize(nkeys);
    for (std::size_t k = 0; k < nkeys; ++k) {
      const Slot& mine = own[i][k];
      if (keys[k].kind == kKeyArray) {
        // Lists come from the direct parent's own entries only.
        if (listLength(mine) > 0) {
          values[k] = mine;
        } else if (parent && listLength(own[*parent][k]) > 0) {
          values[k] = own[*parent][k];
        }
        continue;
      }
      if (mine) {
        values[k] = mine;
      } else if (parent && !no_inherit[k]) {
        values[k] = resolved[*parent][k];
      }
    }
    for (const LengthCheck& check : checks) VM_CHECK(check(name, values));
  }

  Loaded<R> out;
  out.records.reserve(resolved.size());
  for (std::size_t i = 0; i < resolved.size(); ++i) {
    R record{};
    for (std::size_t k = 0; k < nkeys; ++k) {
      const Slot& v = resolved[i][k];
      std::visit(
          [&](auto field) {
            using T = std::remove_reference_t<decltype(record.*field)>;
            if constexpr (std::is_same_v<T, std::int32_t>) {
              record.*field = v ? std::get<std::int32_t>(*v) : fallback[k];
            } else if constexpr (std::is_same_v<T, std::string>) {
              record.*field = v ? std::get<std::string>(*v) : std::string();
            } else {
              record.*field = v ? std::get<Ints>(*v) : Ints{};
            }
          },
          keys[k].ptr);
    }
    const Slot no_file;
    const Slot& file = file_key >= 0 ? resolved[i][static_cast<std::size_t>(file_key)] : no_file;
    VM_TRY(auto base, env.base(names[i], file));
    setBase(record, std::move(base));
    out.records.push_back(std::move(record));
  }
  out.ids = std::move(ids);
  return out;
}

const std::vector<KeyRow<UnitClass>>& unitKeys() {
  using U = UnitClass;
  static const std::vector<KeyRow<U>> keys = {
      intKey<U>("ID", &U::ID),
      intKey<U>("File", &U::File),
      strKey<U>("DescText", &U::DescText),
      arrayKey<U>("Sound", &U::Sound),
      strKey<U>("InfoPicture", &U::InfoPicture),
      arrayKey<U>("AttackAnimTime", &U::AttackAnimTime),
      arrayKey<U>("AttackAnimFrame", &U::AttackAnimFrame),
      intKey<U>("AttackDelay", &U::AttackDelay),
      intKey<U>("InMapEditor", &U::InMapEditor),
      intKey<U>("Dying", &U::Dying),
      intKey<U>("AttackPhases", &U::AttackPhases),
      intKey<U>("Palette", &U::Palette),
      intKey<U>("DyingPhases", &U::DyingPhases),
      arrayKey<U>("MoveAnimTime", &U::MoveAnimTime),
      arrayKey<U>("MoveAnimFrame", &U::MoveAnimFrame),
      intKey<U>("Index", &U::Index),
      intKey<U>("MovePhases", &U::MovePhases),
      intKey<U>("MoveBeginPhases", &U::MoveBeginPhases),
      intKey<U>("Width", &U::Width),
      intKey<U>("Height", &U::Height),
      intKey<U>("CenterX", &U::CenterX),
      intKey<U>("CenterY", &U::CenterY),
      intKey<U>("SelectionX1", &U::SelectionX1),
      intKey<U>("SelectionX2", &U::SelectionX2),
      intKey<U>("SelectionY1", &U::SelectionY1),
      intKey<U>("SelectionY2", &U::SelectionY2),
      intKey<U>("Parent", &U::Parent),
      intKey<U>("BonePhases", &U::BonePhases),
      arrayKey<U>("ShootOffset", &U::ShootOffset),
      intKey<U>("Flip", &U::Flip),
      intKey<U>("Projectile", &U::Projectile),
      intKey<U>("ShootDelay", &U::ShootDelay),
      intKey<U>("TileSize", &U::TileSize),
      intKey<U>("IdlePhases", &U::IdlePhases),
      arrayKey<U>("IdleAnimTime", &U::IdleAnimTime),
      arrayKey<U>("IdleAnimFrame", &U::IdleAnimFrame),
      intKey<U>("Z", &U::Z),
  };
  return keys;
}

const std::vector<KeyDefault>& unitDefaults() {
  static const std::vector<KeyDefault> defaults = {
      {"ID", -1},           {"File", -1},
      {"AttackDelay", 0},   {"Dying", 0},
      {"AttackPhases", -1}, {"Palette", 0},
      {"DyingPhases", -1},  {"Index", -1},
      {"MovePhases", -1},   {"MoveBeginPhases", -1},
      {"Width", -1},        {"Height", -1},
      {"CenterX", -1},      {"CenterY", -1},
      {"SelectionX1", -1},  {"SelectionX2", -1},
      {"SelectionY1", -1},  {"SelectionY2", -1},
      {"Parent", -1},       {"BonePhases", -1},
      {"Flip", 0},          {"Projectile", 0},
      {"ShootDelay", 0},    {"TileSize", 1},
      {"IdlePhases", 0},    {"Z", 0},
  };
  return defaults;
}

const RegistrySpec& unitSpec() {
  static const RegistrySpec spec = {
      .countKey = "UnitCount",
      .sectionPrefix = "Unit",
      .folder = "units/",
      .fileIndexed = true,
      .inherits = true,
      .fixed = {{"ShootOffset", 16}},
      .pairs = {{"AttackAnimTime", "AttackAnimFrame"},
                {"MoveAnimTime", "MoveAnimFrame"},
                {"IdleAnimTime", "IdleAnimFrame"}},
      .mask = {},
  };
  return spec;
}

const std::vector<KeyRow<ObjectClass>>& objectKeys() {
  using O = ObjectClass;
  static const std::vector<KeyRow<O>> keys = {
      intKey<O>("ID", &O::ID),
      intKey<O>("File", &O::File),
      strKey<O>("DescText", &O::DescText),
      intKey<O>("InMapEditor", &O::InMapEditor),
      intKey<O>("Index", &O::Index),
      intKey<O>("Phases", &O::Phases),
      intKey<O>("Width", &O::Width),
      intKey<O>("Height", &O::Height),
      intKey<O>("CenterX", &O::CenterX),
      intKey<O>("CenterY", &O::CenterY),
      intKey<O>("Parent", &O::Parent),
      intKey<O>("DeadObject", &O::DeadObject),
      intKey<O>("IconID", &O::IconID),
      arrayKey<O>("AnimationTime", &O::AnimationTime),
      arrayKey<O>("AnimationFrame", &O::AnimationFrame),
      intKey<O>("FireObject", &O::FireObject),
  };
  return keys;
}

const std::vector<KeyDefault>& objectDefaults() {
  static const std::vector<KeyDefault> defaults = {
      {"ID", -1},      {"File", -1, true}, {"InMapEditor", 0}, {"Index", -1},
      {"Phases", -1},  {"Width", -1},      {"Height", -1},     {"CenterX", -1},
      {"CenterY", -1}, {"Parent", -1},     {"DeadObject", -1}, {"FireObject", -1},
  };
  return defaults;
}

const RegistrySpec& objectSpec() {
  static const RegistrySpec spec = {
      .countKey = "ObjectCount",
      .sectionPrefix = "Object",
      .folder = "objects/",
      .fileIndexed = true,
      .inherits = true,
      .fixed = {},
      .pairs = {{"AnimationTime", "AnimationFrame"}},
      .mask = {},
  };
  return spec;
}

const std::vector<KeyRow<StructureClass>>& structureKeys() {
  using S = StructureClass;
  static const std::vector<KeyRow<S>> keys = {
      intKey<S>("ID", &S::ID),
      strKey<S>("DescText", &S::DescText),
      strKey<S>("File", &S::File),
      intKey<S>("TileWidth", &S::TileWidth),
      intKey<S>("TileHeight", &S::TileHeight),
      intKey<S>("FullHeight", &S::FullHeight),
      intKey<S>("SelectionX1", &S::SelectionX1),
      intKey<S>("SelectionX2", &S::SelectionX2),
      intKey<S>("SelectionY1", &S::SelectionY1),
      intKey<S>("SelectionY2", &S::SelectionY2),
      intKey<S>("ShadowY", &S::ShadowY),
      intKey<S>("Phases", &S::Phases),
      strKey<S>("Picture", &S::Picture),
      strKey<S>("AnimMask", &S::AnimMask),
      arrayKey<S>("AnimTime", &S::AnimTime),
      arrayKey<S>("AnimFrame", &S::AnimFrame),
      intKey<S>("Indestructible", &S::Indestructible),
      intKey<S>("IconID", &S::IconID),
      intKey<S>("Usable", &S::Usable),
      intKey<S>("Flat", &S::Flat),
      intKey<S>("LightRadius", &S::LightRadius),
      intKey<S>("LightPulse", &S::LightPulse),
      intKey<S>("VariableSize", &S::VariableSize),
  };
  return keys;
}

const RegistrySpec& structureSpec() {
  static const RegistrySpec spec = {
      .countKey = "Count",
      .sectionPrefix = "Structure",
      .folder = "structures/",
      .fileIndexed = false,
      .inherits = false,
      .fixed = {},
      .pairs = {{"AnimTime", "AnimFrame"}},
      .mask = {"AnimMask", "TileWidth", "FullHeight"},
  };
  return spec;
}

template <class Set, class R>
Result<Set> wrapSet(Result<Loaded<R>> l) {
  if (!l) return std::unexpected(std::move(l).error());
  Set s;
  static_cast<ClassSet<R>&>(s) = ClassSet<R>(std::move(l->records), std::move(l->ids));
  return s;
}

}  // namespace

Result<UnitClasses> LoadUnitClasses(const reg::Reg& reg) {
  return wrapSet<UnitClasses>(loadSet<UnitClass>(reg.Root, unitKeys(), unitDefaults(),
                                                 &ClassAccess::setBase<UnitClass>, unitSpec()));
}

Result<ObjectClasses> LoadObjectClasses(const reg::Reg& reg) {
  return wrapSet<ObjectClasses>(loadSet<ObjectClass>(
      reg.Root, objectKeys(), objectDefaults(), &ClassAccess::setBase<ObjectClass>, objectSpec()));
}

Result<StructureClasses> LoadStructureClasses(const reg::Reg& reg) {
  return wrapSet<StructureClasses>(loadSet<StructureClass>(
      reg.Root, structureKeys(), {}, &ClassAccess::setBase<StructureClass>, structureSpec()));
}

}  // namespace vellmark::data
