// A four-slot most-recently-used cache of shared text-encoding resources
// (CMaps, CID-to-Unicode maps, Unicode maps), held by GlobalSettings.
//
// Slot 0 is the most recently used. A hit moves its entry to the front; an
// insert drops the entry in the last slot. The cache holds one reference per
// entry; lookups hand out references of their own. Guarded by its own lock.
#pragma once

#include <array>
#include <mutex>

#include "util/shared_ref.h"

template <typename T>
class ResourceCache {
public:
  static constexpr int kSlots = 4;

  // The first entry for which match(entry) is true, moved to the front;
  // null when none matches.
  template <typename Match>
  SharedRef<T> find(Match match) {
    std::lock_guard lock(mutex_);
    for (int i = 0; i < kSlots; ++i) {
      if (slots_[i] && match(*slots_[i])) {
        SharedRef<T> hit = slots_[i];
        for (int j = i; j > 0; --j) slots_[j] = slots_[j - 1];
        slots_[0] = hit;
        return hit;
      }
    }
    return nullptr;
  }

  // Puts entry at the front, dropping the least recently used one.
  void insert(const SharedRef<T>& entry) {
    std::lock_guard lock(mutex_);
    for (int j = kSlots - 1; j > 0; --j) slots_[j] = slots_[j - 1];
    slots_[0] = entry;
  }

  // The entry in slot i (tests).
  SharedRef<T> slot(int i) {
    std::lock_guard lock(mutex_);
    return slots_[i];
  }

private:
  std::mutex mutex_;
  std::array<SharedRef<T>, kSlots> slots_;
};
