#include "data/databin_tables.h"

namespace vellmark::data {

DataBinTables::DataBinTables(const databin::File& file) {
  tables_.reserve(file.Collections.size());
  for (const databin::Collection& group : file.Collections) tables_.emplace_back(group);
}

}  // namespace vellmark::data
