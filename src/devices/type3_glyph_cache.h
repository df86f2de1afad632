// The raster device's cache of rendered Type 3 glyphs.
//
// A Type3GlyphCache holds the glyph bitmaps of one Type 3 font drawn under
// one transform (the a, b, c, d of the CTM when the cache was made), in a
// set-associative store: every glyph bitmap has the size of the cache's glyph
// box; a character code picks its set by (code & (sets - 1)); each set has 8
// ways whose tags carry the code, a valid bit and an age (0 newest .. 7
// oldest). A new glyph replaces the oldest slot of its set.
//
// Type3CacheList keeps up to kMaxType3Caches caches, most recently used
// first; making a new one drops the least recently used. Caches are shared
// with the glyph frames that fill them, so dropping one while a glyph is
// being captured into it leaves the frame's copy valid.
//
// Sizes come from a font's bounding box and may be hostile: a cache whose
// glyph bitmap would exceed limits::kMaxType3GlyphBytes is not made (make()
// returns null) and the glyph is drawn without caching.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/object/object_ref.h"

// One way of a set: the code it holds and its valid bit with its age.
struct Type3CacheTag {
  uint16_t code = 0;
  uint16_t ageAndValid = 0;  // bit 15: valid; bits 0..14: age

  static constexpr uint16_t kValidBit = 0x8000;
  bool isValid() const { return (ageAndValid & kValidBit) != 0; }
  int age() const { return ageAndValid & 0x7fff; }
};

class Type3GlyphCache {
public:
  static constexpr int kWays = 8;

  // Null when the box is empty or its glyph bitmap would be too large.
  // boxX, boxY: offset of the box's top-left corner from the glyph origin in
  // device pixels; antialiased: 8-bit glyphs (else 1 bit per pixel).
  static std::unique_ptr<Type3GlyphCache> make(ObjectRef font, const double matrix[4], int32_t boxX,
                                               int32_t boxY, int32_t width, int32_t height,
                                               bool validBox, bool antialiased);

  ObjectRef font() const { return font_; }
  const double* matrix() const { return matrix_; }
  // True when this cache was made for font under matrix (exact comparison).
  bool matches(ObjectRef font, const double matrix[4]) const;

  int32_t boxX() const { return boxX_; }
  int32_t boxY() const { return boxY_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  bool validBox() const { return validBox_; }
  bool antialiased() const { return antialiased_; }
  // Bytes of one glyph bitmap: width x height when anti-aliased, else
  // ((width + 7) / 8) x height.
  int32_t glyphSize() const { return glyphSize_; }
  // 8 when a glyph takes at most 256 bytes, 4 up to 512, 2 up to 1024, else 1.
  int32_t sets() const { return sets_; }

  // The slot holding code, or -1.
  int32_t find(uint32_t code) const;
  // Gives code the oldest slot of its set: that tag becomes valid with age 0,
  // every other tag of the set ages by one. Returns the slot.
  int32_t claim(uint32_t code);
  const Type3CacheTag& tag(int32_t slot) const { return tags_[slot]; }
  uint8_t* slotData(int32_t slot) { return data_.data() + static_cast<size_t>(slot) * glyphSize_; }
  const uint8_t* slotData(int32_t slot) const {
    return data_.data() + static_cast<size_t>(slot) * glyphSize_;
  }

private:
  Type3GlyphCache() = default;

  ObjectRef font_;
  double matrix_[4] = {0, 0, 0, 0};
  int32_t boxX_ = 0, boxY_ = 0, width_ = 0, height_ = 0;
  bool validBox_ = false;
  bool antialiased_ = false;
  int32_t glyphSize_ = 0;
  int32_t sets_ = 1;
  std::vector<uint8_t> data_;       // sets x 8 glyph bitmaps
  std::vector<Type3CacheTag> tags_;  // sets x 8
};

class Type3CacheList {
public:
  static constexpr int kMaxType3Caches = 8;

  // The cache for font and matrix, moved to the front; null when none.
  std::shared_ptr<Type3GlyphCache> find(ObjectRef font, const double matrix[4]);
  // Puts cache at the front, dropping the last one when the list is full.
  void addFront(std::shared_ptr<Type3GlyphCache> cache);
  void clear() { caches_.clear(); }

  int32_t size() const { return static_cast<int32_t>(caches_.size()); }
  const Type3GlyphCache& at(int32_t i) const { return *caches_[i]; }

private:
  std::vector<std::shared_ptr<Type3GlyphCache>> caches_;
};
