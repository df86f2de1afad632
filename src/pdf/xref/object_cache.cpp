#include "pdf/xref/object_cache.h"

const PdfObject* ObjectCache::find(int32_t num, int32_t gen) {
  auto it = index_.find(keyOf(num, gen));
  if (it == index_.end()) return nullptr;
  entries_.splice(entries_.begin(), entries_, it->second);
  return &it->second->second;
}

void ObjectCache::store(int32_t num, int32_t gen, const PdfObject& obj) {
  if (capacity_ == 0 || obj.isStream()) return;
  const Key key = keyOf(num, gen);
  auto it = index_.find(key);
  if (it != index_.end()) {
    it->second->second = obj;
    entries_.splice(entries_.begin(), entries_, it->second);
    return;
  }
  if (index_.size() >= capacity_) {
    index_.erase(entries_.back().first);
    entries_.pop_back();
  }
  entries_.emplace_front(key, obj);
  index_[key] = entries_.begin();
}

void ObjectCache::clear() {
  index_.clear();
  entries_.clear();
}
