// The set-associative cache of rendered glyphs that every ScaledFont keeps.
//
// Slots are sized for the font's glyph box: W = xMax - xMin + 3 by
// H = yMax - yMin + 3 pixels (one byte per pixel anti-aliased, else 1-bit
// rows). There are 8 ways; a set is picked by code & (sets - 1). A cache
// starts from 8, 4, 2 or 1 sets for slots of at most 256, 512, 1024 or more
// bytes and doubles its sets while it stays within limits::
// kMaxGlyphCacheSets sets and limits::kMaxGlyphCacheBytes, so that the four
// sub-pixel variants of a page's glyphs stay cached (8 ways of 16 slots
// would evict them on every line). Replacement is least recently used within
// the set (an age per slot, 0 = newest).
//
// Glyphs larger than a slot are not cached. A box whose slots would exceed
// limits::kMaxGlyphSlotBytes gets no cache at all (every glyph is rendered
// afresh), so a hostile font bounding box cannot allocate without bound.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct GlyphImage;

class GlyphCache {
 public:
  GlyphCache() = default;
  // An empty cache for glyphs of the given box (device pixels relative to the
  // glyph origin).
  GlyphCache(int xMin, int yMin, int xMax, int yMax, bool antialias);

  bool enabled() const { return data_ != nullptr; }
  int glyphWidth() const { return glyphW_; }   // W
  int glyphHeight() const { return glyphH_; }  // H
  int sets() const { return sets_; }
  int slotBytes() const { return slotBytes_; }

  // On a hit fills *out (data points into the slot, valid until the next
  // store into this cache) and makes the slot the newest of its set.
  bool lookup(uint32_t code, int xFrac, int yFrac, GlyphImage* out);
  // Offers a freshly rendered glyph (data in out->ownedData). When it fits a
  // slot, the oldest slot of the set takes a copy and *out is re-pointed at
  // the slot (ownedData released); otherwise *out is left as it is.
  void store(uint32_t code, int xFrac, int yFrac, GlyphImage* out);

  static constexpr int kWays = 8;

 private:
  struct Tag {
    uint32_t code = 0;
    uint16_t xFrac = 0;
    uint16_t yFrac = 0;
    uint32_t age = 0;  // bit 31 = valid, low 31 bits = age
    int x = 0, y = 0, w = 0, h = 0;
  };
  static constexpr uint32_t kValid = 0x80000000u;

  bool antialias_ = false;
  int glyphW_ = 0;
  int glyphH_ = 0;
  int slotBytes_ = 0;
  int sets_ = 0;
  std::unique_ptr<uint8_t[]> data_;  // sets * kWays slots, written before read
  std::vector<Tag> tags_;
};
