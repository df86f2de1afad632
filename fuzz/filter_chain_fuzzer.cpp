// The decoder chain on arbitrary filter names, parameters and data. The
// first bytes pick up to three filters (known names, abbreviations, unknown
// names) and their predictor parameters; the rest is the encoded data. The
// output is read through the byte and bulk interfaces, twice (restart), and
// through a SampleReader.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "filters/filter_chain.h"
#include "filters/memory_source.h"
#include "filters/sample_reader.h"
#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"
#include "stream_drain.h"

namespace {

const char* const kNames[] = {"FlateDecode", "Fl",       "LZWDecode", "LZW",       "ASCIIHexDecode", "AHx",
                              "ASCII85Decode", "A85",    "RunLengthDecode", "RL", "CCITTFaxDecode", "DCTDecode",
                              "JBIG2Decode",   "JPXDecode", "Crypt",    "flatedecode"};

class Reader {
public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  int32_t smallInt() {
    uint8_t b = byte();
    switch (b >> 5) {
      case 0: return b & 31;
      case 1: return -(b & 31);
      case 2: return 1 << (b & 31);
      case 3: return static_cast<int32_t>(0x7FFFFFFF - (b & 31));
      default: return b & 0x3F;
    }
  }
  const uint8_t* rest() const { return data_ + pos_; }
  size_t restSize() const { return pos_ < size_ ? size_ - pos_ : 0; }

private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

constexpr int64_t kMaxOutput = 2 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  const int count = in.byte() % 4;
  PdfObject filters = PdfObject::makeArray(nullptr);
  PdfObject params = PdfObject::makeArray(nullptr);
  for (int i = 0; i < count; ++i) {
    uint8_t pick = in.byte();
    filters.getArray()->append(pick >= 0xF8 ? PdfObject::makeInt(pick) : PdfObject::makeName(kNames[pick % 16]));
    PdfObject p = PdfObject::makeDict(nullptr);
    uint8_t mask = in.byte();
    static const char* const kKeys[] = {"Predictor", "Columns", "Colors", "BitsPerComponent", "EarlyChange"};
    for (int k = 0; k < 5; ++k)
      if (mask & (1 << k)) p.getDict()->insert(kKeys[k], PdfObject::makeInt(in.smallInt()));
    params.getArray()->append(std::move(p));
  }
  PdfObject dict = PdfObject::makeDict(nullptr);
  dict.getDict()->insert("Filter", count == 1 ? filters.getArray()->at(0) : filters);
  dict.getDict()->insert("DecodeParms", count == 1 ? params.getArray()->at(0) : params);

  std::unique_ptr<PdfStream> chain =
      buildFilterChain(MemorySource::copyOf(in.rest(), static_cast<int64_t>(in.restSize())), dict.getDict());
  chain->restart();
  const int64_t first = drainBulk(chain.get(), kMaxOutput, 1, 3).bytes;
  chain->restart();
  const int64_t second = drainBytes(chain.get(), kMaxOutput).bytes;
  // Both passes and both interfaces see the same data.
  if (first < kMaxOutput && second < kMaxOutput && second != first) __builtin_trap();

  SampleReader reader(chain.get(), 1 + (size & 63), 1 + (size >> 6) % 4, 1 << (size % 5));
  if (reader.isValid()) {
    reader.restart();
    for (int row = 0; row < 64; ++row) reader.readRow();
  }
  return 0;
}
