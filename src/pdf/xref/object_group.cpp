/*
 * Decodes one object stream into memory when constructed and reads its header of object numbers
 * and offsets, leaving the group empty on any malformed value. objectAt then parses one object
 * from its slice of the bytes, falling back to a lazily built sorted number index when the
 * caller's index does not match the header.
 */
#include "pdf/xref/object_group.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "filters/memory_source.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/object/pdf_stream.h"
#include "pdf/parser/pdf_lexer.h"
#include "pdf/parser/pdf_parser.h"
#include "pdf/xref/xref_table.h"
#include "util/limits.h"

namespace {

// Decoded bytes are read in blocks of this size.
constexpr int32_t kReadBlock = 65536;

// The smallest header pair, "0 0" and a separator.
constexpr int64_t kMinPairBytes = 4;

PdfParser parserOver(ObjectResolver* resolver, const uint8_t* data, int64_t start, int64_t length) {
  return PdfParser(resolver,
                   std::make_unique<PdfLexer>(std::make_unique<MemorySource>(data, start, length)),
                   false);
}

}  // namespace

ObjectGroup::ObjectGroup(XrefTable* table, int32_t streamNum) : table_(table), streamNum_(streamNum) {
  load();
}

int64_t ObjectGroup::byteSize() const {
  return int64_t(data_.capacity()) + int64_t(numbers_.capacity() + offsets_.capacity()) * 4 +
         int64_t(byNumber_.capacity()) * 8;
}

void ObjectGroup::load() {
  // Object streams are fetched with generation 0; a failure here leaves count() at 0, so every
  // look-up yields Null.
  PdfObject streamObj = table_->fetch(streamNum_, 0);
  if (!streamObj.isStream()) return;
  PdfStream* stream = streamObj.getStream();
  PdfDict* dict = stream->dictionary();
  int32_t n, first;
  if (!dict || !dict->findInt("N", &n) || !dict->findInt("First", &first) || n <= 0 || first < 0 ||
      n > limits::kMaxXrefObjects) {
    return;
  }

  // The whole decoded stream, up to the bound; objects past it are lost.
  stream->restart();
  while (int64_t(data_.size()) < limits::kMaxObjectStreamBytes) {
    const size_t at = data_.size();
    const int32_t want =
        int32_t(std::min<int64_t>(kReadBlock, limits::kMaxObjectStreamBytes - int64_t(at)));
    // With 65536 bytes read and 65536 more wanted, capacity grows to 131072, but never past
    // kMaxObjectStreamBytes.
    if (data_.capacity() < at + size_t(want)) {
      // Doubling, but never past the bound.
      data_.reserve(size_t(std::min<int64_t>(limits::kMaxObjectStreamBytes,
                                             std::max<int64_t>(int64_t(at) * 2, int64_t(at) + want))));
    }
    data_.resize(at + size_t(want));
    const int32_t got = stream->readBytes(data_.data() + at, want);
    data_.resize(at + size_t(std::max(got, 0)));
    if (got < want) break;
  }
  stream->finish();
  // Spare capacity of more than a quarter of the size is released, since byteSize counts capacity.
  if (data_.capacity() - data_.size() > data_.size() / 4) data_.shrink_to_fit();
  const int64_t length = int64_t(data_.size());
  // N pairs need at least 4N - 1 bytes of header before First.
  if (int64_t(n) * kMinPairBytes - 1 > std::min<int64_t>(first, length)) {
    data_ = {};
    return;
  }

  // Header: n pairs (object number, offset relative to First), offsets in
  // ascending order.
  std::vector<int32_t> numbers, offsets;
  numbers.reserve(size_t(n));
  offsets.reserve(size_t(n));
  // The header parser has no resolver and its slice ends at First.
  PdfParser header = parserOver(nullptr, data_.data(), 0, std::min<int64_t>(first, length));
  for (int32_t i = 0; i < n; ++i) {
    PdfObject num = header.readObject();
    PdfObject off = header.readObject();
    if (!num.isInt() || !off.isInt() || num.getInt() < 0 || off.getInt() < 0 ||
        (i > 0 && off.getInt() < offsets.back())) {
      data_ = {};
      return;
    }
    numbers.push_back(num.getInt());
    offsets.push_back(off.getInt());
  }
  // These are set only once the whole header is valid, so a rejected header leaves count() at 0.
  first_ = first;
  numbers_ = std::move(numbers);
  offsets_ = std::move(offsets);
}

int32_t ObjectGroup::indexOf(int32_t objNum) const {
  if (byNumber_.empty() && count() > 0) {
    byNumber_.reserve(numbers_.size());
    for (int32_t i = 0; i < count(); ++i) byNumber_.emplace_back(numbers_[size_t(i)], i);
    std::sort(byNumber_.begin(), byNumber_.end());
  }
  // Indices are never negative, so pairing objNum with 0 finds the first entry for a number
  // recorded more than once.
  auto it = std::lower_bound(byNumber_.begin(), byNumber_.end(), std::make_pair(objNum, int32_t{0}));
  return it != byNumber_.end() && it->first == objNum ? it->second : -1;
}

PdfObject ObjectGroup::objectAt(int32_t index, int32_t objNum, int64_t* sourceBytes) const {
  if (index < 0 || index >= count() || numbers_[size_t(index)] != objNum) index = indexOf(objNum);
  if (index < 0) return PdfObject::makeNull();
  // Object i spans from its offset to the next one's (the last: to the end).
  const int64_t length = int64_t(data_.size());
  const int64_t start = first_ + offsets_[size_t(index)];
  // Returns before writing *sourceBytes when the offset lies past the decoded data.
  if (start >= length) return PdfObject::makeNull();
  // With first_ 20, offsets 0 and 15 and 50 bytes of data, object 0 spans bytes 20 to 35 and
  // object 1 bytes 35 to 50.
  const int64_t end = index + 1 < count() ? std::min(first_ + offsets_[size_t(index) + 1], length) : length;
  *sourceBytes = end - start;
  PdfParser parser = parserOver(table_, data_.data(), start, end - start);
  return parser.readObject();
}
