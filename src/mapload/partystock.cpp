#include "mapload/partystock.h"

#include "mapload/memberitems.h"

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

bool NormalizePartyShieldLoadout(PartyMember* member, const data::Table* table) {
  if (member == nullptr) return false;
  WornList worn = MemberItemEquipment(table, *member);
  std::vector<ItemInstance> carried = MemberCarriedItems(table, *member);
  if (!NormalizeShieldLoadout(&worn, &carried, table)) return false;
  writePartyStock(member, carried, worn);
  return true;
}

Party NormalizePartyShieldLoadouts(std::span<const PartyMember> party, const data::Table* table) {
  Party out = OwnParty(party);
  for (PartyMember& m : out) NormalizePartyShieldLoadout(&m, table);
  return out;
}

void writePartyStock(PartyMember* member, const std::vector<ItemInstance>& carried,
                     const WornList& worn) {
  if (member == nullptr) return;
  WornCodes worn_codes{};
  for (std::size_t i = 0; i < worn.size(); ++i) worn_codes[i] = worn[i].Code;
  std::vector<std::uint16_t> carried_codes;
  carried_codes.reserve(carried.size());
  for (const ItemInstance& item : carried) carried_codes.push_back(item.Code);
  if (member->Carry) {
    member->Carry->EquippedItems = worn;
    member->Carry->Equipped = worn_codes;
    member->Carry->ItemInstances = carried;
    member->Carry->Items = std::move(carried_codes);
    return;
  }
  member->WornItems = worn;
  member->Worn = worn_codes;
  member->CarriedItems = carried;
  member->Carried = std::move(carried_codes);
}

}  // namespace vellmark::mapload
