// The typed tables read from registries (class registries, projectiles, characters and the
// terrain map registry) on arbitrary registry bytes, with what is derived from their records.
#include <cstddef>
#include <cstdint>
#include <span>

#include "data/classes.h"
#include "data/npccatalogue.h"
#include "data/projectiles.h"
#include "data/terrainmap.h"
#include "formats/reg/reg.h"

using namespace vellmark;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> in(data, size);
  (void)data::OriginalMapRegistry(in);
  auto reg = reg::Parse(in);
  if (!reg) return 0;
  if (auto units = data::LoadUnitClasses(*reg)) {
    for (const data::UnitClass* u : units->All()) {
      (void)u->Anim();
      (void)u->PalettePath(u->TierCount());
      (void)u->OverlayPath();
    }
  }
  if (auto objects = data::LoadObjectClasses(*reg)) {
    for (const data::ObjectClass* o : objects->All()) (void)o->Timeline();
  }
  if (auto structures = data::LoadStructureClasses(*reg)) {
    for (const data::StructureClass* s : structures->All()) (void)s->Timeline();
  }
  if (auto projectiles = data::LoadProjectiles(&*reg)) {
    for (std::int32_t id : projectiles->IDs()) (void)projectiles->ByID(id)->SpritePath();
  }
  const data::NPCCatalog catalogue = data::LoadNPCCatalog(&*reg);
  const data::NPCDefs& defs = catalogue.Placement();
  const data::HeroTraits me{};
  for (const data::NPCEntry& e : catalogue.Records()) {
    (void)defs.CampaignServerID(e.ID, 2147483647, true, false);
    (void)defs.HeroOrdinalMatches(e.ID - 21, me, me);
    (void)catalogue.Portraits().at(e.ID).SynthesisedFigure("fmage", true);
  }
  return 0;
}
