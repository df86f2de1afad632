#include "filters/flate_decoder.h"

#include <cstring>
#include <utility>

#include "util/gmem.h"
#include "util/work_budget.h"

namespace {

// Length symbols 257..287: base length and extra bits. 286 and 287 (not
// produced by encoders) are read as 258.
const uint16_t kLengthBase[31] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23,  27, 31,
                                  35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 258, 258};
const uint8_t kLengthExtra[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                  3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, 0, 0};
// Distance symbols 0..29 (RFC 1951, 3.2.5).
const uint16_t kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// Order of the code-length code lengths in a dynamic block header.
const uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Output is produced in runs until this many bytes wait, so one more
// length/distance copy (at most 258 bytes) always fits in the window.
constexpr int32_t kMaxLength = 258;

inline uint64_t loadLittleEndian64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  return v;
}

}  // namespace

FlateDecoder::FlateDecoder(std::unique_ptr<PdfStream> inner, int32_t predictor, int32_t columns, int32_t colors,
                           int32_t bits)
    : DecodeStage(std::move(inner)),
      predictor_(RowPredictor::make(this, predictor, columns, colors, bits)),
      window_(static_cast<uint8_t*>(checkedAlloc(kWindowSize))) {
  std::memset(window_, 0, kWindowSize);
}

FlateDecoder::~FlateDecoder() { checkedFree(window_); }

void FlateDecoder::resetStage() {
  // The window starts zero-filled on every pass, so distances reaching
  // before the first byte read zeros each time and passes agree.
  std::memset(window_, 0, kWindowSize);
  writePos_ = readPos_ = 0;
  waiting_ = 0;
  bitBuf_ = 0;
  bitCount_ = 0;
  inPos_ = inEnd_ = 0;
  inputEnded_ = false;
  compressedBlock_ = false;
  endOfBlock_ = true;
  endOfData_ = true;
  storedRemaining_ = 0;
  literal_ = distance_ = nullptr;
  if (predictor_) predictor_->restart();

  // zlib header (RFC 1950): deflate method, a valid check, no preset
  // dictionary. Anything else leaves the stream empty.
  int cmf = readInputByte();
  int flg = readInputByte();
  if (cmf < 0 || flg < 0) return;
  if ((cmf & 0x0F) != 8 || ((cmf << 8) + flg) % 31 != 0 || (flg & 0x20)) return;
  endOfData_ = false;
}

void FlateDecoder::fail() {
  endOfData_ = true;
  endOfBlock_ = true;
}

// ---- input ----

bool FlateDecoder::refillInput() {
  if (inputEnded_) return false;
  int32_t got = inner_->readSome(input_, kInputSize);
  if (got <= 0) {
    inputEnded_ = true;
    inPos_ = inEnd_ = 0;
    return false;
  }
  inPos_ = 0;
  inEnd_ = got;
  return true;
}

int FlateDecoder::readInputByte() {
  if (inPos_ >= inEnd_ && !refillInput()) return -1;
  return input_[inPos_++];
}

bool FlateDecoder::needBits(int32_t n) {
  while (bitCount_ < n) {
    int c = readInputByte();
    if (c < 0) return false;
    bitBuf_ |= static_cast<uint64_t>(c) << bitCount_;
    bitCount_ += 8;
  }
  return true;
}

// ---- delivering ----

int FlateDecoder::nextRawByte() {
  if (waiting_ == 0 && !produce()) return -1;
  int c = window_[readPos_];
  readPos_ = (readPos_ + 1) & kWindowMask;
  --waiting_;
  return c;
}

int32_t FlateDecoder::readRawSome(uint8_t* buf, int32_t n) {
  int32_t done = 0;
  while (done < n) {
    if (waiting_ == 0 && !produce()) break;
    int32_t k = waiting_;
    if (k > n - done) k = n - done;
    if (k > static_cast<int32_t>(kWindowSize - readPos_)) k = static_cast<int32_t>(kWindowSize - readPos_);
    std::memcpy(buf + done, window_ + readPos_, static_cast<size_t>(k));
    readPos_ = (readPos_ + static_cast<uint32_t>(k)) & kWindowMask;
    waiting_ -= k;
    done += k;
  }
  return done;
}

