#include "sim/lifestate.h"

#include "sim/world.h"

namespace vellmark::sim {

bool Holds(LifeState state, std::int64_t health, std::int64_t maximum, bool undying) {
  switch (state) {
    case LifeState::Alive:
      return undying || health > 0 || (health == 0 && maximum <= 0);
    case LifeState::Living:
      return health > 0 || undying;
    case LifeState::Downed:
      return health == 0 && maximum > 0 && !undying;
    case LifeState::Dead:
      return health < 0 && !undying;
    case LifeState::AtMostZero:
      return health <= 0;
    case LifeState::AboveZero:
      return health > 0;
    case LifeState::Negative:
      return health < 0 && health > -2147483648LL;
    case LifeState::Corpse:
      return health <= -10;
    case LifeState::BelowRemoval:
      return health < -600;
    case LifeState::BelowTenThousand:
      return health < -10000;
    case LifeState::NotNegative:
      return health >= 0;
    case LifeState::BelowCorpse:
      return health < -10;
  }
  return false;
}

bool InLife(const Entity& e, LifeState state) {
  return Holds(state, e.HP, e.MaxHP, e.Undying);
}
bool Alive(const Entity& e) {
  return InLife(e, LifeState::Alive);
}
bool Living(const Entity& e) {
  return InLife(e, LifeState::Living);
}
bool Downed(const Entity& e) {
  return InLife(e, LifeState::Downed);
}
bool Dead(const Entity& e) {
  return InLife(e, LifeState::Dead);
}

bool OrdinaryTargetable(const Entity& e) {
  return e.HP > -10 || e.Undying;
}

bool restorativeTargetable(const Entity& e) {
  return e.MaxHP > 0 && OrdinaryTargetable(e);
}

bool Dying(const Entity& e) {
  return !Alive(e) && e.Decay == 1 && e.Dwell != 0;
}

bool Restorable(const Entity& e) {
  return !Alive(e) && restorativeTargetable(e);
}

}  // namespace vellmark::sim
