#include "testkit/unit_rows.h"

namespace vellmark::testkit {

std::vector<std::int32_t> UnitRowCells(std::int32_t type, std::int32_t face, std::int32_t server) {
  std::vector<std::int32_t> p(56, -1);
  p[29] = type;
  p[30] = face;
  p[55] = server;
  return p;
}

std::vector<std::int32_t> HumanRowCells(std::int32_t type, std::int32_t server) {
  std::vector<std::int32_t> p(26, -1);
  p[0] = 40;
  p[5] = 0;
  p[6] = 5;
  p[7] = 40;
  p[16] = type;
  p[24] = server;
  return p;
}

}  // namespace vellmark::testkit
