#include "config/name_to_code_table.h"

#include <cstring>

namespace {
constexpr size_t kInitialSlots = 31;
constexpr size_t kNameBlockBytes = 16384;
}

NameToCodeTable::NameToCodeTable() : slots_(kInitialSlots) {}

uint32_t NameToCodeTable::hash(std::string_view name) {
  uint32_t h = 0;
  for (char c : name) h = h * 17 + static_cast<unsigned char>(c);
  // Glyph names come in runs that differ in the last character only
  // ("afii10017", "afii10018", ...), which the byte hash maps to adjacent
  // slots, where linear probing merges them into clusters (up to 69 probes
  // for the glyph list). Mixing the bits keeps every probe short (7 at most).
  h ^= h >> 16;
  h *= 0x45d9f3bu;
  h ^= h >> 16;
  return h;
}

size_t NameToCodeTable::find(std::string_view name) const {
  // The table is never more than half full, so an empty slot always ends
  // the probe.
  size_t i = hash(name) % slots_.size();
  while (slots_[i].used && slots_[i].name != name) {
    if (++i == slots_.size()) i = 0;
  }
  return i;
}

void NameToCodeTable::reserve(int32_t count) {
  size_t slots = slots_.size();
  while (static_cast<size_t>(count) > slots / 2) slots = 2 * slots + 1;
  if (slots != slots_.size()) rehash(slots);
}

void NameToCodeTable::grow() { rehash(2 * slots_.size() + 1); }

void NameToCodeTable::rehash(size_t slotCount) {
  std::vector<Slot> old(slotCount);
  old.swap(slots_);
  for (Slot& slot : old) {
    if (!slot.used) continue;
    slots_[find(slot.name)] = slot;
  }
}

void NameToCodeTable::add(std::string_view name, int code) {
  if (count_ >= static_cast<int32_t>(slots_.size() / 2)) grow();
  Slot& slot = slots_[find(name)];
  if (!slot.used) {
    slot.name = keepName(name);
    slot.used = true;
    ++count_;
  }
  slot.code = code;
}

int NameToCodeTable::lookup(std::string_view name) const {
  const Slot& slot = slots_[find(name)];
  return slot.used ? slot.code : 0;
}

std::string_view NameToCodeTable::keepName(std::string_view name) {
  if (name.empty()) return {};
  if (name.size() > freeBytes_) {
    if (name.size() > kNameBlockBytes / 4) {
      // A long name gets a block of its own; the current one stays open.
      names_.push_back(std::make_unique<char[]>(name.size()));
      std::memcpy(names_.back().get(), name.data(), name.size());
      return {names_.back().get(), name.size()};
    }
    names_.push_back(std::make_unique<char[]>(kNameBlockBytes));
    free_ = names_.back().get();
    freeBytes_ = kNameBlockBytes;
  }
  char* copy = free_;
  std::memcpy(copy, name.data(), name.size());
  free_ += name.size();
  freeBytes_ -= name.size();
  return {copy, name.size()};
}
