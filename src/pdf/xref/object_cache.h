// ObjectCache: the most recently fetched objects of one document, by object
// number and generation, so that a reference met again (a font, a graphics
// state, a page's resources) is not parsed from the file again.
//
// Bounded by count (least recently used entries are dropped first). Streams
// are never stored: a stream object carries its own read position, and two
// users of one stream would disturb each other. Owned by the XrefTable, used
// by one thread (each worker opens its own document).
#pragma once

#include <cstdint>
#include <list>
#include <unordered_map>
#include <utility>

#include "pdf/object/pdf_object.h"

class ObjectCache {
public:
  explicit ObjectCache(size_t capacity) : capacity_(capacity) {}

  // The cached object, or null when (num, gen) is not cached.
  const PdfObject* find(int32_t num, int32_t gen);
  // Stores obj (a copy shares its arrays and dictionaries) unless it is a
  // stream.
  void store(int32_t num, int32_t gen, const PdfObject& obj);
  void clear();
  size_t size() const { return index_.size(); }

private:
  using Key = uint64_t;
  static Key keyOf(int32_t num, int32_t gen) { return (uint64_t(uint32_t(num)) << 32) | uint32_t(gen); }

  size_t capacity_;
  std::list<std::pair<Key, PdfObject>> entries_;  // most recently used first
  std::unordered_map<Key, std::list<std::pair<Key, PdfObject>>::iterator> index_;
};
