/*
 * Builds and evaluates type 0 sampled functions. The constructor checks Domain, Range, Size,
 * BitsPerSample, Encode and Decode, precomputes each input's scale and its stride in the flat
 * sample table, and reads the whole table as values in [0, 1]. evaluate maps each input to a
 * fractional table position, gathers the 2^m corners of the enclosing cell and interpolates them
 * one input at a time. SampleBits supplies the packed samples from the stream.
 */
#include "pdf/content/sampled_function.h"

#include <cmath>

#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/object/pdf_object.h"
#include "pdf/object/pdf_stream.h"
#include "util/checked_math.h"
#include "util/limits.h"

namespace {

// Reads samples of `bits` bits, most significant bit first; bytes past the
// end of the stream read as 0.
class SampleBits {
public:
  explicit SampleBits(PdfStream* stream) : stream_(stream) {}

  uint32_t byte() {
    int c = stream_->nextByte();
    return c < 0 ? 0u : static_cast<uint32_t>(c);
  }

  uint32_t read(int32_t bits) {
    // Widths of 8, 16 and 32 bits read whole bytes and bypass the bit buffer.
    if (bits == 8) return byte();
    if (bits == 16) return byte() << 8 | byte();
    if (bits == 32) return byte() << 24 | byte() << 16 | byte() << 8 | byte();
    // Other widths refill a byte at a time and take the top bits: with 4 bits, byte 0xAB yields
    // 0xA first, then 0xB.
    while (count_ < bits) {
      buffer_ = buffer_ << 8 | byte();
      count_ += 8;
    }
    count_ -= bits;
    uint64_t v = (buffer_ >> count_) & ((uint64_t{1} << bits) - 1);
    // Consumed bits are cleared so buffer_ holds only the count_ unread bits.
    buffer_ &= (uint64_t{1} << count_) - 1;
    return static_cast<uint32_t>(v);
  }

private:
  PdfStream* stream_;
  uint64_t buffer_ = 0;
  int32_t count_ = 0;
};

}  // namespace

SampledPdfFunction::SampledPdfFunction(const PdfObject& object, const PdfDict& dict) {
  // Sampled functions need a Range, which also gives the output count.
  if (!readDomainAndRange(dict) || !hasRange_) return;
  if (m_ < 1 || m_ > kMaxInputs || n_ < 1) return;
  if (!object.isStream()) return;

  PdfObject sizeObj = dict.find("Size");
  if (!sizeObj.isArray() || sizeObj.getArray()->size() != m_) return;
  // total starts at n_, so it counts every output of every grid point: Size [2 3] with 3 outputs
  // gives 18 samples; overflow or exceeding the limit leaves the function invalid.
  int64_t total = n_;
  for (int32_t i = 0; i < m_; ++i) {
    PdfObject s = sizeObj.getArray()->at(i);
    if (!s.isInt() || s.getInt() < 1) return;
    size_[i] = s.getInt();
    auto t = checkedMul<int64_t>(total, size_[i]);
    if (!t || *t > limits::kMaxFunctionSamples) return;
    total = *t;
  }
  // multiplier_ is each input's stride: Size [2 3] with 3 outputs gives [3 6], so grid point (1,
  // 2) starts at 3 + 12 = 15.
  multiplier_[0] = n_;
  for (int32_t i = 1; i < m_; ++i) multiplier_[i] = multiplier_[i - 1] * size_[i - 1];

  PdfObject bitsObj = dict.find("BitsPerSample");
  if (!bitsObj.isInt()) return;
  int32_t bits = bitsObj.getInt();
  if (bits < 1 || bits > 32) return;

  PdfObject encode = dict.find("Encode");
  // Encode is used only with exactly 2m entries; otherwise each input maps to [0, Size-1].
  bool haveEncode = encode.isArray() && encode.getArray()->size() == 2 * m_;
  for (int32_t i = 0; i < m_; ++i) {
    double lo = 0, hi = size_[i] - 1;
    if (haveEncode) {
      if (!encode.getArray()->getNum(2 * i, &lo) || !encode.getArray()->getNum(2 * i + 1, &hi)) return;
    }
    encode_[i][0] = lo;
    encode_[i][1] = hi;
    double span = domain_[i][1] - domain_[i][0];
    // A zero-width domain gives scale 0, so every input lands on the Encode low value.
    scale_[i] = span == 0 ? 0 : (hi - lo) / span;
  }
  PdfObject decode = dict.find("Decode");
  // Decode defaults to Range and is used only with exactly 2n entries.
  bool haveDecode = decode.isArray() && decode.getArray()->size() == 2 * n_;
  for (int32_t j = 0; j < n_; ++j) {
    decode_[j][0] = range_[j][0];
    decode_[j][1] = range_[j][1];
    if (haveDecode) {
      if (!decode.getArray()->getNum(2 * j, &decode_[j][0]) ||
          !decode.getArray()->getNum(2 * j + 1, &decode_[j][1]))
        return;
    }
  }

  // Samples are normalised to [0, 1]: with 8 bits, 255 becomes 1.0.
  double maxValue = std::ldexp(1.0, bits) - 1;
  samples_.resize(static_cast<size_t>(total));
  PdfStream* stream = object.getStream();
  stream->restart();
  SampleBits reader(stream);
  for (auto& s : samples_) s = reader.read(bits) / maxValue;
  stream->finish();
  // Scratch holds one value per cell corner, 2^m of them.
  scratch_.resize(size_t{1} << m_);
  cornerOffsets_.resize(size_t{1} << m_);
  valid_ = true;
}

