#include "filters/jbig2_decoder.h"

#include <cstring>
#include <utility>

#include "filters/ccitt_fax_decoder.h"
#include "filters/jbig2_generic_region.h"
#include "filters/jbig2_text_region.h"
#include "filters/memory_source.h"
#include "util/limits.h"

namespace {

// Big-endian reads over a byte range; a read past the end fails.
class ByteReader {
public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool u8(uint32_t* v) { return read(1, v); }
  bool u16(uint32_t* v) { return read(2, v); }
  bool u32(uint32_t* v) { return read(4, v); }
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
  kImmediateTextRegion = 6,
  kImmediateLosslessTextRegion = 7,
  kImmediateGenericRegion = 38,
  kImmediateLosslessGenericRegion = 39,
  kPageInformation = 48,
};

constexpr uint32_t kUnknownLength = 0xFFFFFFFF;

}  // namespace

Jbig2Decoder::Jbig2Decoder(std::unique_ptr<PdfStream> inner, PdfObject globals)
    : DecodeStage(std::move(inner)), globals_(std::move(globals)) {}

Jbig2Decoder::~Jbig2Decoder() = default;

CheckedVector<uint8_t> Jbig2Decoder::readAll(PdfStream* s) {
  CheckedVector<uint8_t> out;
  uint8_t buf[8192];
  for (int32_t n; static_cast<int64_t>(out.size()) < limits::kMaxJbig2InputBytes &&
                  (n = s->readSome(buf, static_cast<int32_t>(sizeof buf))) > 0;)
    out.insert(out.end(), buf, buf + n);
  return out;
}

void Jbig2Decoder::restart() {
  havePage_ = false;
  pageWidth_ = 0;
  pageGrows_ = false;
  pageDefaultBlack_ = false;
  page_ = Jbig2Bitmap();
  outPos_ = outEnd_ = 0;
  globalDictionaries_.clear();
  pageDictionaries_.clear();
  keptSymbolBytes_ = 0;

  if (globals_.isStream()) {
    PdfStream* g = globals_.getStream();
    g->restart();
    CheckedVector<uint8_t> data = readAll(g);
    g->finish();
    readingGlobals_ = true;
    readSegments(data.data(), data.size());
    readingGlobals_ = false;
  }
  inner_->restart();
  CheckedVector<uint8_t> data = readAll(inner_.get());
  readSegments(data.data(), data.size());
  genericContexts_ = CheckedVector<uint8_t>();
  globalDictionaries_.clear();
  pageDictionaries_.clear();

  if (page_.hasPixels()) outEnd_ = page_.byteCount();
}

void Jbig2Decoder::finish() {
  page_ = Jbig2Bitmap();
  globalDictionaries_.clear();
  pageDictionaries_.clear();
  outPos_ = outEnd_ = 0;
  inner_->finish();
}

int32_t Jbig2Decoder::readSome(uint8_t* buf, int32_t n) {
  int64_t k = outEnd_ - outPos_;
  if (k > n) k = n;
  if (k <= 0) return 0;
  const uint8_t* src = page_.data() + outPos_;
  for (int64_t i = 0; i < k; ++i) buf[i] = static_cast<uint8_t>(~src[i]);
  outPos_ += k;
  return static_cast<int32_t>(k);
}

void Jbig2Decoder::readSegments(const uint8_t* data, size_t size) {
  ByteReader r(data, size);
  for (;;) {
    // Segment header (T.88 7.2).
    uint32_t number, flags, countByte;
    if (!r.u32(&number) || !r.u8(&flags) || !r.u8(&countByte)) return;
    const uint32_t type = flags & 0x3F;
    uint64_t referredCount = countByte >> 5;
    if (referredCount == 7) {
      // Long form: a 29-bit count, then one retention bit for this segment
      // and each referred-to segment (T.88 7.2.4).
      uint32_t rest;
      if (!r.u16(&rest)) return;
      uint32_t low;
      if (!r.u8(&low)) return;
      referredCount = (static_cast<uint64_t>(countByte & 0x1F) << 24) | (static_cast<uint64_t>(rest) << 8) | low;
      if (!r.skip((referredCount + 8) / 8)) return;
    }
    const uint64_t numberSize = number <= 256 ? 1 : number <= 65536 ? 2 : 4;
    if (referredCount * numberSize > r.remaining()) return;
    referred_.clear();
    for (uint64_t i = 0; i < referredCount; ++i) {
      uint32_t ref = 0;
      if (numberSize == 1) r.u8(&ref);
      else if (numberSize == 2) r.u16(&ref);
      else r.u32(&ref);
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
      case kImmediateTextRegion:
      case kImmediateLosslessTextRegion: readTextRegion(segment, available); break;
      case kImmediateGenericRegion:
      case kImmediateLosslessGenericRegion:
        if (!readGenericRegion(segment, available)) return;
        break;
      default: break;  // not handled: skipped by its length
    }
    if (last || !r.skip(available)) return;
  }
}

void Jbig2Decoder::readPageInformation(const uint8_t* data, size_t size) {
  ByteReader r(data, size);
  uint32_t width, height, xres, yres, flags, striping;
  if (!r.u32(&width) || !r.u32(&height) || !r.u32(&xres) || !r.u32(&yres) || !r.u8(&flags) || !r.u16(&striping))
    return;
  // The last page information wins; page associations are not consulted.
  havePage_ = true;
  pageWidth_ = width;
  pageDefaultBlack_ = (flags >> 2) & 1;
  pageGrows_ = height == 0xFFFFFFFF;
  const int64_t current = pageGrows_ ? (striping & 0x7FFF) : height;
  page_ = Jbig2Bitmap(width, current);
  page_.fill(pageDefaultBlack_);
}

