#include "filters/ccitt_fax_decoder.h"

#include <cstring>
#include <utility>

#include "filters/fax_code_tables.h"
#include "util/limits.h"

namespace {

inline uint64_t loadBigEndian64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  return v;
}

int modeLengthOf(uint8_t e) { return FaxCodeTables::modeLength(e); }
int runLengthOf(uint16_t e) { return FaxCodeTables::runLength(e); }

// The T.4 end-of-line code: eleven 0 bits and a 1.
constexpr uint32_t kEndOfLine = 0x001;

}  // namespace

CcittFaxDecoder::CcittFaxDecoder(std::unique_ptr<PdfStream> inner, int32_t k, bool endOfLine, bool byteAlign,
                                 int32_t columns, int32_t rows, bool endOfBlock, bool blackIs1)
    : DecodeStage(std::move(inner)),
      k_(k),
      endOfLine_(endOfLine),
      byteAlign_(byteAlign),
      endOfBlock_(endOfBlock),
      blackIs1_(blackIs1),
      columns_(columns < 1 ? 1 : columns),
      rows_(rows) {
  std::memset(input_, 0, sizeof input_);
  if (columns_ > limits::kMaxFaxColumns) {
    tooWide_ = true;
    return;
  }
  // Regular entries go up to index columns + 1 (a row of 1-pixel runs that
  // starts black: 0, 0, 1, ..., columns); one more slot holds the closing
  // `columns` of a damaged row, and the reference line appends `columns`
  // once more after that.
  maxIndex_ = columns_ + 1;
  coding_.assign(static_cast<size_t>(columns_) + 4, 0);
  reference_.assign(static_cast<size_t>(columns_) + 4, 0);
  rowBytes_ = (columns_ + 7) / 8;
  rowBuf_.assign(static_cast<size_t>(rowBytes_), 0);
}

CcittFaxDecoder::~CcittFaxDecoder() = default;

void CcittFaxDecoder::restart() {
  inner_->restart();
  ended_ = false;
  row_ = 0;
  nextTwoDimensional_ = k_ < 0;
  bits_ = 0;
  bitCount_ = 0;
  inPos_ = inEnd_ = 0;
  fetched_ = 0;
  inputEnded_ = false;
  outPos_ = outEnd_ = 0;
  if (tooWide_) {
    ended_ = true;
    return;
  }
  // The row before the first is all white.
  coding_[0] = 0;
  coding_[1] = columns_;
  a0_ = 1;
  // An optional end-of-line code (with fill bits) before the first row.
  if (skipFillBits()) dropEndOfLine();
  if (k_ > 0) readRowTag();
}

// ---- input bits ----

void CcittFaxDecoder::loadBuffered() {
  if (bitCount_ > 56) return;
  if (inEnd_ - inPos_ >= 8) {
    uint64_t v = loadBigEndian64(input_ + inPos_);
    const int bytes = (64 - bitCount_) >> 3;
    if (bytes < 8) v &= ~uint64_t{0} << (64 - 8 * bytes);
    bits_ |= v >> bitCount_;
    bitCount_ += 8 * bytes;
    inPos_ += bytes;
    return;
  }
  while (bitCount_ <= 56 && inPos_ < inEnd_) {
    bits_ |= static_cast<uint64_t>(input_[inPos_++]) << (56 - bitCount_);
    bitCount_ += 8;
  }
}

bool CcittFaxDecoder::fetchInput() {
  if (inputEnded_) return false;
  // Only called with the buffer used up. A source reading out of a content
  // stream hands out one byte per call, so nothing beyond the image is read.
  const int32_t got = inner_->readSome(input_, kInputSize);
  if (got <= 0) {
    inputEnded_ = true;
    return false;
  }
  inPos_ = 0;
  inEnd_ = got;
  fetched_ += got;
  return true;
}

bool CcittFaxDecoder::ensureBits(int n) {
  if (bitCount_ >= n) return true;
  loadBuffered();
  while (bitCount_ < n) {
    if (!fetchInput()) return false;
    loadBuffered();
  }
  return true;
}

template <typename Entry>
uint32_t CcittFaxDecoder::lookUp(const Entry* table, int tableBits, int (*lengthOf)(Entry)) {
  if (bitCount_ < tableBits) loadBuffered();
  if (bitCount_ >= tableBits) return table[peekBits(tableBits)];
  // Near the end of the buffered input: take more input only while the
  // bits at hand do not hold a whole code, so that no byte after the last
  // code is read. At the end of the data the missing bits read as zeros.
  for (;;) {
    const Entry e = table[peekBits(tableBits)];
    const int len = lengthOf(e);
    if (bitCount_ >= tableBits || (len != 0 && len <= bitCount_)) return e;
    if (!fetchInput()) return bitCount_ == 0 ? kNoBits : e;
    loadBuffered();
  }
}

// ---- codes ----

