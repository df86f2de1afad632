/*
 * Stores rendered Type 3 glyph bitmaps for one font and transform in sets of eight slots, with an
 * age kept per slot. make sizes the store and sets the starting ages, find looks a code up, and
 * claim evicts the oldest slot. The list of caches moves a hit to the front and drops from the
 * back, so it stays in most-recently-used order.
 */
#include "devices/type3_glyph_cache.h"

#include "util/checked_math.h"
#include "util/limits.h"

std::unique_ptr<Type3GlyphCache> Type3GlyphCache::make(ObjectRef font, const double matrix[4],
                                                       int32_t boxX, int32_t boxY, int32_t width,
                                                       int32_t height, bool validBox,
                                                       bool antialiased) {
  // An empty box yields no cache.
  if (width <= 0 || height <= 0) return nullptr;
  // Example: a 20-pixel-wide bilevel glyph needs 3 bytes per row; with height 30 a glyph takes 90
  // bytes.
  const int64_t rowBytes = antialiased ? int64_t{width} : (int64_t{width} + 7) / 8;
  const auto glyphBytes = checkedMul<int64_t>(rowBytes, height);
  // The multiplication is checked, so a huge box fails here instead of overflowing.
  if (!glyphBytes || *glyphBytes > limits::kMaxType3GlyphBytes) return nullptr;

  std::unique_ptr<Type3GlyphCache> cache(new Type3GlyphCache());
  cache->font_ = font;
  for (int i = 0; i < 4; ++i) cache->matrix_[i] = matrix[i];
  cache->boxX_ = boxX;
  cache->boxY_ = boxY;
  cache->width_ = width;
  cache->height_ = height;
  cache->validBox_ = validBox;
  cache->antialiased_ = antialiased;
  cache->glyphSize_ = static_cast<int32_t>(*glyphBytes);
  const int32_t size = cache->glyphSize_;
  // Smaller glyphs get more sets. The 90-byte example gets 8 sets, which is 64 slots and 5760
  // bytes.
  cache->sets_ = size <= 256 ? 8 : size <= 512 ? 4 : size <= 1024 ? 2 : 1;
  const size_t slots = static_cast<size_t>(cache->sets_) * kWays;
  cache->data_.assign(slots * static_cast<size_t>(size), 0);
  cache->tags_.resize(slots);
  // Tag i starts not valid with age i mod 8, so every set has one slot of
  // each age and the oldest (7) is filled first.
  for (size_t i = 0; i < slots; ++i) cache->tags_[i].ageAndValid = static_cast<uint16_t>(i % kWays);
  return cache;
}

bool Type3GlyphCache::matches(ObjectRef font, const double matrix[4]) const {
  return font == font_ && matrix[0] == matrix_[0] && matrix[1] == matrix_[1] &&
         matrix[2] == matrix_[2] && matrix[3] == matrix_[3];
}

int32_t Type3GlyphCache::find(uint32_t code) const {
  // sets_ is a power of two, so masking picks the set, and each set's eight slots are contiguous.
  const int32_t first = static_cast<int32_t>(code & static_cast<uint32_t>(sets_ - 1)) * kWays;
  for (int32_t slot = first; slot < first + kWays; ++slot) {
    const Type3CacheTag& t = tags_[slot];
    if (t.isValid() && t.code == static_cast<uint16_t>(code)) return slot;
  }
  return -1;
}

int32_t Type3GlyphCache::claim(uint32_t code) {
  const int32_t first = static_cast<int32_t>(code & static_cast<uint32_t>(sets_ - 1)) * kWays;
  int32_t chosen = -1;
  for (int32_t slot = first; slot < first + kWays; ++slot) {
    Type3CacheTag& t = tags_[slot];
    // The slot aged 7 is reset to age 0, and ages 0..6 of the others become 1..7. The set
    // therefore keeps one slot of each age.
    if (t.age() == kWays - 1 && chosen < 0) {
      chosen = slot;
      t.code = static_cast<uint16_t>(code);
      t.ageAndValid = Type3CacheTag::kValidBit;
    } else {
      // Ageing keeps each slot's valid bit, so a slot not yet filled stays invalid to find.
      t.ageAndValid = static_cast<uint16_t>((t.ageAndValid & Type3CacheTag::kValidBit) |
                                            ((t.age() + 1) & 0x7fff));
    }
  }
  // The ages of a set are always a permutation of 0..7, so one slot is 7;
  // the fallback only guards against a corrupted set.
  if (chosen < 0) {
    chosen = first;
    tags_[chosen].code = static_cast<uint16_t>(code);
    tags_[chosen].ageAndValid = Type3CacheTag::kValidBit;
  }
  return chosen;
}

std::shared_ptr<Type3GlyphCache> Type3CacheList::find(ObjectRef font, const double matrix[4]) {
  for (size_t i = 0; i < caches_.size(); ++i) {
    if (!caches_[i]->matches(font, matrix)) continue;
    std::shared_ptr<Type3GlyphCache> hit = caches_[i];
    // The hit is moved to the front, so the back of the list holds the least recently used cache.
    caches_.erase(caches_.begin() + static_cast<std::ptrdiff_t>(i));
    caches_.insert(caches_.begin(), hit);
    return hit;
  }
  return nullptr;
}

void Type3CacheList::addFront(std::shared_ptr<Type3GlyphCache> cache) {
  // At eight caches the last one is removed before the insert, so the list never grows past
  // kMaxType3Caches.
  if (static_cast<int32_t>(caches_.size()) >= kMaxType3Caches) caches_.pop_back();
  caches_.insert(caches_.begin(), std::move(cache));
}