bool Jbig2Decoder::readGenericRegion(const uint8_t* data, size_t size) {
  ByteReader r(data, size);
  // Region segment information (T.88 7.4.1), then the generic region flags
  // and adaptive pixels (7.4.6.2, 7.4.6.3).
  uint32_t w, h, x, y, regionFlags, flags;
  if (!r.u32(&w) || !r.u32(&h) || !r.u32(&x) || !r.u32(&y) || !r.u8(&regionFlags) || !r.u8(&flags)) return false;
  Jbig2GenericParams params;
  const bool mmr = flags & 1;
  params.templateId = static_cast<int32_t>((flags >> 1) & 3);
  params.typicalPrediction = (flags >> 3) & 1;
  if (!mmr) {
    const int pairs = params.templateId == 0 ? 4 : 1;
    for (int i = 0; i < pairs; ++i) {
      uint32_t ax, ay;
      if (!r.u8(&ax) || !r.u8(&ay)) return false;
      params.at[i][0] = static_cast<int8_t>(ax);
      params.at[i][1] = static_cast<int8_t>(ay);
    }
  }
  Jbig2Bitmap region(w, h);
  if (!region.hasPixels()) return false;

  if (mmr) {
    // T.6 coding of the rows with black as 1, an EOFB optional.
    CcittFaxDecoder fax(std::make_unique<MemorySource>(r.here(), 0, static_cast<int64_t>(r.remaining())), -1, false,
                        false, static_cast<int32_t>(w), static_cast<int32_t>(h), true, true);
    fax.restart();
    const int32_t stride = region.stride();
    const uint8_t lastMask = static_cast<uint8_t>(0xFF << ((8 - (w & 7)) & 7));
    for (int32_t row = 0; row < region.height(); ++row) {
      uint8_t* p = region.row(row);
      if (fax.readBytes(p, stride) < stride) {
        std::memset(p, 0, static_cast<size_t>(stride));
        break;
      }
      p[stride - 1] &= lastMask;  // the bits after the last pixel stay 0
    }
  } else {
    genericContexts_.assign(static_cast<size_t>(Jbig2GenericRegion::contextCount(params.templateId)), 0);
    mq_.start(r.here(), r.remaining());
    Jbig2GenericRegion::decode(mq_, genericContexts_.data(), params, &region);
  }
  placeOnPage(region, x, y, static_cast<int>(regionFlags & 7));
  return true;
}

const Jbig2SymbolDictionary* Jbig2Decoder::findDictionary(uint32_t number) const {
  for (const auto* list : {&globalDictionaries_, &pageDictionaries_})
    for (const KeptDictionary& k : *list)
      if (k.number == number) return k.dictionary.get();
  return nullptr;
}

std::vector<Jbig2Symbol> Jbig2Decoder::referredSymbols() const {
  std::vector<Jbig2Symbol> symbols;
  for (uint32_t ref : referred_) {
    const Jbig2SymbolDictionary* d = findDictionary(ref);
    if (!d) continue;  // unknown, or not a symbol dictionary
    if (static_cast<int64_t>(symbols.size() + d->exported().size()) > limits::kMaxJbig2Symbols) break;
    symbols.insert(symbols.end(), d->exported().begin(), d->exported().end());
  }
  return symbols;
}

bool Jbig2Decoder::readSymbolDictionary(uint32_t number, const uint8_t* data, size_t size) {
  // Codings not decoded here are skipped like unknown segments; text
  // regions referring to them get none of their symbols.
  if (Jbig2SymbolDictionary::unsupported(data, size)) return true;
  auto dictionary = std::make_shared<Jbig2SymbolDictionary>();
  const Jbig2SymbolDictionary* previous = nullptr;
  for (uint32_t ref : referred_)
    if (const Jbig2SymbolDictionary* d = findDictionary(ref)) previous = d;
  if (!dictionary->read(data, size, referredSymbols(), previous, limits::kMaxJbig2SymbolBytes - keptSymbolBytes_,
                        mq_))
    return false;
  keptSymbolBytes_ += dictionary->keptBytes();
  (readingGlobals_ ? globalDictionaries_ : pageDictionaries_).push_back({number, std::move(dictionary)});
  return true;
}

void Jbig2Decoder::readTextRegion(const uint8_t* data, size_t size) {
  ByteReader r(data, size);
  uint32_t w, h, x, y, regionFlags;
  if (!r.u32(&w) || !r.u32(&h) || !r.u32(&x) || !r.u32(&y) || !r.u8(&regionFlags)) return;
  Jbig2Bitmap region(w, h);
  if (!region.hasPixels()) return;
  if (!Jbig2TextRegion::decode(r.here(), r.remaining(), referredSymbols(), mq_, &region)) return;
  placeOnPage(region, x, y, static_cast<int>(regionFlags & 7));
}

void Jbig2Decoder::placeOnPage(const Jbig2Bitmap& region, int64_t x, int64_t y, int op) {
  if (!havePage_) return;
  if (pageGrows_ && y + region.height() > page_.height()) {
    if (!page_.hasPixels()) {
      // A striped page that starts with no rows.
      page_ = Jbig2Bitmap(pageWidth_, y + region.height());
      page_.fill(pageDefaultBlack_);
    } else {
      page_.grow(y + region.height(), pageDefaultBlack_);
    }
  }
  // Operators 5-7 are reserved; they combine as OR.
  page_.combine(region, x, y, op <= 4 ? static_cast<Jbig2Combine>(op) : Jbig2Combine::Or);
}
