// NameToCodeTable: glyph name -> integer code (a character code or a Unicode
// value), as an open-addressing hash table. It starts with 31 slots, hashes
// names with h = h * 17 + byte (bits mixed afterwards), probes linearly and
// grows to 2n + 1 slots once half the slots are taken. Names may hold any
// bytes, 0 included.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class NameToCodeTable {
public:
  NameToCodeTable();
  NameToCodeTable(const NameToCodeTable&) = delete;
  NameToCodeTable& operator=(const NameToCodeTable&) = delete;

  // Adds name -> code, or replaces the code of a name already present.
  void add(std::string_view name, int code);
  // The code of name; 0 when the name is absent.
  int lookup(std::string_view name) const;
  // Grows the table now, as far as adding count names would grow it, so a
  // large table is built without rehashing on the way.
  void reserve(int32_t count);

  int32_t count() const { return count_; }
  int32_t slotCount() const { return static_cast<int32_t>(slots_.size()); }

private:
  struct Slot {
    std::string_view name;  // points into names_
    int code = 0;
    bool used = false;
  };

  static uint32_t hash(std::string_view name);
  // The slot holding name, or the empty slot where it would go.
  size_t find(std::string_view name) const;
  void grow();
  void rehash(size_t slotCount);
  // A copy of name that lives as long as the table.
  std::string_view keepName(std::string_view name);

  std::vector<Slot> slots_;
  int32_t count_ = 0;
  // The names, packed into blocks: thousands of small allocations made
  // building the built-in tables slow.
  std::vector<std::unique_ptr<char[]>> names_;
  char* free_ = nullptr;
  size_t freeBytes_ = 0;
};
