/*
 * Dictionary storage is an ordered list of Name keys and values searched linearly. Lookups resolve
 * References through the dictionary's resolver, and the typed getters are built on those lookups.
 */
#include "pdf/object/pdf_dict.h"

#include <cstring>
#include <utility>

void PdfDict::insert(const char* key, PdfObject value) { insert(PdfObject::makeName(key), std::move(value)); }

void PdfDict::insert(PdfObject key, PdfObject value) {
  // A key that is not a Name is dropped silently. Duplicates are not checked: a second insert of a
  // key appends, and indexOf stops at the first match, so the earlier value is the one found.
  if (!key.isName()) return;
  if (entries_.size() == entries_.capacity()) entries_.reserve(entries_.empty() ? 8 : entries_.size() * 2);
  entries_.push_back(Entry{std::move(key), std::move(value)});
}

int32_t PdfDict::indexOf(const char* key) const {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (std::strcmp(entries_[i].key.getName(), key) == 0) return static_cast<int32_t>(i);
  return -1;
}

PdfObject PdfDict::find(const char* key) const { return findRaw(key).resolve(resolver_); }

// A missing key gives PdfObject::null(), so callers always get a reference to read, never a
// missing entry.
const PdfObject& PdfDict::findRaw(const char* key) const {
  int32_t i = indexOf(key);
  return i < 0 ? PdfObject::null() : entries_[static_cast<size_t>(i)].value;
}

// "Type" is resolved first, so an indirect Name counts; a missing "Type" or any other kind gives
// false.
bool PdfDict::hasType(const char* type) const {
  PdfObject t = find("Type");
  return t.isName(type);
}

// On failure *out is left untouched; only an Integer passes isInt here, while findNum accepts any
// number.
bool PdfDict::findInt(const char* key, int32_t* out) const {
  PdfObject obj = find(key);
  if (!obj.isInt()) return false;
  *out = obj.getInt();
  return true;
}

bool PdfDict::findNum(const char* key, double* out) const {
  PdfObject obj = find(key);
  if (!obj.isNum()) return false;
  *out = obj.getNum();
  return true;
}

bool PdfDict::findBool(const char* key, bool* out) const {
  PdfObject obj = find(key);
  if (!obj.isBool()) return false;
  *out = obj.getBool();
  return true;
}

// An index outside 0..size()-1 gives an empty key and a Null value rather than failing.
const char* PdfDict::keyAt(int32_t i) const {
  return i >= 0 && i < size() ? entries_[static_cast<size_t>(i)].key.getName() : "";
}

const PdfObject& PdfDict::valueAtRaw(int32_t i) const {
  return i >= 0 && i < size() ? entries_[static_cast<size_t>(i)].value : PdfObject::null();
}

PdfObject PdfDict::valueAt(int32_t i) const { return valueAtRaw(i).resolve(resolver_); }
