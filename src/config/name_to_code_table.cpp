#include "config/name_to_code_table.h"

namespace {
constexpr size_t kInitialSlots = 31;
}

NameToCodeTable::NameToCodeTable() : slots_(kInitialSlots) {}

uint32_t NameToCodeTable::hash(std::string_view name) {
  uint32_t h = 0;
  for (char c : name) h = h * 17 + static_cast<unsigned char>(c);
  return h;
}

size_t NameToCodeTable::find(std::string_view name) const {
  // The table is never more than half full, so an empty slot always ends
  // the probe.
  size_t i = hash(name) % slots_.size();
  while (slots_[i].used && slots_[i].name.view() != name) {
    if (++i == slots_.size()) i = 0;
  }
  return i;
}

void NameToCodeTable::grow() {
  std::vector<Slot> old(2 * slots_.size() + 1);
  old.swap(slots_);
  for (Slot& slot : old) {
    if (!slot.used) continue;
    slots_[find(slot.name.view())] = std::move(slot);
  }
}

void NameToCodeTable::add(std::string_view name, int code) {
  if (count_ >= static_cast<int32_t>(slots_.size() / 2)) grow();
  Slot& slot = slots_[find(name)];
  if (!slot.used) {
    slot.name = ByteString(name.data(), static_cast<int32_t>(name.size()));
    slot.used = true;
    ++count_;
  }
  slot.code = code;
}

int NameToCodeTable::lookup(std::string_view name) const {
  const Slot& slot = slots_[find(name)];
  return slot.used ? slot.code : 0;
}