int32_t CcittFaxDecoder::readRun(const uint16_t* table, int tableBits) {
  // Sums are capped just past the row, which they can only overshoot.
  const int32_t cap = columns_ + 1;
  int32_t sum = 0;
  for (;;) {
    const uint32_t e = lookUp(table, tableBits, runLengthOf);
    if (e == kNoBits) return sum < cap ? sum + 1 : cap;
    const int len = FaxCodeTables::runLength(static_cast<uint16_t>(e));
    if (len == 0) {
      // No code: step over one bit so that decoding always advances.
      dropBits(1);
      return sum < cap ? sum + 1 : cap;
    }
    dropBits(len);
    const int32_t value = FaxCodeTables::runValue(static_cast<uint16_t>(e));
    sum += value;
    if (sum > cap) sum = cap;
    if (value < 64) return sum;
  }
}

// ---- rows ----

void CcittFaxDecoder::decodeOneDimensional(bool* damaged) {
  const FaxCodeTables& t = FaxCodeTables::get();
  int32_t* line = coding_.data();
  const int32_t cap = columns_ + 1;
  line[0] = 0;
  int32_t a0 = 0;
  int32_t pos = 0;
  for (bool black = false;; black = !black) {
    pos += black ? readRun(t.black, FaxCodeTables::kBlackBits) : readRun(t.white, FaxCodeTables::kWhiteBits);
    if (pos > cap) pos = cap;
    if (a0 >= maxIndex_) {
      // Zero-length runs can repeat a position without end.
      *damaged = true;
      break;
    }
    line[++a0] = pos;
    if (pos >= columns_) break;
  }
  a0_ = a0;
}

bool CcittFaxDecoder::decodeTwoDimensional(bool* damaged) {
  const FaxCodeTables& t = FaxCodeTables::get();
  const int32_t columns = columns_;
  // The previous row becomes the reference line, up to its first entry at
  // `columns`, followed by `columns` twice.
  std::swap(coding_, reference_);
  int32_t* ref = reference_.data();
  int32_t* line = coding_.data();
  int32_t m = a0_;
  while (m > 1 && ref[m - 1] >= columns) --m;
  ref[m] = columns;
  ref[m + 1] = columns;

  int32_t b1 = 1;
  int32_t a0 = 0;
  int32_t a0Pos = 0;
  line[0] = 0;
  // b1 moves to the first changing element right of a0 with the colour
  // opposite to a0's (T.4, 4.2.1.3.1); entries at `columns` end the line.
  auto advance = [&] {
    while (ref[b1] <= a0Pos && ref[b1] < columns) b1 += 2;
  };
  auto append = [&](int32_t pos) {
    if (a0 >= maxIndex_) {
      // Horizontal runs of length 0 can repeat a position without end.
      *damaged = true;
      return false;
    }
    line[++a0] = pos;
    return true;
  };

  while (line[a0] < columns) {
    const uint32_t e = lookUp(t.mode, FaxCodeTables::kModeBits, modeLengthOf);
    const int len = e == kNoBits ? 0 : FaxCodeTables::modeLength(static_cast<uint8_t>(e));
    if (len == 0) {
      // The end of the data, or no mode code: the image ends here.
      line[0] = columns;
      a0_ = 0;
      return false;
    }
    dropBits(len);
    const FaxMode mode = FaxCodeTables::modeValue(static_cast<uint8_t>(e));
    bool ok = true;
    switch (mode) {
      case FaxMode::Pass:
        if (ref[b1] < columns) {
          a0Pos = ref[b1 + 1];
          b1 += 2;
        }
        break;
      case FaxMode::Horizontal: {
        int32_t first, second;
        if ((a0 & 1) == 0) {
          first = readRun(t.white, FaxCodeTables::kWhiteBits);
          second = readRun(t.black, FaxCodeTables::kBlackBits);
        } else {
          first = readRun(t.black, FaxCodeTables::kBlackBits);
          second = readRun(t.white, FaxCodeTables::kWhiteBits);
        }
        if (first != 0 || second != 0) {
          int32_t p = a0Pos + first;
          if (p > columns) p = columns;
          ok = append(p);
          p += second;
          if (p > columns) p = columns;
          if (ok) ok = append(p);
          a0Pos = p;
          advance();
        }
        break;
      }
      case FaxMode::Vertical0:
      case FaxMode::VerticalRight1:
      case FaxMode::VerticalRight2:
      case FaxMode::VerticalRight3: {
        const int32_t k = static_cast<int32_t>(mode) - static_cast<int32_t>(FaxMode::Vertical0);
        if (ref[b1] + k < columns) {
          a0Pos = ref[b1] + k;
          ok = append(a0Pos);
          ++b1;
          advance();
        } else {
          ok = append(columns);
        }
        break;
      }
      case FaxMode::VerticalLeft1:
      case FaxMode::VerticalLeft2:
      case FaxMode::VerticalLeft3: {
        const int32_t k = static_cast<int32_t>(mode) - static_cast<int32_t>(FaxMode::VerticalLeft1) + 1;
        if (ref[b1] - k > a0Pos || (a0 == 0 && ref[b1] == k)) {
          a0Pos = ref[b1] - k;
          ok = append(a0Pos);
          --b1;
          advance();
        }
        break;
      }
    }
    if (!ok) break;
  }
  a0_ = a0;
  return true;
}

