// StringMap: a chained hash map from ByteString keys to borrowed values.
// With ownsKeys the map deletes the key objects it was given; values are
// never owned. add() does not test for duplicates: the newest entry of a key
// shadows older ones until it is removed. The load factor stays at or below 1
// (7, 15, 31, ... buckets).
#pragma once

#include <cstdint>

#include "util/byte_string.h"

class StringMap {
public:
  struct Entry {
    ByteString* key;
    void* value;
    Entry* next;
  };
  // Iteration state; nextEntry deletes it when it runs off the end.
  struct Iterator {
    int32_t bucket = -1;
    Entry* entry = nullptr;
  };

  explicit StringMap(bool ownsKeys = true);
  StringMap(const StringMap&) = delete;
  StringMap& operator=(const StringMap&) = delete;
  ~StringMap();

  // Takes the key object.
  void add(ByteString* key, void* value);
  void* lookup(const ByteString& key) const;
  void* lookup(const char* key) const;
  // Unlinks the newest entry of key and returns its value (null if absent).
  void* remove(const ByteString& key);
  void* remove(const char* key);

  int32_t count() const { return count_; }
  int32_t bucketCount() const { return capacity_; }

  void beginIteration(Iterator** iter) const;
  // True while an entry was produced; at the end deletes *iter and nulls it.
  bool nextEntry(Iterator** iter, ByteString** key, void** value) const;
  void endIteration(Iterator** iter) const;

private:
  static uint32_t hash(const char* bytes, int32_t n);
  Entry* find(const char* bytes, int32_t n, const ByteString* key, uint32_t* bucket) const;
  void* removeFound(const char* bytes, int32_t n, const ByteString* key);
  void grow();

  bool ownsKeys_;
  int32_t count_ = 0;
  int32_t capacity_ = 7;
  Entry** buckets_;
};
