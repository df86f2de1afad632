/*
 * Decodes a JBIG2 stream into a single page bitmap whenever it is restarted, then hands that page
 * out inverted through readSome(). restart() reads the optional globals stream and then the inner
 * stream whole, and walks their segments in order. The referred-to numbers of each segment header
 * are held in referred_ for that segment's handler. Symbol and pattern dictionaries, code tables
 * and intermediate regions are kept in globalKept_ or pageKept_ by segment number, charged to one
 * keptBytes_ budget. Immediate regions are combined onto page_, which page information creates and
 * striped pages grow; everything kept is dropped once the page is built.
 */
#include "filters/jbig2_decoder.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "filters/jbig2_generic_region.h"
#include "filters/jbig2_halftone_region.h"
#include "filters/jbig2_refinement_region.h"
#include "filters/jbig2_text_region.h"
#include "util/limits.h"

namespace {

// Big-endian reads over a byte range; a read past the end fails.
class ByteReader {
public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool u8(uint32_t* v) { return read(1, v); }
  bool u16(uint32_t* v) { return read(2, v); }
  bool u32(uint32_t* v) { return read(4, v); }
  // pos_ never exceeds size_, so comparing n against size_ - pos_ cannot wrap, even for a huge n.
  bool skip(uint64_t n) {
    if (n > size_ - pos_) return false;
    pos_ += static_cast<size_t>(n);
    return true;
  }
  size_t pos() const { return pos_; }
  size_t remaining() const { return size_ - pos_; }
  const uint8_t* here() const { return data_ + pos_; }

private:
  bool read(int n, uint32_t* v) {
    if (static_cast<size_t>(n) > size_ - pos_) return false;
    uint32_t r = 0;
    // Bytes are combined most significant first: 0x01 0x02 read as u16 gives 0x0102.
    for (int i = 0; i < n; ++i) r = r << 8 | data_[pos_ + static_cast<size_t>(i)];
    pos_ += static_cast<size_t>(n);
    *v = r;
    return true;
  }

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

enum SegmentType : uint32_t {
  kSymbolDictionary = 0,
  kIntermediateTextRegion = 4,
  kImmediateTextRegion = 6,
  kImmediateLosslessTextRegion = 7,
  kPatternDictionary = 16,
  kIntermediateHalftoneRegion = 20,
  kImmediateHalftoneRegion = 22,
  kImmediateLosslessHalftoneRegion = 23,
  kIntermediateGenericRegion = 36,
  kImmediateGenericRegion = 38,
  kImmediateLosslessGenericRegion = 39,
  kIntermediateRefinementRegion = 40,
  kImmediateRefinementRegion = 42,
  kImmediateLosslessRefinementRegion = 43,
  kPageInformation = 48,
  kCodeTable = 53,
};

// Intermediate regions are kept for later refinement instead of being drawn on the page.
bool intermediate(uint32_t type) {
  return type == kIntermediateTextRegion || type == kIntermediateHalftoneRegion ||
         type == kIntermediateGenericRegion || type == kIntermediateRefinementRegion;
}

// Bytes of the region segment information.
constexpr size_t kRegionInfoBytes = 17;
// Regions of up to this many bytes are decoded on any page: small pages
// and symbol-sized regions cost nothing.
constexpr int64_t kRegionBytesFloor = int64_t{1} << 16;

// A data length of all ones marks a segment whose length is not given; readSegments then takes
// everything left.
constexpr uint32_t kUnknownLength = 0xFFFFFFFF;

}  // namespace

Jbig2Decoder::Jbig2Decoder(std::unique_ptr<PdfStream> inner, PdfObject globals)
    : DecodeStage(std::move(inner)), globals_(std::move(globals)) {}

Jbig2Decoder::~Jbig2Decoder() = default;

CheckedVector<uint8_t> Jbig2Decoder::readAll(PdfStream* s) {
  CheckedVector<uint8_t> out;
  uint8_t buf[8192];
  // Reading stops at the end of the stream or once the buffer has reached or passed
  // limits::kMaxJbig2InputBytes; the last chunk may go past the limit by less than one buffer.
  for (int32_t n; static_cast<int64_t>(out.size()) < limits::kMaxJbig2InputBytes &&
                  (n = s->readSome(buf, static_cast<int32_t>(sizeof buf))) > 0;)
    out.insert(out.end(), buf, buf + n);
  return out;
}

// All page and kept state is reset first, so a second restart decodes from scratch rather than
// adding to the previous page.
void Jbig2Decoder::restart() {
  havePage_ = false;
  pageWidth_ = 0;
  pageGrows_ = false;
  pageDefaultBlack_ = false;
  page_ = Jbig2Bitmap();
  outPos_ = outEnd_ = 0;
  globalKept_.clear();
  pageKept_.clear();
  keptBytes_ = 0;

  if (globals_.isStream()) {
    PdfStream* g = globals_.getStream();
    g->restart();
    CheckedVector<uint8_t> data = readAll(g);
    g->finish();
    // readingGlobals_ sends whatever the globals keep into globalKept_, so page segments read
    // afterwards can refer to them.
    readingGlobals_ = true;
    readSegments(data.data(), data.size());
    readingGlobals_ = false;
  }
  inner_->restart();
  CheckedVector<uint8_t> data = readAll(inner_.get());
  readSegments(data.data(), data.size());
  // The contexts and kept lists are needed only while segments are read, so they are let go once
  // the page is built.
  genericContexts_ = CheckedVector<uint8_t>();
  globalKept_.clear();
  pageKept_.clear();

  // With no page, outEnd_ stays 0 and readSome() delivers nothing.
  if (page_.hasPixels()) outEnd_ = page_.byteCount();
}

void Jbig2Decoder::finish() {
  page_ = Jbig2Bitmap();
  globalKept_.clear();
  pageKept_.clear();
  outPos_ = outEnd_ = 0;
  inner_->finish();
}

int32_t Jbig2Decoder::readSome(uint8_t* buf, int32_t n) {
  int64_t k = outEnd_ - outPos_;
  if (k > n) k = n;
  if (k <= 0) return 0;
  const uint8_t* src = page_.data() + outPos_;
  int64_t i = 0;
  for (; i + 8 <= k; i += 8) {  // eight bytes at a time
    uint64_t v;
    std::memcpy(&v, src + i, 8);
    // Inverting turns 1 (black) pixels into 0 bits: a page byte 0xF0 comes out as 0x0F. Inversion
    // is per bit, so byte order within the 64-bit word does not matter, and memcpy avoids
    // alignment needs.
    v = ~v;
    std::memcpy(buf + i, &v, 8);
  }
  for (; i < k; ++i) buf[i] = static_cast<uint8_t>(~src[i]);
  outPos_ += k;
  return static_cast<int32_t>(k);
}

// Reading stops at the first header that cannot be read, a failed symbol dictionary or generic
// region, or the last segment.
void Jbig2Decoder::readSegments(const uint8_t* data, size_t size) {
  ByteReader r(data, size);
  for (;;) {
    // Segment header (T.88 7.2).
    uint32_t number, flags, countByte;
    if (!r.u32(&number) || !r.u8(&flags) || !r.u8(&countByte)) return;
    // The low six flag bits give the segment type; bit 0x40 selects a four-byte page association.
    const uint32_t type = flags & 0x3F;
    // The top three bits of the count byte hold the count; 7 selects the long form.
    uint64_t referredCount = countByte >> 5;
    if (referredCount == 7) {
      // Long form: a 29-bit count, then one retention bit for this segment
      // and each referred-to segment (T.88 7.2.4).
      uint32_t rest;
      if (!r.u16(&rest)) return;
      uint32_t low;
      if (!r.u8(&low)) return;
      // Five bits from the count byte plus three more bytes: a count byte of 0xE0, rest 0x0001 and
      // low 0x02 give 258.
      referredCount = (static_cast<uint64_t>(countByte & 0x1F) << 24) | (static_cast<uint64_t>(rest) << 8) | low;
      // One retention bit for this segment and one per referred-to segment, rounded up to bytes:
      // 258 references need 259 bits, and (258 + 8) / 8 = 33 bytes.
      if (!r.skip((referredCount + 8) / 8)) return;
    }
    // The size of each referred-to number depends on this segment's own number: up to 256 uses one
    // byte, up to 65536 two, otherwise four.
    const uint64_t numberSize = number <= 256 ? 1 : number <= 65536 ? 2 : 4;
    // The whole list is checked against the remaining bytes before any is read, so a huge
    // long-form count ends reading at once, and the reads below never run out.
    if (referredCount * numberSize > r.remaining()) return;
    referred_.clear();
    for (uint64_t i = 0; i < referredCount; ++i) {
      uint32_t ref = 0;
      if (numberSize == 1) r.u8(&ref);
      else if (numberSize == 2) r.u16(&ref);
      else r.u32(&ref);
      // References beyond limits::kMaxJbig2ReferredSegments are read past but not stored.
      if (static_cast<int64_t>(i) < limits::kMaxJbig2ReferredSegments) referred_.push_back(ref);
    }
    uint32_t page, length;
    if (!(flags & 0x40 ? r.u32(&page) : r.u8(&page))) return;
    if (!r.u32(&length)) return;

    // A segment running into the end of the data (or of unknown length) is
    // handled with what there is, and is the last one read.
    bool last = false;
    size_t available = length;
    if (length == kUnknownLength || length > r.remaining()) {
      available = r.remaining();
      last = true;
    }
    const uint8_t* segment = r.here();
    switch (type) {
      case kPageInformation: readPageInformation(segment, available); break;
      case kSymbolDictionary:
        if (!readSymbolDictionary(number, segment, available)) return;
        break;
      case kIntermediateTextRegion:
      case kImmediateTextRegion:
      case kImmediateLosslessTextRegion: readTextRegion(number, type, segment, available); break;
      case kPatternDictionary: readPatternDictionary(number, segment, available); break;
      case kIntermediateHalftoneRegion:
      case kImmediateHalftoneRegion:
      case kImmediateLosslessHalftoneRegion: readHalftoneRegion(number, type, segment, available); break;
      case kIntermediateGenericRegion:
      case kImmediateGenericRegion:
      case kImmediateLosslessGenericRegion:
        if (!readGenericRegion(number, type, segment, available)) return;
        break;
      case kIntermediateRefinementRegion:
      case kImmediateRefinementRegion:
      case kImmediateLosslessRefinementRegion: readRefinementRegion(number, type, segment, available); break;
      case kCodeTable: readCodeTable(number, segment, available); break;
      default: break;  // not handled: skipped by its length
    }
    // When the segment is not the last one, available equals length and is within the remaining
    // bytes.
    if (last || !r.skip(available)) return;
  }
}

void Jbig2Decoder::readPageInformation(const uint8_t* data, size_t size) {
  ByteReader r(data, size);
  uint32_t width, height, xres, yres, flags, striping;
  // Page information needs 19 bytes; shorter data leaves the page as it was.
  if (!r.u32(&width) || !r.u32(&height) || !r.u32(&xres) || !r.u32(&yres) || !r.u8(&flags) || !r.u16(&striping))
    return;
  // The last page information wins; page associations are not consulted.
  havePage_ = true;
  pageWidth_ = width;
  pageDefaultBlack_ = (flags >> 2) & 1;
  pageGrows_ = height == 0xFFFFFFFF;
  // A growing page starts with the height given by the low 15 bits of the striping field, which
  // may be 0 and leave the page without pixels until growPage adds rows.
  const int64_t current = pageGrows_ ? (striping & 0x7FFF) : height;
  page_ = Jbig2Bitmap(width, current);
  page_.fill(pageDefaultBlack_);
}

bool Jbig2Decoder::readRegionInfo(const uint8_t* data, size_t size, RegionInfo* info) {
  // Region segment information (T.88 7.4.1).
  ByteReader r(data, size);
  uint32_t w, h, x, y, flags;
  // Four 32-bit fields and the flags byte take exactly kRegionInfoBytes; the low three flag bits
  // give the combination operator.
  if (!r.u32(&w) || !r.u32(&h) || !r.u32(&x) || !r.u32(&y) || !r.u8(&flags)) return false;
  info->width = w;
  info->height = h;
  info->x = x;
  info->y = y;
  info->op = static_cast<int>(flags & 7);
  return true;
}

bool Jbig2Decoder::regionAllowed(const RegionInfo& info) const {
  // No region may take more memory than the page it is drawn on (a page
  // that grows: than any bitmap).
  if (!Jbig2Bitmap::sizeAllowed(info.width, info.height)) return false;
  const int64_t bytes = (info.width + 7) / 8 * info.height;
  // Example: a 100 x 100 page takes 13 * 100 = 1300 bytes, so the floor lets its regions take up
  // to 65536 bytes each.
  return pageGrows_ || bytes <= std::max<int64_t>(page_.byteCount(), kRegionBytesFloor);
}

bool Jbig2Decoder::readGenericRegion(uint32_t number, uint32_t type, const uint8_t* data, size_t size) {
  RegionInfo info;
  // readRegionInfo succeeding proves size >= kRegionInfoBytes, so size - kRegionInfoBytes below
  // cannot wrap.
  if (!readRegionInfo(data, size, &info)) return false;
  if (!havePage_) return true;  // nothing to draw on
  if (!regionAllowed(info)) return false;
  ByteReader r(data + kRegionInfoBytes, size - kRegionInfoBytes);
  // The generic region flags and adaptive pixels (7.4.6.2, 7.4.6.3).
  uint32_t flags;
  if (!r.u8(&flags)) return false;
  Jbig2GenericParams params;
  const bool mmr = flags & 1;
  params.templateId = static_cast<int32_t>((flags >> 1) & 3);
  params.typicalPrediction = (flags >> 3) & 1;
  if (!mmr) {
    // Template 0 has four adaptive pixels and the other templates one; each offset byte is signed,
    // so 0xFD becomes -3.
    const int pairs = params.templateId == 0 ? 4 : 1;
    for (int i = 0; i < pairs; ++i) {
      uint32_t ax, ay;
      if (!r.u8(&ax) || !r.u8(&ay)) return false;
      params.at[i][0] = static_cast<int8_t>(ax);
      params.at[i][1] = static_cast<int8_t>(ay);
    }
  }
  Jbig2Bitmap region(info.width, info.height);
  if (!region.hasPixels()) return false;
  if (mmr) {
    Jbig2GenericRegion::decodeMmr(r.here(), r.remaining(), &region);
  } else {
    // The contexts start at zero for each region and are sized for its template.
    genericContexts_.assign(static_cast<size_t>(Jbig2GenericRegion::contextCount(params.templateId)), 0);
    mq_.start(r.here(), r.remaining());
    Jbig2GenericRegion::decode(mq_, genericContexts_.data(), params, &region);
  }
  finishRegion(number, type, std::move(region), info);
  return true;
}

void Jbig2Decoder::readRefinementRegion(uint32_t number, uint32_t type, const uint8_t* data, size_t size) {
  RegionInfo info;
  if (!havePage_ || !readRegionInfo(data, size, &info) || !regionAllowed(info)) return;
  ByteReader r(data + kRegionInfoBytes, size - kRegionInfoBytes);
  // Flags and adaptive pixels (7.4.7.2, 7.4.7.3).
  uint32_t flags;
  if (!r.u8(&flags)) return;
  Jbig2RefinementParams params;
  params.templateId = static_cast<int32_t>(flags & 1);
  params.typicalPrediction = (flags >> 1) & 1;
  if (params.templateId == 0) {
    for (int i = 0; i < 2; ++i) {
      uint32_t ax, ay;
      if (!r.u8(&ax) || !r.u8(&ay)) return;
      params.at[i][0] = static_cast<int8_t>(ax);
      params.at[i][1] = static_cast<int8_t>(ay);
    }
  }
  // The reference (7.4.7.5): the page under the region, or the one
  // intermediate region referred to (used up by this refinement).
  if (!intermediate(type) || referred_.empty()) growPage(info.y + info.height);
  Jbig2Bitmap pageArea;
  std::shared_ptr<Jbig2Bitmap> reference;
  if (referred_.empty()) {
    pageArea = Jbig2Bitmap(info.width, info.height);
    // Copying the page at (-x, -y) with Replace fills pageArea with the page pixels under the
    // region; parts beyond the page stay 0.
    pageArea.combine(page_, -info.x, -info.y, Jbig2Combine::Replace);
  } else if (referred_.size() == 1) {
    for (auto* list : {&globalKept_, &pageKept_})
      for (auto it = list->begin(); it != list->end(); ++it)
        if (it->number == referred_[0] && it->bitmap && !reference) {
          // The bitmap is moved out and erased from its list, so a later segment referring to the
          // same number finds nothing.
          reference = std::move(it->bitmap);
          list->erase(it);
          break;
        }
    if (!reference) return;
  } else {
    // Refinements referring to more than one segment are not decoded.
    return;
  }
  Jbig2Bitmap region(info.width, info.height);
  if (!region.hasPixels()) return;
  CheckedVector<uint8_t> contexts(static_cast<size_t>(Jbig2RefinementRegion::contextCount(params.templateId)), 0);
  mq_.start(r.here(), r.remaining());
  Jbig2RefinementRegion::decode(mq_, contexts.data(), params, reference ? *reference : pageArea, 0, 0, &region);
  finishRegion(number, type, std::move(region), info);
}

// globalKept_ is searched before pageKept_, and the first entry with the number wins.
Jbig2Decoder::Kept* Jbig2Decoder::find(uint32_t number) {
  for (auto* list : {&globalKept_, &pageKept_})
    for (Kept& k : *list)
      if (k.number == number) return &k;
  return nullptr;
}

const Jbig2Decoder::Kept* Jbig2Decoder::find(uint32_t number) const {
  return const_cast<Jbig2Decoder*>(this)->find(number);
}

void Jbig2Decoder::keep(Kept kept, int64_t bytes) {
  // Written as a subtraction so the sum cannot overflow; an item over the budget is dropped, and
  // references to its number find nothing.
  if (bytes > limits::kMaxJbig2SymbolBytes - keptBytes_) return;
  keptBytes_ += bytes;
  (readingGlobals_ ? globalKept_ : pageKept_).push_back(std::move(kept));
}

std::vector<Jbig2Symbol> Jbig2Decoder::referredSymbols() const {
  std::vector<Jbig2Symbol> symbols;
  for (uint32_t ref : referred_) {
    const Kept* k = find(ref);
    if (!k || !k->symbols) continue;  // unknown, or not a symbol dictionary
    const auto& exported = k->symbols->exported();
    // Dictionaries are taken in reference order; once one would push the total past
    // limits::kMaxJbig2Symbols, it and all later ones are left out.
    if (static_cast<int64_t>(symbols.size() + exported.size()) > limits::kMaxJbig2Symbols) break;
    symbols.insert(symbols.end(), exported.begin(), exported.end());
  }
  return symbols;
}

std::vector<const Jbig2HuffmanTable*> Jbig2Decoder::referredTables() const {
  std::vector<const Jbig2HuffmanTable*> tables;
  for (uint32_t ref : referred_)
    if (const Kept* k = find(ref); k && k->table) tables.push_back(k->table.get());
  return tables;
}

bool Jbig2Decoder::readSymbolDictionary(uint32_t number, const uint8_t* data, size_t size) {
  auto dictionary = std::make_shared<Jbig2SymbolDictionary>();
  const Jbig2SymbolDictionary* previous = nullptr;
  for (uint32_t ref : referred_)
    if (const Kept* k = find(ref); k && k->symbols) previous = k->symbols.get();
  if (!dictionary->read(data, size, referredSymbols(), previous, referredTables(),
                        limits::kMaxJbig2SymbolBytes - keptBytes_, mq_))
    return false;
  const int64_t bytes = dictionary->keptBytes();
  keep({number, std::move(dictionary), nullptr, nullptr, nullptr}, bytes);
  return true;
}

void Jbig2Decoder::readTextRegion(uint32_t number, uint32_t type, const uint8_t* data, size_t size) {
  RegionInfo info;
  if (!havePage_ || !readRegionInfo(data, size, &info) || !regionAllowed(info)) return;
  Jbig2Bitmap region(info.width, info.height);
  if (!region.hasPixels()) return;
  if (!Jbig2TextRegion::decode(data + kRegionInfoBytes, size - kRegionInfoBytes, referredSymbols(), referredTables(),
                               mq_, &region))
    return;
  finishRegion(number, type, std::move(region), info);
}

void Jbig2Decoder::readPatternDictionary(uint32_t number, const uint8_t* data, size_t size) {
  auto dictionary = std::make_shared<Jbig2PatternDictionary>();
  if (!dictionary->read(data, size, limits::kMaxJbig2SymbolBytes - keptBytes_, mq_)) return;
  const int64_t bytes = dictionary->keptBytes();
  keep({number, nullptr, std::move(dictionary), nullptr, nullptr}, bytes);
}

void Jbig2Decoder::readHalftoneRegion(uint32_t number, uint32_t type, const uint8_t* data, size_t size) {
  RegionInfo info;
  if (!havePage_ || !readRegionInfo(data, size, &info) || !regionAllowed(info)) return;
  // Exactly one referred-to segment, a pattern dictionary (7.4.5.2).
  if (referred_.size() != 1) return;
  const Kept* k = find(referred_[0]);
  if (!k || !k->patterns) return;
  Jbig2Bitmap region(info.width, info.height);
  if (!region.hasPixels()) return;
  if (!Jbig2HalftoneRegion::decode(data + kRegionInfoBytes, size - kRegionInfoBytes, k->patterns->patterns(), mq_,
                                   &region))
    return;
  finishRegion(number, type, std::move(region), info);
}

void Jbig2Decoder::readCodeTable(uint32_t number, const uint8_t* data, size_t size) {
  auto table = std::make_shared<Jbig2HuffmanTable>();
  if (!Jbig2HuffmanTable::parse(data, size, table.get())) return;
  const int64_t bytes =
      static_cast<int64_t>(table->lines().size() * (sizeof(Jbig2HuffmanTable::Line) + sizeof(int32_t)) + sizeof(*table));
  keep({number, nullptr, nullptr, std::move(table), nullptr}, bytes);
}

void Jbig2Decoder::finishRegion(uint32_t number, uint32_t type, Jbig2Bitmap region, const RegionInfo& info) {
  if (intermediate(type)) {
    const int64_t bytes = region.byteCount();
    keep({number, nullptr, nullptr, nullptr, std::make_shared<Jbig2Bitmap>(std::move(region))}, bytes);
    return;
  }
  placeOnPage(region, info.x, info.y, info.op);
}

void Jbig2Decoder::growPage(int64_t bottom) {
  // Fixed-height pages never grow; a page that already reaches bottom is left alone.
  if (!havePage_ || !pageGrows_ || bottom <= page_.height()) return;
  if (!page_.hasPixels()) {
    // A striped page that starts with no rows.
    page_ = Jbig2Bitmap(pageWidth_, bottom);
    page_.fill(pageDefaultBlack_);
  } else {
    // If growing would exceed the size limits the page keeps its height, and combine() clips what
    // falls below it.
    page_.grow(bottom, pageDefaultBlack_);
  }
}

void Jbig2Decoder::placeOnPage(const Jbig2Bitmap& region, int64_t x, int64_t y, int op) {
  if (!havePage_) return;
  // Growing first gives a striped page rows for the region before it is combined; operators 0-4
  // map directly onto Jbig2Combine.
  growPage(y + region.height());
  // Operators 5-7 are reserved; they combine as OR.
  page_.combine(region, x, y, op <= 4 ? static_cast<Jbig2Combine>(op) : Jbig2Combine::Or);
}
