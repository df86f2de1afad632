/*
 * Keeps parsed objects in a list ordered by last use, with a hash map from the packed (number,
 * generation) key to each list node. find moves a hit to the front, and store evicts from the
 * back.
 */
#include "pdf/xref/object_cache.h"

const PdfObject* ObjectCache::find(int32_t num, int32_t gen) {
  auto it = index_.find(keyOf(num, gen));
  if (it == index_.end()) return nullptr;
  entries_.splice(entries_.begin(), entries_, it->second);
  return &it->second->obj;
}

void ObjectCache::store(int32_t num, int32_t gen, const PdfObject& obj, int64_t sourceBytes) {
  // With a byte bound of 1000, an object from 250 source bytes is kept and one from 251 is
  // refused.
  if (maxObjects_ == 0 || obj.isStream() || sourceBytes < 0 || sourceBytes > maxSourceBytes_ / 4) return;
  const Key key = keyOf(num, gen);
  auto it = index_.find(key);
  if (it != index_.end()) {
    sourceBytes_ -= it->second->bytes;
    entries_.erase(it->second);
    index_.erase(it);
  }
  while (!entries_.empty() &&
         (index_.size() >= maxObjects_ || sourceBytes_ + sourceBytes > maxSourceBytes_)) {
    dropOldest();
  }
  entries_.push_front(Entry{key, obj, sourceBytes});
  index_[key] = entries_.begin();
  sourceBytes_ += sourceBytes;
}

void ObjectCache::dropOldest() {
  sourceBytes_ -= entries_.back().bytes;
  index_.erase(entries_.back().key);
  entries_.pop_back();
}

void ObjectCache::clear() {
  index_.clear();
  entries_.clear();
  sourceBytes_ = 0;
}
