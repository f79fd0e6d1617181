#include "ui/screens/cursorregistry.h"

#include <utility>

#include "gameid/gameid.h"

namespace vellmark::screens {

const std::array<CursorRegistration, kCursorCount>& cursorTable() {
  static const std::array<CursorRegistration, kCursorCount> table = {{
      {"default", "cursors/default/sprites.16a", kCursor16A, kStillCursorPeriod},
      {"move", "cursors/move/sprites.16a", kCursor16A, 100},
      {"swarm", "cursors/swarm/sprites.16a", kCursor16A, 100},
      {"attack", "cursors/attack/sprites.16a", kCursor16A, 100},
      {"defend", "cursors/defend/sprites.16a", kCursor16A, 100},
      {"select", "cursors/select/sprites.16a", kCursor16A, 100},
      {"patrol", "cursors/patrol/sprites.16a", kCursor16A, 100},
      {"cast", "cursors/cast/sprites.16a", kCursor16A, 100},
      {"pickup", "cursors/pickup/sprites.16a", kCursor16A, 66},
      {"arrow0", "cursors/arrow0/sprites.16a", kCursor16A, kStillCursorPeriod},
      {"arrow4", "cursors/arrow4/sprites.16a", kCursor16A, kStillCursorPeriod},
      {"arrow6", "cursors/arrow6/sprites.16a", kCursor16A, kStillCursorPeriod},
      {"arrow2", "cursors/arrow2/sprites.16a", kCursor16A, kStillCursorPeriod},
      {"arrow7", "cursors/arrow7/sprites.16a", kCursor16A, kStillCursorPeriod},
      {"arrow5", "cursors/arrow5/sprites.16a", kCursor16A, kStillCursorPeriod},
      {"arrow1", "cursors/arrow1/sprites.16a", kCursor16A, kStillCursorPeriod},
      {"arrow3", "cursors/arrow3/sprites.16a", kCursor16A, kStillCursorPeriod},
      {"sdefault", "cursors/sdefault/sprites.16a", kCursor16A, kStillCursorPeriod},
      {"smove", "cursors/smove.256", kCursor256, kStillCursorPeriod},
      {"sattack", "cursors/sattack.256", kCursor256, kStillCursorPeriod},
      {"sdefend", "cursors/sdefend.256", kCursor256, kStillCursorPeriod},
      {"spatrol", "cursors/spatrol.256", kCursor256, kStillCursorPeriod},
      {"scast", "cursors/scast.256", kCursor256, kStillCursorPeriod},
      {"cantput", "cursors/cantput/sprites.16a", kCursor16A, kStillCursorPeriod},
      {"town", "cursors/town/sprites.16a", kCursor16A, kStillCursorPeriod},
      {"dice", "cursors/dice/sprites.16a", kCursor16A, 100},
      {"wait", "cursors/wait/sprites.16a", kCursor16A, 100},
      {"backpack", "cursors/backpack/sprites.16a", kCursor16A, 100},
  }};
  return table;
}

const std::array<HotSpot, kCursorCount>& cursorHotspots(std::string_view game) {
  using HotSpots = std::array<HotSpot, kCursorCount>;
  static const gameid::PerGame<HotSpots> table = {
      {HotSpots{{
           {5, 5},   {15, 15}, {21, 21}, {3, 3},   {15, 13}, {3, 4},   {8, 25},
           {15, 15}, {12, 13}, {15, 5},  {16, 25}, {6, 16},  {25, 15}, {8, 9},
           {8, 23},  {22, 8},  {23, 22}, {2, 2},   {0, 0},   {0, 0},   {0, 0},
           {0, 0},   {0, 0},   {38, 36}, {16, 16}, {16, 16}, {16, 16}, {16, 16},
       }},
       HotSpots{{
           {4, 4},   {2, 3},   {2, 3},   {3, 3},   {16, 16}, {3, 3},   {8, 25},
           {16, 16}, {16, 12}, {16, 6},  {16, 28}, {5, 16},  {26, 16}, {8, 9},
           {8, 24},  {23, 9},  {23, 24}, {1, 1},   {0, 0},   {0, 0},   {0, 0},
           {0, 0},   {0, 0},   {38, 36}, {16, 16}, {16, 16}, {16, 16}, {16, 16},
       }}}};
  return table[gameid::PlayedAs(game)];
}

const CursorSlot* CursorRegistry::Find(std::string_view name) const {
  const auto it = byName.find(name);
  if (it == byName.end() || it->second >= Slots.size()) return nullptr;
  return &Slots[it->second];
}

CursorRegistry newCursorRegistry(std::vector<CursorSlot> slots) {
  CursorRegistry r;
  r.Slots = std::move(slots);
  for (std::size_t i = 0; i < r.Slots.size(); ++i) r.byName[r.Slots[i].Name] = i;
  return r;
}

}  // namespace vellmark::screens
