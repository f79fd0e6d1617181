#include "sim/actordefinition.h"

#include "gofmt/gofmt.h"
#include "sim/world.h"

namespace vellmark::sim {

using gofmt::errorf;

std::optional<Error> ghostTemplateFault(const GhostTemplate& ghost) {
  if (ghost.Domain > 2) return errorf("movement domain %d is not defined", ghost.Domain);
  if (auto err = experienceSlotFault(ghost.XPSlot)) return err;
  if (auto err = validateSpellbook(ghost.KnownSpells, ghost.Book)) return err;
  return secondaryDamageFault(ghost.SecondaryDamage.Base, ghost.SecondaryDamage.Spread,
                              ghost.SecondaryDamage.Selector);
}

}  // namespace vellmark::sim
