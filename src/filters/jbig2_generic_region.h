// Jbig2GenericRegion: the arithmetic-coded generic region decoding
// procedure of ITU-T T.88 6.2.5 (templates 0 to 3 with adaptive template
// pixels and typical prediction), shared by generic region segments and,
// later, pattern dictionaries and symbol bitmaps.
//
// The context array belongs to the caller (contextCount(template) bytes,
// reset to 0 by the caller when the standard says so); the arithmetic
// decoder must have been started on the coded data. Adaptive pixels that
// point below or to the right of the current pixel read the (still white)
// pixels there; pixels outside the bitmap read as 0. Decoding stops (the
// remaining rows stay white) once the arithmetic decoder is exhausted.
#pragma once

#include <cstdint>

#include "filters/jbig2_bitmap.h"

class MqDecoder;

struct Jbig2GenericParams {
  int32_t templateId = 0;     // GBTEMPLATE 0..3
  bool typicalPrediction = false;  // TPGDON
  int32_t at[4][2] = {};  // adaptive pixels (x, y): four for template 0, one otherwise
  const Jbig2Bitmap* skip = nullptr;  // USESKIP: pixels set here are 0 and not coded (borrowed)
};

class Jbig2GenericRegion {
public:
  static int32_t contextCount(int32_t templateId);
  // Decodes all pixels of bitmap (which has pixels) in place.
  static void decode(MqDecoder& mq, uint8_t* contexts, const Jbig2GenericParams& params, Jbig2Bitmap* bitmap);
  // MMR (T.6) coded bitmap data (6.2.6); rows past the end of the data
  // stay white. Returns the bytes taken, an end-of-block code included.
  static size_t decodeMmr(const uint8_t* data, size_t size, Jbig2Bitmap* bitmap);
};
