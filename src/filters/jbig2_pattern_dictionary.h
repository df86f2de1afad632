// Jbig2PatternDictionary: a decoded JBIG2 pattern dictionary segment
// (ITU-T T.88 6.7, 7.4.4): the patterns (halftone cells) that halftone
// regions place by gray value.
//
// The patterns, (largest gray value + 1) of them side by side, are one
// collective bitmap, MMR or arithmetic coded (generic region templates
// with the fixed adaptive pixels of 6.7.5).
//
// Bad input: a header that cannot be read, more than
// limits::kMaxJbig2Patterns patterns, or patterns that would take more
// than byteBudget bytes fail (read() returns false). Coded data that runs
// out leaves the rest of the patterns white.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "filters/jbig2_bitmap.h"

class MqDecoder;

class Jbig2PatternDictionary {
public:
  bool read(const uint8_t* data, size_t size, int64_t byteBudget, MqDecoder& mq);
  const std::vector<Jbig2Bitmap>& patterns() const { return patterns_; }
  int64_t keptBytes() const { return bytes_ + static_cast<int64_t>(sizeof(*this)); }

private:
  std::vector<Jbig2Bitmap> patterns_;
  int64_t bytes_ = 0;
};
