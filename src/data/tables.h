// The table interfaces through which the typed game data reads the definition tables of
// data.bin (and the layers that mods put over them). A table the caller does not have is
// passed as a null pointer and reads as absent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vellmark::data {

// Rows with names, counted from 0.
class NamedRows {
 public:
  virtual ~NamedRows() = default;
  virtual int Len() const = 0;
  // The name of row i (0 <= i < Len()).
  virtual std::string EntryName(int i) const = 0;
};

// A definition table: each row a name, signed 32-bit cells and texts.
class Collection : public virtual NamedRows {
 public:
  virtual std::vector<std::int32_t> EntryParams(int i) const = 0;
  virtual std::vector<std::string> EntryStrings(int i) const = 0;
};

// A table of scale factors (shapes, materials): each row a name and its doubles; a row
// without them answers an empty list.
class ScaleTable : public virtual NamedRows {
 public:
  virtual std::vector<double> EntryDoubles(int i) const = 0;
};

// An item table whose rows also carry raw bytes (the material masks of each shape).
class MaskTable : public Collection {
 public:
  virtual std::vector<std::uint8_t> EntryRaw(int i) const = 0;
};

// An item table read as cells, material masks and scale factors at once (the second game's
// shops read every group of data.bin this way).
class ItemTable : public MaskTable, public ScaleTable {};

}  // namespace vellmark::data