int FlateDecoder::nextByte() {
  if (predictor_) return predictor_->nextByte();
  return nextRawByte();
}

int FlateDecoder::peekByte() {
  if (predictor_) return predictor_->peekByte();
  if (waiting_ == 0 && !produce()) return -1;
  return window_[readPos_];
}

int32_t FlateDecoder::readSome(uint8_t* buf, int32_t n) {
  if (predictor_) return predictor_->readSome(buf, n);
  return readRawSome(buf, n);
}

// ---- decoding ----

bool FlateDecoder::produce() {
  // Decoded bytes count against the page's work budget; once it is spent
  // the data ends here (a small stream can inflate to gigabytes).
  if (workExhausted()) return false;
  const int32_t before = waiting_;
  const int32_t batch = kWindowSize - kMaxLength;
  while (waiting_ < batch) {
    if (endOfBlock_) {
      if (endOfData_ || !startBlock()) break;
      continue;
    }
    if (!compressedBlock_) {
      if (!copyStored()) break;
      continue;
    }
    decodeFast();
    if (endOfBlock_ || waiting_ >= batch) continue;
    // Near the end of the buffered input: one symbol the careful way.
    if (!decodeCompressedStep()) break;
  }
  chargeWork(waiting_ - before);
  return waiting_ > 0;
}

bool FlateDecoder::startBlock() {
  if (!needBits(3)) {
    fail();
    return false;
  }
  uint32_t header = takeBits(3);
  // The final-block flag takes effect when this block ends.
  if (header & 1u) endOfData_ = true;
  switch (header >> 1) {
    case 0: {
      // Stored: skip to the byte boundary (RFC 1951, 3.2.4); whole bytes
      // already in the bit buffer are the first bytes of LEN.
      takeBits(bitCount_ & 7);
      uint8_t lenBytes[4];
      for (uint8_t& b : lenBytes) {
        int c;
        if (bitCount_ >= 8)
          c = static_cast<int>(takeBits(8));
        else
          c = readInputByte();
        if (c < 0) {
          fail();
          return false;
        }
        b = static_cast<uint8_t>(c);
      }
      // NLEN is not checked against LEN.
      storedRemaining_ = lenBytes[0] | lenBytes[1] << 8;
      compressedBlock_ = false;
      endOfBlock_ = false;
      return true;
    }
    case 1:
      literal_ = &HuffmanLookup::fixedLiteralTable();
      distance_ = &HuffmanLookup::fixedDistanceTable();
      compressedBlock_ = true;
      endOfBlock_ = false;
      return true;
    case 2:
      if (!readDynamicTables()) {
        fail();
        return false;
      }
      literal_ = &dynLiteral_;
      distance_ = &dynDistance_;
      compressedBlock_ = true;
      endOfBlock_ = false;
      return true;
    default:
      fail();
      return false;
  }
}

