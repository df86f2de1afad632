// Reading classic cross-reference sections and cross-reference streams.
#include <algorithm>
#include <cstdint>

#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/object/pdf_stream.h"
#include "pdf/parser/pdf_parser.h"
#include "pdf/xref/xref_table.h"
#include "util/limits.h"

namespace {

// The first table size; it doubles from there.
constexpr int64_t kInitialTableSize = 1024;
// Widest field of a cross-reference stream entry ("W"): 8 bytes hold any
// 64-bit offset the PDF format allows.
constexpr int32_t kMaxXrefFieldBytes = 8;

// Reads a section's "Prev" (not resolved) into *hasPrev and *prev: an
// Integer, or, where refAllowed, a Reference whose number is the position
// (some writers put "Prev n 0 R"). False when the position is negative.
bool readPrev(const PdfDict& dict, bool refAllowed, bool* hasPrev, uint32_t* prev) {
  const PdfObject& obj = dict.findRaw("Prev");
  *hasPrev = false;
  int32_t pos;
  if (obj.isInt()) {
    pos = obj.getInt();
  } else if (refAllowed && obj.isRef()) {
    pos = obj.getRefNum();
  } else {
    return true;
  }
  if (pos < 0) return false;
  *hasPrev = true;
  *prev = uint32_t(pos);
  return true;
}

}  // namespace

bool XrefTable::coversValidRange(int64_t first, int64_t n) {
  return first >= 0 && n >= 0 && first + n <= limits::kMaxXrefObjects;
}

void XrefTable::growTo(int64_t size) {
  if (size <= int64_t(slots_.size())) return;
  int64_t newSize = slots_.empty() ? kInitialTableSize : int64_t(slots_.size());
  while (newSize < size) newSize *= 2;
  newSize = std::min<int64_t>(newSize, std::max<int64_t>(size, limits::kMaxXrefObjects));
  slots_.resize(size_t(newSize));
}

void XrefTable::fillSlot(int32_t num, uint32_t offset, int32_t gen, XrefSlotKind kind) {
  growTo(int64_t(num) + 1);
  XrefSlot& s = slots_[size_t(num)];
  if (s.offset != XrefSlot::kUnset) return;  // a newer section already set it
  s.offset = offset;
  s.gen = gen;
  s.kind = kind;
}

bool XrefTable::readClassicSection(PdfParser& parser, bool* hasPrev, uint32_t* prev) {
  for (;;) {
    PdfObject token = parser.readObject();
    if (token.isCommand("trailer")) break;
    PdfObject count = parser.readObject();
    if (!token.isInt() || !count.isInt()) return false;
    int32_t first = token.getInt();
    int32_t n = count.getInt();
    if (!coversValidRange(first, n)) return false;
    for (int32_t i = 0; i < n; ++i) {
      PdfObject offset = parser.readObject();
      PdfObject gen = parser.readObject();
      PdfObject type = parser.readObject();
      if (!offset.isInt() || !gen.isInt()) return false;
      XrefSlotKind kind;
      if (type.isCommand("n")) {
        kind = XrefSlotKind::InFile;
      } else if (type.isCommand("f")) {
        kind = XrefSlotKind::Free;
      } else {
        return false;
      }
      // A common writer fault: a table that should start at 0 says 1 and
      // then lists the free head entry "0000000000 65535 f" first.
      if (i == 0 && first == 1 && offset.getInt() == 0 && gen.getInt() == 65535 &&
          kind == XrefSlotKind::Free) {
        first = 0;
      }
      fillSlot(first + i, uint32_t(offset.getInt()), gen.getInt(), kind);
    }
  }

  PdfObject trailer = parser.readObject();
  if (!trailer.isDict()) return false;
  const PdfDict& dict = *trailer.getDict();
  if (!readPrev(dict, true, hasPrev, prev)) return false;
  if (trailer_.isNone()) trailer_ = trailer;

  // Hybrid files: the entries of a cross-reference stream complete the
  // classic section (its own "Prev" is not followed).
  const PdfObject& xrefStm = dict.findRaw("XRefStm");
  if (xrefStm.isInt()) {
    if (xrefStm.getInt() < 0) return false;
    bool ignoredHasPrev = false;
    uint32_t ignoredPrev = 0;
    if (!readSection(uint32_t(xrefStm.getInt()), true, &ignoredHasPrev, &ignoredPrev)) return false;
  }
  return true;
}

bool XrefTable::readXrefStream(const PdfObject& streamObj, bool* hasPrev, uint32_t* prev) {
  PdfStream* stream = streamObj.getStream();
  PdfDict* dict = stream->dictionary();
  if (!dict) return false;
  const PdfObject& size = dict->findRaw("Size");
  if (!size.isInt() || size.getInt() < 0) return false;
  const PdfObject& wObj = dict->findRaw("W");
  if (!wObj.isArray() || wObj.getArray()->size() < 3) return false;
  int32_t w[3];
  for (int i = 0; i < 3; ++i) {
    const PdfObject& wi = wObj.getArray()->atRaw(i);
    if (!wi.isInt() || wi.getInt() < 0 || wi.getInt() > kMaxXrefFieldBytes) return false;
    w[i] = wi.getInt();
  }

  stream->restart();
  bool ok = true;
  const PdfObject& index = dict->findRaw("Index");
  if (index.isArray()) {
    const PdfArray& pairs = *index.getArray();
    for (int32_t i = 0; ok && i + 1 < pairs.size(); i += 2) {
      const PdfObject& first = pairs.atRaw(i);
      const PdfObject& n = pairs.atRaw(i + 1);
      ok = first.isInt() && n.isInt() &&
           readXrefStreamSubsection(stream, w, first.getInt(), n.getInt());
    }
  } else {
    ok = readXrefStreamSubsection(stream, w, 0, size.getInt());
  }
  stream->finish();
  if (!ok || !readPrev(*dict, false, hasPrev, prev)) return false;
  if (trailer_.isNone()) trailer_ = PdfObject::makeDict(RefPtr<PdfDict>::share(dict));
  return true;
}

bool XrefTable::readXrefStreamSubsection(PdfStream* data, const int32_t w[3], int32_t first,
                                         int32_t n) {
  if (!coversValidRange(first, n)) return false;
  const int32_t entrySize = w[0] + w[1] + w[2];
  uint8_t entry[3 * kMaxXrefFieldBytes];
  for (int32_t i = 0; i < n; ++i) {
    if (data->readBytes(entry, entrySize) < entrySize) return false;
    const uint8_t* p = entry;
    auto field = [&p](int32_t width) {
      uint64_t v = 0;
      for (int32_t k = 0; k < width; ++k) v = (v << 8) | *p++;
      return v;
    };
    const uint64_t kind = w[0] == 0 ? 1 : field(w[0]);
    const uint64_t offset = field(w[1]);
    const uint64_t gen = field(w[2]);
    int32_t num = first + i;
    growTo(int64_t(num) + 1);
    if (slots_[size_t(num)].offset != XrefSlot::kUnset) continue;
    if (kind > 2) return false;
    // An offset (or object stream number, or index) wider than a slot holds
    // lies beyond any file this table reads: the entry is kept as free, so
    // the object fetches as Null and older sections do not revive it.
    if (kind != 0 && (offset >= XrefSlot::kUnset || gen > uint64_t(INT32_MAX))) {
      fillSlot(num, 0, 0, XrefSlotKind::Free);
      continue;
    }
    fillSlot(num, uint32_t(offset), int32_t(gen), static_cast<XrefSlotKind>(kind));
  }
  return true;
}
