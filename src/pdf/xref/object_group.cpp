#include "pdf/xref/object_group.h"

#include <memory>
#include <utility>

#include "filters/inline_source.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/object/pdf_stream.h"
#include "pdf/parser/pdf_lexer.h"
#include "pdf/parser/pdf_parser.h"
#include "pdf/xref/xref_table.h"

namespace {

// Reads the rest of a limited inline range, so that the next range starts
// where the stream's layout says, whatever the parser left unread.
void drain(InlineSource& range) {
  uint8_t scratch[256];
  while (range.readSome(scratch, sizeof scratch) > 0) {
  }
}

}  // namespace

ObjectGroup::ObjectGroup(XrefTable* table, int32_t streamNum) : streamNum_(streamNum) {
  load(table);
}

void ObjectGroup::load(XrefTable* table) {
  PdfObject streamObj = table->fetch(streamNum_, 0);
  if (!streamObj.isStream()) return;
  PdfStream* stream = streamObj.getStream();
  PdfDict* dict = stream->dictionary();
  int32_t n, first;
  if (!dict || !dict->findInt("N", &n) || !dict->findInt("First", &first) || n <= 0 || first < 0) {
    return;
  }

  stream->restart();
  // Header: n pairs (object number, offset relative to First), offsets in
  // ascending order.
  std::vector<int32_t> numbers, offsets;
  {
    auto header = std::make_unique<InlineSource>(stream, PdfObject::makeNull(), true, first);
    InlineSource* headerRange = header.get();
    PdfParser parser(nullptr, std::make_unique<PdfLexer>(std::unique_ptr<PdfStream>(header.release())),
                     false);
    for (int32_t i = 0; i < n; ++i) {
      PdfObject num = parser.readObject();
      PdfObject off = parser.readObject();
      if (!num.isInt() || !off.isInt() || num.getInt() < 0 || off.getInt() < 0 ||
          (i > 0 && off.getInt() < offsets.back())) {
        stream->finish();
        return;
      }
      numbers.push_back(num.getInt());
      offsets.push_back(off.getInt());
    }
    drain(*headerRange);
  }

  stream->skipBytes(offsets[0]);
  objects_.reserve(numbers.size());
  for (size_t i = 0; i < numbers.size(); ++i) {
    bool last = i + 1 == numbers.size();
    int64_t length = last ? 0 : int64_t(offsets[i + 1]) - offsets[i];
    auto range = std::make_unique<InlineSource>(stream, PdfObject::makeNull(), !last, length);
    InlineSource* rangePtr = range.get();
    PdfParser parser(table, std::make_unique<PdfLexer>(std::unique_ptr<PdfStream>(range.release())),
                     false);
    objects_.push_back(parser.readObject());
    if (!last) drain(*rangePtr);
  }
  numbers_ = std::move(numbers);
  stream->finish();
}

PdfObject ObjectGroup::objectAt(int32_t index, int32_t objNum) const {
  if (index < 0 || index >= count() || numbers_[static_cast<size_t>(index)] != objNum) {
    return PdfObject::makeNull();
  }
  return objects_[static_cast<size_t>(index)];
}
