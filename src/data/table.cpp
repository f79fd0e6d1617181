#include "data/table.h"

namespace vellmark::data {

void Table::setData(databin::File data) {
  // The groups hold views into the file, so the file is shared first and never moves again.
  auto file = std::make_shared<const databin::File>(std::move(data));
  auto groups = std::make_shared<const data::DataBinTables>(*file);
  const data::DataBinTables& g = *groups;
  Shapes = &g[databin::ID::Shapes];
  Materials = &g[databin::ID::Materials];
  Magic = &g[databin::ID::Magic];
  Armors = &g[databin::ID::Armors];
  Shields = &g[databin::ID::Shields];
  Weapons = &g[databin::ID::Weapons];
  MagicItems = &g[databin::ID::MagicItems];
  Units = &g[databin::ID::Units];
  Humans = &g[databin::ID::Humans];
  Buildings = &g[databin::ID::Buildings];
  Spells = &g[databin::ID::Spells];
  Data = std::move(file);
  groups_ = std::move(groups);
  views_.clear();
}

void Table::setUnits(std::shared_ptr<const data::Collection> rows) {
  Units = rows.get();
  views_.push_back(std::move(rows));
}

void Table::setHumans(std::shared_ptr<const data::Collection> rows) {
  Humans = rows.get();
  views_.push_back(std::move(rows));
}

}  // namespace vellmark::data
