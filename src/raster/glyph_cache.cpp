/*
 * GlyphCache sizes its slots and number of sets from a glyph box and allocates all slot bytes and
 * tags up front. lookup and store share the tags, whose per-set ages keep the least-recently-used
 * order. A renderer calls lookup first and, on a miss, calls store with the freshly rendered
 * image.
 */
#include "raster/glyph_cache.h"

#include <cstring>

#include "raster/glyph_image.h"
#include "raster/glyph_limits.h"

GlyphCache::GlyphCache(int xMin, int yMin, int xMax, int yMax, bool antialias)
    : antialias_(antialias) {
  // 64-bit arithmetic: the box comes from the font's bounding box.
  const int64_t w = int64_t{xMax} - xMin + 3;
  // Example: the box 0..10 by -3..9, anti-aliased, gives 13 x 15 pixels and a 195-byte slot. That
  // starts at 8 sets and doubles until it reaches 128 sets (199680 bytes).
  const int64_t h = int64_t{yMax} - yMin + 3;
  if (w < 1 || h < 1 || w > limits::kMaxGlyphSlotBytes || h > limits::kMaxGlyphSlotBytes) return;
  const int64_t slot = antialias ? w * h : (w + 7) / 8 * h;
  if (slot > limits::kMaxGlyphSlotBytes) return;
  glyphW_ = static_cast<int>(w);
  glyphH_ = static_cast<int>(h);
  slotBytes_ = static_cast<int>(slot);
  sets_ = slot <= 256 ? 8 : slot <= 512 ? 4 : slot <= 1024 ? 2 : 1;
  while (sets_ < limits::kMaxGlyphCacheSets &&
         int64_t{sets_} * 2 * kWays * slot <= limits::kMaxGlyphCacheBytes) {
    sets_ *= 2;
  }
  data_.reset(new uint8_t[static_cast<size_t>(sets_) * kWays * slotBytes_]);
  tags_.resize(static_cast<size_t>(sets_) * kWays);
  // Each set's ages start as 0..7 with the valid bit clear, a permutation that lookup and store
  // preserve.
  for (size_t i = 0; i < tags_.size(); ++i) tags_[i].age = static_cast<uint32_t>(i % kWays);
}

bool GlyphCache::lookup(uint32_t code, int xFrac, int yFrac, GlyphImage* out) {
  if (!data_) return false;
  // sets_ starts at a power of two and only doubles, so the mask selects a set.
  const size_t first = static_cast<size_t>(code & static_cast<uint32_t>(sets_ - 1)) * kWays;
  Tag* set = &tags_[first];
  for (int j = 0; j < kWays; ++j) {
    Tag& t = set[j];
    if ((t.age & kValid) && t.code == code && t.xFrac == xFrac && t.yFrac == yFrac) {
      out->x = t.x;
      out->y = t.y;
      out->w = t.w;
      out->h = t.h;
      out->antialiased = antialias_;
      out->data = &data_[(first + j) * slotBytes_];
      out->ownedData.reset();
      // Only slots younger than the hit slot age by one. Example: ages {3, 0, 1, ...} with a hit
      // on the slot aged 3 become {0, 1, 2, ...}.
      const uint32_t age = t.age & ~kValid;
      for (int k = 0; k < kWays; ++k) {
        if (k != j && (set[k].age & ~kValid) < age) ++set[k].age;
      }
      t.age = kValid;
      return true;
    }
  }
  return false;
}

void GlyphCache::store(uint32_t code, int xFrac, int yFrac, GlyphImage* out) {
  // Images larger than a slot, and images that do not own their pixels, are left untouched.
  if (!data_ || out->w > glyphW_ || out->h > glyphH_ || !out->ownedData) return;
  const size_t first = static_cast<size_t>(code & static_cast<uint32_t>(sets_ - 1)) * kWays;
  Tag* set = &tags_[first];
  int victim = -1;
  for (int j = 0; j < kWays; ++j) {
    // The slot aged kWays - 1 is evicted, and every other slot ages by one.
    if ((set[j].age & ~kValid) == kWays - 1) {
      victim = j;
    } else {
      ++set[j].age;
    }
  }
  if (victim < 0) victim = 0;  // ages are a permutation of 0..7; defensive
  Tag& t = set[victim];
  t.code = code;
  t.xFrac = static_cast<uint16_t>(xFrac);
  t.yFrac = static_cast<uint16_t>(yFrac);
  t.age = kValid;
  t.x = out->x;
  t.y = out->y;
  t.w = out->w;
  t.h = out->h;
  uint8_t* slot = &data_[(first + victim) * slotBytes_];
  const size_t bytes = static_cast<size_t>(out->rowBytes()) * out->h;
  // A zero-size glyph copies nothing but still takes the slot.
  if (bytes) std::memcpy(slot, out->ownedData.get(), bytes);
  out->data = slot;
  out->ownedData.reset();
}