bool FlateDecoder::readDynamicTables() {
  if (!needBits(14)) return false;
  const int32_t numLiterals = static_cast<int32_t>(takeBits(5)) + 257;
  const int32_t numDistances = static_cast<int32_t>(takeBits(5)) + 1;
  const int32_t numCodeLengths = static_cast<int32_t>(takeBits(4)) + 4;
  if (numLiterals > 288 || numDistances > 30) return false;

  uint8_t codeLengthLengths[19] = {};
  for (int32_t i = 0; i < numCodeLengths; ++i) {
    if (!needBits(3)) return false;
    codeLengthLengths[kCodeLengthOrder[i]] = static_cast<uint8_t>(takeBits(3));
  }
  HuffmanLookup codeLengthTable;
  codeLengthTable.build(codeLengthLengths, 19);

  uint8_t lengths[288 + 30];
  const int32_t total = numLiterals + numDistances;
  int32_t i = 0;
  uint8_t previous = 0;
  while (i < total) {
    int sym = decodeSymbol(codeLengthTable);
    if (sym < 0) return false;
    if (sym < 16) {
      previous = static_cast<uint8_t>(sym);
      lengths[i++] = previous;
      continue;
    }
    int32_t repeat;
    uint8_t value;
    if (sym == 16) {
      if (!needBits(2)) return false;
      repeat = 3 + static_cast<int32_t>(takeBits(2));
      value = previous;
    } else if (sym == 17) {
      if (!needBits(3)) return false;
      repeat = 3 + static_cast<int32_t>(takeBits(3));
      value = 0;
      previous = 0;
    } else {
      if (!needBits(7)) return false;
      repeat = 11 + static_cast<int32_t>(takeBits(7));
      value = 0;
      previous = 0;
    }
    if (i + repeat > total) return false;
    std::memset(lengths + i, value, static_cast<size_t>(repeat));
    i += repeat;
  }
  dynLiteral_.build(lengths, numLiterals);
  dynDistance_.build(lengths + numLiterals, numDistances);
  return true;
}

int FlateDecoder::decodeSymbol(const HuffmanLookup& table) {
  needBits(table.maxLength());
  if (bitCount_ == 0) return -1;
  uint32_t e = table.entry(static_cast<uint32_t>(bitBuf_));
  int32_t len = HuffmanLookup::entryLength(e);
  if (len == 0 || len > bitCount_) return -1;
  bitBuf_ >>= len;
  bitCount_ -= len;
  return HuffmanLookup::entrySymbol(e);
}

// A match that wraps around neither end of the ring is copied in place, 8
// bytes at a time when it reaches 8 or more bytes back (a nearer source
// overlaps the bytes being written and must repeat them one by one).
inline uint32_t FlateDecoder::copyMatch(uint8_t* window, uint32_t wp, uint32_t dist, int32_t length) {
  uint32_t from = (wp - dist) & kWindowMask;
  if (from + static_cast<uint32_t>(length) <= kWindowSize && wp + static_cast<uint32_t>(length) <= kWindowSize) {
    uint8_t* out = window + wp;
    const uint8_t* in = window + from;
    int32_t k = 0;
    if (dist >= 8) {
      for (; k + 8 <= length; k += 8) std::memcpy(out + k, in + k, 8);
    }
    for (; k < length; ++k) out[k] = in[k];
    return (wp + static_cast<uint32_t>(length)) & kWindowMask;
  }
  for (int32_t k = 0; k < length; ++k) {
    window[wp] = window[from];
    wp = (wp + 1) & kWindowMask;
    from = (from + 1) & kWindowMask;
  }
  return wp;
}

bool FlateDecoder::decodeCompressedStep() {
  int sym = decodeSymbol(*literal_);
  if (sym < 0) {
    fail();
    return false;
  }
  if (sym < 256) {
    window_[writePos_] = static_cast<uint8_t>(sym);
    writePos_ = (writePos_ + 1) & kWindowMask;
    ++waiting_;
    return true;
  }
  if (sym == 256) {
    endOfBlock_ = true;
    return true;
  }
  const int32_t li = sym - 257;
  int32_t extra = kLengthExtra[li];
  if (!needBits(extra)) {
    fail();
    return false;
  }
  const int32_t length = kLengthBase[li] + static_cast<int32_t>(takeBits(extra));
  int dsym = decodeSymbol(*distance_);
  if (dsym < 0 || dsym >= 30) {
    fail();
    return false;
  }
  extra = kDistExtra[dsym];
  if (!needBits(extra)) {
    fail();
    return false;
  }
  const uint32_t dist = kDistBase[dsym] + takeBits(extra);
  writePos_ = copyMatch(window_, writePos_, dist, length);
  waiting_ += length;
  return true;
}

