// Jbig2IntegerDecoder: the arithmetic integer decoding procedure of ITU-T
// T.88 Annex A.2 (IADH, IADW, IAEX, IAAI, IADT, IAFS, IADS, IAIT, IARI, ...),
// one instance per procedure, each with its own 512 contexts; and
// Jbig2SymbolIdDecoder, the symbol identifier procedure IAID of A.3 with
// 2^(code length) contexts.
//
// Both read from an MqDecoder the caller has started; the contexts start
// at 0 and live as long as the object. Damaged data decodes to some value
// (the MQ decoder never reads outside its data).
#pragma once

#include <cstdint>

#include "filters/mq_decoder.h"
#include "pdf/object/checked_allocator.h"

class Jbig2IntegerDecoder {
public:
  Jbig2IntegerDecoder() { reset(); }
  void reset();
  // Decodes one value; false for the out-of-band value (OOB).
  bool decode(MqDecoder& mq, int64_t* value);

private:
  uint8_t contexts_[512];
};

class Jbig2SymbolIdDecoder {
public:
  // codeLength: bits of a symbol identifier (0 to 31).
  explicit Jbig2SymbolIdDecoder(int32_t codeLength);
  uint32_t decode(MqDecoder& mq);

private:
  int32_t codeLength_;
  CheckedVector<uint8_t> contexts_;
};

// Bits needed to number count symbols (ceil(log2(count)), 0 for 0 or 1).
int32_t jbig2SymbolCodeLength(int64_t count);
