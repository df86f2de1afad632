// ObjectCache: the most recently fetched objects of one document, by object
// number and generation, so that a reference met again (a font, a graphics
// state, a page's resources) is not parsed from the file again.
//
// Bounded by count and by the source bytes the kept objects were parsed
// from (a parsed object takes a few times its text); least recently used
// entries are dropped first, and an object from more than a quarter of the
// byte bound is not kept (it would push out most others). Streams are never stored: a stream object carries its own read
// position, and two users of one stream would disturb each other. Owned by
// the XrefTable, used by one thread (each worker opens its own document).
#pragma once

#include <cstdint>
#include <list>
#include <unordered_map>

#include "pdf/object/pdf_object.h"

class ObjectCache {
public:
  ObjectCache(size_t maxObjects, int64_t maxSourceBytes)
      : maxObjects_(maxObjects), maxSourceBytes_(maxSourceBytes) {}

  // The cached object, or null when (num, gen) is not cached.
  const PdfObject* find(int32_t num, int32_t gen);
  // Stores obj (a copy shares its arrays and dictionaries), parsed from
  // sourceBytes bytes, unless it is a stream or too large.
  void store(int32_t num, int32_t gen, const PdfObject& obj, int64_t sourceBytes);
  void clear();
  size_t size() const { return index_.size(); }

private:
  using Key = uint64_t;
  struct Entry {
    Key key;
    PdfObject obj;
    int64_t bytes;
  };
  static Key keyOf(int32_t num, int32_t gen) { return (uint64_t(uint32_t(num)) << 32) | uint32_t(gen); }
  void dropOldest();

  size_t maxObjects_;
  int64_t maxSourceBytes_;
  int64_t sourceBytes_ = 0;
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<Key, std::list<Entry>::iterator> index_;
};
