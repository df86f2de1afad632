// Jbig2RefinementRegion: the generic refinement region decoding procedure
// of ITU-T T.88 6.3 (templates 0 and 1 with adaptive pixels, typical
// prediction TPGRON), shared by refinement region segments, refined text
// instances and refined symbols.
//
// The bitmap is coded relative to a reference bitmap: pixel (x, y) of the
// bitmap sits over reference pixel (x - dx, y - dy). Reference pixels
// outside the reference read as 0. The context array belongs to the caller
// (contextCount(template) bytes); the arithmetic decoder must have been
// started. Decoding stops (remaining rows white) once the decoder is
// exhausted.
#pragma once

#include <cstdint>

#include "filters/jbig2_bitmap.h"

class MqDecoder;

struct Jbig2RefinementParams {
  int32_t templateId = 0;           // GRTEMPLATE 0 or 1
  bool typicalPrediction = false;   // TPGRON
  int8_t at[2][2] = {{-1, -1}, {-1, -1}};  // template 0: in the bitmap, in the reference
};

class Jbig2RefinementRegion {
public:
  static int32_t contextCount(int32_t templateId) { return templateId == 0 ? 1 << 13 : 1 << 10; }
  static void decode(MqDecoder& mq, uint8_t* contexts, const Jbig2RefinementParams& params,
                     const Jbig2Bitmap& reference, int64_t dx, int64_t dy, Jbig2Bitmap* bitmap);
};