bool CcittFaxDecoder::skipFillBits() {
  // Drops 0 bits while the next 12 bits are all 0, a run at a time.
  for (;;) {
    const bool whole = ensureBits(12);
    if (bitCount_ == 0) return false;
    int zeros = bits_ == 0 ? 64 : __builtin_clzll(bits_);
    // With more input to come only the buffered bits are known zeros; at
    // the end of the data the missing bits read as zeros.
    if (whole && zeros > bitCount_) zeros = bitCount_;
    if (zeros < 12) return true;
    dropBits(zeros - 11);
  }
}

bool CcittFaxDecoder::dropEndOfLine() {
  ensureBits(12);
  if (bitCount_ == 0 || peekBits(12) != kEndOfLine) return false;
  dropBits(12);
  return true;
}

void CcittFaxDecoder::readRowTag() {
  if (!ensureBits(1)) return;
  nextTwoDimensional_ = peekBits(1) == 0;
  dropBits(1);
}

void CcittFaxDecoder::readEndOfBlock() {
  // EOFB (T.6) is two end-of-line codes, RTC (T.4) six, each followed by a
  // tag bit when rows are tagged; the first was already read.
  if (k_ > 0 && ensureBits(1)) dropBits(1);
  if (k_ >= 0) {
    for (int i = 0; i < 4; ++i) {
      if (!dropEndOfLine()) break;
      if (k_ > 0 && ensureBits(1)) dropBits(1);
    }
  }
  ended_ = true;
}

void CcittFaxDecoder::resynchronise() {
  // Drops bits up to the next end-of-line code (looking one bit further,
  // where a tag bit would be).
  for (;;) {
    ensureBits(13);
    if (bitCount_ == 0) {
      ended_ = true;
      return;
    }
    if ((peekBits(13) >> 1) == kEndOfLine) break;
    dropBits(1);
  }
  dropBits(12);
  if (k_ > 0) readRowTag();
}

void CcittFaxDecoder::renderRow() {
  uint8_t* row = rowBuf_.data();
  const uint8_t white = blackIs1_ ? 0x00 : 0xFF;
  const uint8_t black = static_cast<uint8_t>(~white);
  std::memset(row, white, static_cast<size_t>(rowBytes_));
  // Runs are disjoint, so each black run flips white bits; the bits after
  // the last pixel take the black value too.
  auto paint = [&](int32_t s, int32_t e) {
    if (s >= e) return;
    const int32_t sb = s >> 3;
    const int32_t eb = (e - 1) >> 3;
    const uint8_t head = static_cast<uint8_t>(0xFF >> (s & 7));
    const uint8_t tail = static_cast<uint8_t>(0xFF << (7 - ((e - 1) & 7)));
    if (sb == eb) {
      row[sb] ^= head & tail;
      return;
    }
    row[sb] ^= head;
    if (eb - sb > 1) std::memset(row + sb + 1, black, static_cast<size_t>(eb - sb - 1));
    row[eb] ^= tail;
  };
  const int32_t* line = coding_.data();
  for (int32_t i = 1; i < a0_; i += 2) paint(line[i], line[i + 1]);
  paint(columns_, rowBytes_ * 8);
  outPos_ = 0;
  outEnd_ = rowBytes_;
}

bool CcittFaxDecoder::nextRow() {
  outPos_ = outEnd_ = 0;
  if (ended_) return false;
  bool damaged = false;
  if (nextTwoDimensional_) {
    if (!decodeTwoDimensional(&damaged)) {
      ended_ = true;
      return false;
    }
  } else {
    decodeOneDimensional(&damaged);
  }

  // A row that does not end exactly at `columns` is cut or extended to it.
  int32_t* line = coding_.data();
  if (line[a0_] != columns_) {
    damaged = true;
    while (a0_ > 0 && line[a0_] > columns_) --a0_;
    if (line[a0_] != columns_) line[++a0_] = columns_;
  }

  if (byteAlign_) dropBits(bitCount_ & 7);

  bool gotEndOfLine = false;
  if (!endOfBlock_ && row_ == static_cast<int64_t>(rows_) - 1)
    ended_ = true;  // the data may end without any marker after the last row
  else if (!skipFillBits())
    ended_ = true;
  else
    gotEndOfLine = dropEndOfLine();

  if (!ended_ && k_ > 0) readRowTag();

  if (endOfBlock_ && gotEndOfLine && dropEndOfLine()) {
    readEndOfBlock();
  } else if (damaged && endOfLine_ && !gotEndOfLine && !ended_) {
    // A damaged row already followed by its end-of-line code is in step
    // again; otherwise skip to the next end-of-line code.
    resynchronise();
  }

  renderRow();
  ++row_;
  return true;
}

int32_t CcittFaxDecoder::readSome(uint8_t* buf, int32_t n) {
  int32_t done = 0;
  while (done < n) {
    if (outPos_ >= outEnd_ && !nextRow()) break;
    int32_t k = outEnd_ - outPos_;
    if (k > n - done) k = n - done;
    std::memcpy(buf + done, rowBuf_.data() + outPos_, static_cast<size_t>(k));
    outPos_ += k;
    done += k;
  }
  return done;
}
