/*
 * Reads a pattern dictionary by decoding every pattern as one wide bitmap, MMR or generic-region
 * coded, then copying each pattern-wide slice into its own bitmap.
 */
#include "filters/jbig2_pattern_dictionary.h"

#include "filters/jbig2_generic_region.h"
#include "filters/mq_decoder.h"
#include "pdf/object/checked_allocator.h"
#include "util/limits.h"

bool Jbig2PatternDictionary::read(const uint8_t* data, size_t size, int64_t byteBudget, MqDecoder& mq) {
  patterns_.clear();
  bytes_ = 0;
  // Flags, pattern width and height, largest gray value (7.4.4.1).
  if (size < 7) return false;
  const bool mmr = data[0] & 1;
  Jbig2GenericParams params;
  params.templateId = (data[0] >> 1) & 3;
  const int64_t width = data[1], height = data[2];
  const int64_t count = (static_cast<int64_t>(data[3]) << 24 | data[4] << 16 | data[5] << 8 | data[6]) + 1;
  if (width == 0 || height == 0 || count > limits::kMaxJbig2Patterns) return false;
  const int64_t patternBytes = (width + 7) / 8 * height;
  // The budget is checked before allocating: 16 patterns of 4x4 pixels take (4+7)/8*4 = 4 bytes
  // each, so 16*4*2 = 128 bytes must fit.
  if (count * patternBytes * 2 > byteBudget) return false;  // the patterns and their collective bitmap
  Jbig2Bitmap collective(width * count, height);
  if (!collective.hasPixels()) return false;
  if (mmr) {
    Jbig2GenericRegion::decodeMmr(data + 7, size - 7, &collective);
  } else {
    // 6.7.5: the first adaptive pixel one pattern to the left.
    params.at[0][0] = static_cast<int32_t>(-width);
    params.at[0][1] = 0;
    params.at[1][0] = -3;
    params.at[1][1] = -1;
    params.at[2][0] = 2;
    params.at[2][1] = -2;
    params.at[3][0] = -2;
    params.at[3][1] = -2;
    CheckedVector<uint8_t> contexts(static_cast<size_t>(Jbig2GenericRegion::contextCount(params.templateId)), 0);
    mq.start(data + 7, size - 7);
    Jbig2GenericRegion::decode(mq, contexts.data(), params, &collective);
  }
  patterns_.reserve(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) {
    Jbig2Bitmap pattern(width, height);
    // Shifting the collective bitmap left by i*width puts pattern i at the origin, and the pattern
    // bitmap's own size clips the rest.
    pattern.combine(collective, -i * width, 0, Jbig2Combine::Replace);
    patterns_.push_back(std::move(pattern));
  }
  // The kept size counts each pattern's pixel bytes, one more byte and the Jbig2Bitmap object
  // itself.
  bytes_ = count * (patternBytes + 1 + static_cast<int64_t>(sizeof(Jbig2Bitmap)));
  return bytes_ <= byteBudget;
}
