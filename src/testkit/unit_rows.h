// The cells of synthetic Units and Humans rows, for tests that build placements onto them.
#pragma once

#include <cstdint>
#include <vector>

namespace vellmark::testkit {

// A Units row of 56 cells, all -1 but the type (cell 29), the face (30) and the server number
// (55).
std::vector<std::int32_t> UnitRowCells(std::int32_t type, std::int32_t face, std::int32_t server);

// A Humans row of 26 slots: a fighter (slot 5 is 0) of the type (slot 16) with body 40, speed 5
// and a turning speed of 40, under the server number (slot 24); every other slot -1.
std::vector<std::int32_t> HumanRowCells(std::int32_t type, std::int32_t server);

}  // namespace vellmark::testkit
