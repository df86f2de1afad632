// OwningStringMap<T>: a StringMap whose values it owns. set() replaces (and
// deletes) the value of a key already present; iteration follows the
// StringMap's bucket order, which is what the settings' "first match in the
// registry" lookups see.
#pragma once

#include <memory>
#include <utility>

#include "util/byte_string.h"
#include "util/string_map.h"

template <typename T>
class OwningStringMap {
public:
  OwningStringMap() = default;
  OwningStringMap(const OwningStringMap&) = delete;
  OwningStringMap& operator=(const OwningStringMap&) = delete;
  ~OwningStringMap() { clear(); }

  void set(const ByteString& key, std::unique_ptr<T> value) {
    delete static_cast<T*>(map_->remove(key));
    map_->add(new ByteString(key), value.release());
  }
  T* find(const ByteString& key) const { return static_cast<T*>(map_->lookup(key)); }
  T* find(const char* key) const { return static_cast<T*>(map_->lookup(key)); }
  int32_t count() const { return map_->count(); }

  void clear() {
    StringMap::Iterator* iter;
    ByteString* key;
    void* value;
    map_->beginIteration(&iter);
    while (map_->nextEntry(&iter, &key, &value)) delete static_cast<T*>(value);
    map_ = std::make_unique<StringMap>(true);
  }

  // Calls visit(key, value) for each entry until it returns true; returns
  // the value it stopped at, or null.
  template <typename Visit>
  T* findFirst(Visit visit) const {
    StringMap::Iterator* iter;
    ByteString* key;
    void* value;
    map_->beginIteration(&iter);
    while (map_->nextEntry(&iter, &key, &value)) {
      if (visit(*key, *static_cast<const T*>(value))) {
        map_->endIteration(&iter);
        return static_cast<T*>(value);
      }
    }
    return nullptr;
  }

private:
  std::unique_ptr<StringMap> map_ = std::make_unique<StringMap>(true);
};
