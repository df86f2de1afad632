/*
 * Stores entries in chained buckets, inserting each at the head of its chain so that the newest
 * entry of a key is found first. add grows the table to 2n+1 buckets before inserting once the
 * count reaches the bucket count. Lookup and removal share find, which hashes raw bytes, so a
 * ByteString key and its text land in the same bucket. Iteration walks the buckets through a
 * heap-allocated cursor, which the caller must pass to endIteration when stopping early.
 */
#include "util/string_map.h"

#include <cstring>

#include "util/gmem.h"

StringMap::StringMap(bool ownsKeys)
    : ownsKeys_(ownsKeys),
      buckets_(static_cast<Entry**>(checkedAllocArray(7, sizeof(Entry*)))) {
  // Matches the initial capacity_ of 7. Chain walks stop at null, so every empty bucket must start
  // null.
  std::memset(buckets_, 0, 7 * sizeof(Entry*));
}

StringMap::~StringMap() {
  for (int32_t b = 0; b < capacity_; ++b) {
    Entry* e = buckets_[b];
    while (e) {
      Entry* next = e->next;
      if (ownsKeys_) delete e->key;
      delete e;
      e = next;
    }
  }
  checkedFree(buckets_);
}

uint32_t StringMap::hash(const char* bytes, int32_t n) {
  uint32_t h = 0;
  // Multiplies by 17 and adds each byte as unsigned, wrapping modulo 2^32. For example, "ab" gives
  // 97 * 17 + 98 = 1747, which is bucket 1747 % 7 = 4 in a fresh map.
  for (int32_t i = 0; i < n; ++i) h = h * 17 + static_cast<unsigned char>(bytes[i]);
  return h;
}

void StringMap::grow() {
  int32_t oldCapacity = capacity_;
  Entry** old = buckets_;
  capacity_ = 2 * capacity_ + 1;
  buckets_ = static_cast<Entry**>(checkedAllocArray(capacity_, sizeof(Entry*)));
  std::memset(buckets_, 0, static_cast<size_t>(capacity_) * sizeof(Entry*));
  for (int32_t b = 0; b < oldCapacity; ++b) {
    // Each entry goes to the head of its new chain. Taking an old chain
    // oldest first keeps entries of one key newest first, so a shadowing
    // entry still hides the older one after the table has grown.
    Entry* reversed = nullptr;
    for (Entry* e = old[b]; e;) {
      Entry* next = e->next;
      e->next = reversed;
      reversed = e;
      e = next;
    }
    Entry* e = reversed;
    while (e) {
      Entry* next = e->next;
      uint32_t h = hash(e->key->chars(), e->key->length()) % static_cast<uint32_t>(capacity_);
      e->next = buckets_[h];
      buckets_[h] = e;
      e = next;
    }
  }
  checkedFree(old);
}

void StringMap::add(ByteString* key, void* value) {
  // Grows before the eighth entry of a 7-bucket map, so afterwards the map holds 8 entries in 15
  // buckets.
  if (count_ >= capacity_) grow();
  uint32_t h = hash(key->chars(), key->length()) % static_cast<uint32_t>(capacity_);
  buckets_[h] = new Entry{key, value, buckets_[h]};
  ++count_;
}

// Either key is given, or the 0-terminated text bytes (with n = its length).
StringMap::Entry* StringMap::find(const char* bytes, int32_t n, const ByteString* key,
                                  uint32_t* bucket) const {
  *bucket = hash(bytes, n) % static_cast<uint32_t>(capacity_);
  for (Entry* e = buckets_[*bucket]; e; e = e->next) {
    if (key ? e->key->compare(*key) == 0 : e->key->compare(bytes) == 0) return e;
  }
  return nullptr;
}

void* StringMap::lookup(const ByteString& key) const {
  uint32_t b;
  Entry* e = find(key.chars(), key.length(), &key, &b);
  return e ? e->value : nullptr;
}

void* StringMap::lookup(const char* key) const {
  uint32_t b;
  Entry* e = find(key, static_cast<int32_t>(std::strlen(key)), nullptr, &b);
  return e ? e->value : nullptr;
}

void* StringMap::removeFound(const char* bytes, int32_t n, const ByteString* key) {
  uint32_t b;
  Entry* target = find(bytes, n, key, &b);
  if (!target) return nullptr;
  // Walks the chain by link pointer, so a head entry and a middle entry unlink the same way. An
  // older entry of the same key becomes visible again.
  Entry** link = &buckets_[b];
  while (*link != target) link = &(*link)->next;
  *link = target->next;
  void* value = target->value;
  if (ownsKeys_) delete target->key;
  delete target;
  --count_;
  return value;
}

void* StringMap::remove(const ByteString& key) { return removeFound(key.chars(), key.length(), &key); }

void* StringMap::remove(const char* key) {
  return removeFound(key, static_cast<int32_t>(std::strlen(key)), nullptr);
}

void StringMap::beginIteration(Iterator** iter) const { *iter = new Iterator(); }

bool StringMap::nextEntry(Iterator** iter, ByteString** key, void** value) const {
  Iterator* it = *iter;
  if (!it) return false;
  // After the first call the cursor sits on the last entry produced, so it steps past that entry
  // first. The initial bucket of -1 makes the first increment land on bucket 0.
  if (it->entry) it->entry = it->entry->next;
  while (!it->entry) {
    if (++it->bucket >= capacity_) {
      delete it;
      *iter = nullptr;
      return false;
    }
    it->entry = buckets_[it->bucket];
  }
  *key = it->entry->key;
  *value = it->entry->value;
  return true;
}

void StringMap::endIteration(Iterator** iter) const {
  delete *iter;
  *iter = nullptr;
}
