// XrefSlotTable: the XrefTable's entries, one XrefSlot per object number,
// stored in pages of kPageSlots that are allocated when a slot on them is
// first written. A table may cover millions of numbers (a hostile entry
// numbered near limits::kMaxXrefObjects) while only the pages holding
// entries cost memory; reading an unwritten slot gives an unset one.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

enum class XrefSlotKind : uint8_t { Free = 0, InFile = 1, Compressed = 2 };

// One object number's entry.
struct XrefSlot {
  static constexpr uint32_t kUnset = 0xFFFFFFFF;
  uint32_t offset = kUnset;  // InFile: file offset; Compressed: the object stream's number
  int32_t gen = 0;           // InFile: generation; Compressed: index in the object stream
  XrefSlotKind kind = XrefSlotKind::Free;
};

class XrefSlotTable {
public:
  static constexpr size_t kPageSlots = 1024;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Sets the number of slots covered; pages past a smaller size are freed.
  void resize(size_t n) {
    size_ = n;
    pages_.resize((n + kPageSlots - 1) / kPageSlots);
  }
  void clear() {
    size_ = 0;
    pages_.clear();
  }
  // Slot i < size() for writing (its page is allocated now).
  XrefSlot& operator[](size_t i) {
    std::unique_ptr<XrefSlot[]>& page = pages_[i / kPageSlots];
    if (!page) page = std::make_unique<XrefSlot[]>(kPageSlots);
    return page[i % kPageSlots];
  }
  // Slot i < size() for reading (an unset slot when its page is absent).
  const XrefSlot& operator[](size_t i) const {
    static const XrefSlot kUnsetSlot;
    const std::unique_ptr<XrefSlot[]>& page = pages_[i / kPageSlots];
    return page ? page[i % kPageSlots] : kUnsetSlot;
  }
  // Pages allocated (for tests of the memory bound).
  size_t allocatedPages() const {
    size_t n = 0;
    for (const auto& page : pages_) n += page != nullptr;
    return n;
  }

private:
  size_t size_ = 0;
  std::vector<std::unique_ptr<XrefSlot[]>> pages_;
};
