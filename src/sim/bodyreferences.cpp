// Restoring the reference and body words of dead bodies that a save of the game's format keeps.
#include "gofmt/gofmt.h"
#include "sim/deadbodies_form.h"
#include "sim/lifestate.h"
#include "sim/world.h"

namespace vellmark::sim {

Status RestoreBodyReferences(World& w, std::span<const BodyReferenceRecord> records) {
  std::vector<Entity> units = w.entities;
  for (const BodyReferenceRecord& r : records) {
    const std::int64_t row = indexOfEntity(units, r.ID);
    if (row < 0) return errs::fail("sim: body references name no actor");
    Entity& e = units[static_cast<std::size_t>(row)];
    e.BodyReferences = r.References;
    const bool living = Alive(e) || Dying(e);
    if (living && r.References != std::array<std::uint32_t, 3>{}) {
      return errs::fail(gofmt::errorf("sim: body references on living actor %d", r.ID));
    }
    if (!r.Words) continue;
    if (living) return errs::fail(gofmt::errorf("sim: body words on living actor %d", r.ID));
    if (r.Words->HealthHundredths > 99) {
      return errs::fail(
          gofmt::errorf("sim: body %d health remainder is %d, the largest legal value is 99", r.ID,
                        r.Words->HealthHundredths));
    }
    e.AttackCharge = r.Words->AttackCharge;
    e.HealthHundredths = r.Words->HealthHundredths;
    e.KillCreditSpell = r.Words->CreditSpell;
  }
  w.entities = std::move(units);
  return {};
}

}  // namespace vellmark::sim
