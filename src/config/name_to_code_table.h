// NameToCodeTable: glyph name -> integer code (a character code or a Unicode
// value), as an open-addressing hash table. It starts with 31 slots, hashes
// names with h = h * 17 + byte, probes linearly and grows to 2n + 1 slots
// once half the slots are taken. Names may hold any bytes, 0 included.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "util/byte_string.h"

class NameToCodeTable {
public:
  NameToCodeTable();

  // Adds name -> code, or replaces the code of a name already present.
  void add(std::string_view name, int code);
  // The code of name; 0 when the name is absent.
  int lookup(std::string_view name) const;

  int32_t count() const { return count_; }
  int32_t slotCount() const { return static_cast<int32_t>(slots_.size()); }

private:
  struct Slot {
    ByteString name;
    int code = 0;
    bool used = false;
  };

  static uint32_t hash(std::string_view name);
  // The slot holding name, or the empty slot where it would go.
  size_t find(std::string_view name) const;
  void grow();

  std::vector<Slot> slots_;
  int32_t count_ = 0;
};