// The main loop: while at least 8 input bytes are buffered, the bit buffer
// is topped up to 56+ bits once per symbol, which covers a literal/length
// code, its extra bits, a distance code and its extra bits (at most 48).
void FlateDecoder::decodeFast() {
  const HuffmanLookup& litTable = *literal_;
  const HuffmanLookup& distTable = *distance_;
  uint64_t bits = bitBuf_;
  int32_t count = bitCount_;
  uint32_t wp = writePos_;
  int32_t waiting = waiting_;
  uint8_t* const window = window_;
  const int32_t batch = kWindowSize - kMaxLength;

  while (waiting < batch && inEnd_ - inPos_ >= 8) {
    // Refill: bytes beyond the counted bits are the same input bytes, so
    // OR-ing them in again is harmless.
    bits |= loadLittleEndian64(input_ + inPos_) << count;
    inPos_ += (63 - count) >> 3;
    count |= 56;

    uint32_t e = litTable.entry(static_cast<uint32_t>(bits));
    int32_t len = HuffmanLookup::entryLength(e);
    if (len == 0) {
      fail();
      break;
    }
    bits >>= len;
    count -= len;
    int32_t sym = HuffmanLookup::entrySymbol(e);
    if (sym < 256) {
      window[wp] = static_cast<uint8_t>(sym);
      wp = (wp + 1) & kWindowMask;
      ++waiting;
      continue;
    }
    if (sym == 256) {
      endOfBlock_ = true;
      break;
    }
    const int32_t li = sym - 257;
    int32_t extra = kLengthExtra[li];
    const int32_t length = kLengthBase[li] + static_cast<int32_t>(bits & ((1u << extra) - 1));
    bits >>= extra;
    count -= extra;

    e = distTable.entry(static_cast<uint32_t>(bits));
    len = HuffmanLookup::entryLength(e);
    const int32_t dsym = HuffmanLookup::entrySymbol(e);
    if (len == 0 || dsym >= 30) {
      fail();
      break;
    }
    bits >>= len;
    count -= len;
    extra = kDistExtra[dsym];
    const uint32_t dist = kDistBase[dsym] + static_cast<uint32_t>(bits & ((1u << extra) - 1));
    bits >>= extra;
    count -= extra;

    wp = copyMatch(window, wp, dist, length);
    waiting += length;
  }

  // Keep only the counted bits for the careful path.
  bitBuf_ = count >= 64 ? bits : bits & ((uint64_t{1} << count) - 1);
  bitCount_ = count;
  writePos_ = wp;
  waiting_ = waiting;
}

bool FlateDecoder::copyStored() {
  if (storedRemaining_ == 0) {
    endOfBlock_ = true;
    return true;
  }
  int32_t room = kWindowSize - waiting_;
  int32_t n = storedRemaining_ < room ? storedRemaining_ : room;
  while (n > 0) {
    int32_t k;
    if (bitCount_ >= 8) {
      window_[writePos_] = static_cast<uint8_t>(takeBits(8));
      k = 1;
    } else {
      if (inPos_ >= inEnd_ && !refillInput()) {
        // A missing byte ends the data after what was copied.
        fail();
        return waiting_ > 0;
      }
      k = inEnd_ - inPos_;
      if (k > n) k = n;
      if (k > static_cast<int32_t>(kWindowSize - writePos_)) k = static_cast<int32_t>(kWindowSize - writePos_);
      std::memcpy(window_ + writePos_, input_ + inPos_, static_cast<size_t>(k));
      inPos_ += k;
    }
    writePos_ = (writePos_ + static_cast<uint32_t>(k)) & kWindowMask;
    waiting_ += k;
    storedRemaining_ -= k;
    n -= k;
  }
  if (storedRemaining_ == 0) endOfBlock_ = true;
  return true;
}
