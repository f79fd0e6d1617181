#include "mapload/partystock.h"

namespace vellmark::mapload {

int EquipmentDisplacement(int slot, std::uint16_t code, const data::Table* table,
                          const WornList& worn) {
  const ItemInstance empty;
  if (slot == 1 && worn[1] != empty && !WeaponAllowsShield(code, table)) return 2;
  if (slot == 2 && worn[0] != empty && !WeaponAllowsShield(worn[0].Code, table)) return 1;
  return 0;
}

bool NormalizeShieldLoadout(WornList* worn, std::vector<ItemInstance>* carried,
                            const data::Table* table) {
  if (worn == nullptr || carried == nullptr) return false;
  ItemInstance& hand = (*worn)[0];
  ItemInstance& shield = (*worn)[1];
  const ItemInstance empty;
  if (shield == empty || hand == empty || WeaponAllowsShield(hand.Code, table)) return false;
  carried->push_back(std::move(shield));
  shield = empty;
  return true;
}

}  // namespace vellmark::mapload