std::unique_ptr<PdfFunction> SampledPdfFunction::clone() const {
  return std::make_unique<SampledPdfFunction>(*this);
}

void SampledPdfFunction::evaluate(const double* inputs, double* outputs) const {
  int32_t e0[kMaxInputs], e1[kMaxInputs];
  double f0[kMaxInputs], f1[kMaxInputs];
  for (int32_t i = 0; i < m_; ++i) {
    // Domain [0 1], Size 5 and default Encode [0 4]: input 0.3 gives 1.2, so e0 is 1, e1 is 2 and
    // f1 is 0.2.
    double x = (inputs[i] - domain_[i][0]) * scale_[i] + encode_[i][0];
    // NaN fails the comparison and becomes 0.
    if (!(x >= 0)) x = 0;
    else if (x > size_[i] - 1) x = size_[i] - 1;
    e0[i] = static_cast<int32_t>(x);
    // At the last grid point e1 stays equal to e0, so no index passes the table's end.
    e1[i] = e0[i] + 1 < size_[i] ? e0[i] + 1 : e0[i];
    f1[i] = x - e0[i];
    f0[i] = 1 - f1[i];
  }
  // The first sample of each corner of the enclosing cell; output j of a
  // corner is j samples further on.
  const int32_t corners = 1 << m_;
  size_t* corner = cornerOffsets_.data();
  // Bit i of k picks e1 or e0 for input i, so the 2^m values of k cover every corner of the cell.
  for (int32_t k = 0; k < corners; ++k) {
    size_t index = 0;
    for (int32_t i = 0; i < m_; ++i)
      index += static_cast<size_t>(multiplier_[i]) * static_cast<size_t>((k >> i) & 1 ? e1[i] : e0[i]);
    corner[k] = index;
  }
  double* s = scratch_.data();
  for (int32_t j = 0; j < n_; ++j) {
    for (int32_t k = 0; k < corners; ++k) s[k] = samples_[corner[k] + static_cast<size_t>(j)];
    // Each pass blends adjacent pairs along input i and halves the count, so after m passes s[0]
    // holds the interpolated sample.
    for (int32_t i = 0, count = corners; i < m_; ++i, count >>= 1)
      for (int32_t k = 0; k < count / 2; ++k) s[k] = f0[i] * s[2 * k] + f1[i] * s[2 * k + 1];
    double v = decode_[j][0] + s[0] * (decode_[j][1] - decode_[j][0]);
    outputs[j] = clampToRange(j, v);
  }
}
