#include "pdf/xref/xref_table.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "pdf/object/byte_source.h"
#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/parser/pdf_lexer.h"
#include "pdf/parser/pdf_parser.h"
#include "pdf/xref/file_key_decrypter.h"
#include "pdf/xref/object_group.h"
#include "util/limits.h"

namespace {

// "startxref" is looked for in this many bytes at the end of the file.
constexpr int kStartXrefWindow = 1024;
// Parsed objects kept per document: fonts, graphics states and resource
// dictionaries met again on every page stay parsed; a few MB at most.
constexpr size_t kMaxCachedObjects = 4096;
// Source bytes the cached objects were parsed from (a parsed object takes up
// to about ten times its text): bounds the cache at some 50 MB even when
// every object is a huge array. Real objects are a few hundred bytes.
constexpr int64_t kMaxCachedObjectSourceBytes = int64_t{1} << 22;
// Decoded object streams kept at once, and the bytes they may hold together
// (the newest is always kept): content that alternates between objects of
// a few streams does not decode them again and again.
constexpr size_t kMaxCachedGroups = 8;
constexpr int64_t kMaxCachedGroupBytes = int64_t{1} << 27;

// Binds every array and dictionary reachable from obj without references
// (the trailer and its direct entries) to resolver.
void bindResolver(const PdfObject& obj, ObjectResolver* resolver, int depth) {
  if (depth > limits::kMaxObjectNesting) return;
  if (obj.isDict()) {
    PdfDict* dict = obj.getDict();
    dict->setResolver(resolver);
    for (int32_t i = 0; i < dict->size(); ++i) bindResolver(dict->valueAtRaw(i), resolver, depth + 1);
  } else if (obj.isArray()) {
    PdfArray* array = obj.getArray();
    array->setResolver(resolver);
    for (int32_t i = 0; i < array->size(); ++i) bindResolver(array->atRaw(i), resolver, depth + 1);
  }
}

// Counts nested fetches for the lifetime of one fetch.
class FetchDepthGuard {
public:
  explicit FetchDepthGuard(int& depth) : depth_(depth) { ++depth_; }
  ~FetchDepthGuard() { --depth_; }
  FetchDepthGuard(const FetchDepthGuard&) = delete;
  FetchDepthGuard& operator=(const FetchDepthGuard&) = delete;

private:
  int& depth_;
};

}  // namespace

XrefTable::XrefTable(ByteSource* source) : source_(source), objects_(kMaxCachedObjects, kMaxCachedObjectSourceBytes) {
  start_ = source->startOffset();
  lastXrefPos_ = findStartXref();
  bool ok = lastXrefPos_ != 0 && readChain(lastXrefPos_);
  if (ok) {
    // Even a table that read cleanly is rebuilt when it names no catalog.
    const PdfObject& root = trailerDict() ? trailerDict()->findRaw("Root") : PdfObject::null();
    if (root.isRef()) {
      catalogRef_ = root.getRef();
    } else {
      ok = false;
    }
  }
  // A table that lists an object where none can start is rebuilt like one
  // that does not read: its other offsets are no more to be trusted.
  if (ok && hasImpossibleOffset()) ok = false;
  if (!ok && !rebuild()) {
    error_ = kErrorDamaged;
    return;
  }
  bindResolver(trailer_, this, 0);
  ok_ = true;
}

XrefTable::~XrefTable() = default;

bool XrefTable::hasImpossibleOffset() {
  source_->seek(0, true);
  const int64_t fileEnd = source_->position();
  const XrefSlotTable& slots = slots_;  // reading allocates no page
  for (int32_t num = 0; num < size(); ++num) {
    const XrefSlot& s = slots[size_t(num)];
    if (s.kind == XrefSlotKind::InFile && start_ + int64_t(s.offset) >= fileEnd) return true;
  }
  return false;
}

bool XrefTable::rescan() {
  XrefSlotTable slots;
  std::swap(slots, slots_);
  PdfObject trailer = std::move(trailer_);
  const ObjectRef catalogRef = catalogRef_;
  std::vector<int64_t> streamEnds = std::move(streamEnds_);
  const bool rebuilt = rebuilt_;
  if (rebuild() && !slots_.empty()) {
    bindResolver(trailer_, this, 0);
    return true;
  }
  std::swap(slots, slots_);
  trailer_ = std::move(trailer);
  catalogRef_ = catalogRef;
  streamEnds_ = std::move(streamEnds);
  rebuilt_ = rebuilt;
  return false;
}

std::vector<ObjectRef> XrefTable::objectsInFileOrder() const {
  // Where each object stands: its own offset, or its object stream's offset
  // and its index there (objects of a stream that is not itself in the file
  // go last).
  struct Place {
    uint32_t offset;
    int32_t index;
    int32_t num;
  };
  std::vector<Place> places;
  for (int32_t num = 0; num < size(); ++num) {
    const XrefSlot& s = slots_[size_t(num)];
    if (s.kind == XrefSlotKind::InFile && s.offset != XrefSlot::kUnset) {
      places.push_back({s.offset, -1, num});
    } else if (s.kind == XrefSlotKind::Compressed) {
      const XrefSlot* stream = s.offset <= uint32_t(INT32_MAX) ? slot(int32_t(s.offset)) : nullptr;
      const bool inFile = stream && stream->kind == XrefSlotKind::InFile;
      places.push_back({inFile ? stream->offset : XrefSlot::kUnset, s.gen, num});
    }
  }
  std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
    return std::tie(a.offset, a.index, a.num) < std::tie(b.offset, b.index, b.num);
  });
  std::vector<ObjectRef> refs;
  refs.reserve(places.size());
  for (const Place& p : places) {
    const XrefSlot& s = slots_[size_t(p.num)];
    refs.push_back({p.num, s.kind == XrefSlotKind::InFile ? s.gen : 0});
  }
  return refs;
}

uint32_t XrefTable::findStartXref() {
  char buf[kStartXrefWindow];
  source_->seek(kStartXrefWindow, true);
  int32_t n = source_->readBytes(reinterpret_cast<uint8_t*>(buf), kStartXrefWindow);
  constexpr std::string_view kKeyword = "startxref";
  size_t at = std::string_view(buf, size_t(n)).rfind(kKeyword);
  if (at == std::string_view::npos) return 0;
  int32_t p = int32_t(at + kKeyword.size());
  while (p < n && isPdfWhitespace(static_cast<unsigned char>(buf[p]))) ++p;
  // Up to 10 digits; a value beyond 32 bits cannot be an offset in a file
  // this table can address, and counts as no "startxref" (a rebuild).
  uint64_t value = 0;
  for (int digits = 0; digits < 10 && p < n && buf[p] >= '0' && buf[p] <= '9'; ++digits, ++p) {
    value = value * 10 + uint64_t(buf[p] - '0');
  }
  return value > 0xFFFFFFFFu ? 0 : uint32_t(value);
}

bool XrefTable::readChain(uint32_t pos) {
  // A "Prev" that leads back to a section already read ends the chain: the
  // table read so far is complete.
  std::unordered_set<uint32_t> seen;
  for (;;) {
    seen.insert(pos);
    bool hasPrev = false;
    uint32_t prev = 0;
    if (!readSection(pos, false, &hasPrev, &prev)) return false;
    if (!hasPrev || seen.count(prev)) return true;
    pos = prev;
  }
}

bool XrefTable::readSection(uint32_t pos, bool streamOnly, bool* hasPrev, uint32_t* prev) {
  std::unique_ptr<ByteSource> sub =
      source_->subStream(start_ + int64_t(pos), false, 0, PdfObject::makeNull());
  if (!sub) return false;
  PdfParser parser(nullptr, std::make_unique<PdfLexer>(std::unique_ptr<PdfStream>(std::move(sub))),
                   true);
  PdfObject first = parser.readObject();
  if (first.isCommand("xref")) return !streamOnly && readClassicSection(parser, hasPrev, prev);
  if (!first.isInt()) return false;
  PdfObject gen = parser.readObject();
  PdfObject keyword = parser.readObject();
  if (!gen.isInt() || !keyword.isCommand("obj")) return false;
  PdfObject stream = parser.readObject();
  return stream.isStream() && readXrefStream(stream, hasPrev, prev);
}

PdfObject XrefTable::fetch(int32_t num, int32_t gen) {
  const XrefSlot* entry = slot(num);
  // Nested fetches (a stream "Length" or an object stream inside a fetch)
  // are bounded, so self-referring objects end.
  if (!entry || fetchDepth_ >= limits::kMaxNestedFetches) return PdfObject::makeNull();
  if (const PdfObject* cached = objects_.find(num, gen)) return *cached;
  FetchDepthGuard guard(fetchDepth_);
  XrefSlot s = *entry;
  PdfObject obj;
  int64_t sourceBytes = 0;
  switch (s.kind) {
    case XrefSlotKind::InFile:
      obj = fetchInFile(num, gen, s, &sourceBytes);
      break;
    case XrefSlotKind::Compressed:
      obj = gen == 0 ? fetchCompressed(num, s, &sourceBytes) : PdfObject::makeNull();
      break;
    case XrefSlotKind::Free:
      return PdfObject::makeNull();
  }
  // Null is not kept: it may come from the fetch-depth bound rather than
  // from the file.
  if (!obj.isNull()) objects_.store(num, gen, obj, sourceBytes);
  return obj;
}

PdfObject XrefTable::fetchInFile(int32_t num, int32_t gen, const XrefSlot& s, int64_t* sourceBytes) {
  if (s.gen != gen) return PdfObject::makeNull();
  std::unique_ptr<ByteSource> sub =
      source_->subStream(start_ + int64_t(s.offset), false, 0, PdfObject::makeNull());
  if (!sub) return PdfObject::makeNull();
  PdfParser parser(this, std::make_unique<PdfLexer>(std::unique_ptr<PdfStream>(std::move(sub))),
                   true);
  PdfObject numObj = parser.readObject();
  PdfObject genObj = parser.readObject();
  PdfObject keyword = parser.readObject();
  if (!numObj.isInt() || numObj.getInt() != num || !genObj.isInt() || genObj.getInt() != gen ||
      !keyword.isCommand("obj")) {
    return PdfObject::makeNull();
  }
  ++parsedObjects_;
  PdfObject obj = parser.readObject(decrypter_.get(), num, gen);
  *sourceBytes = parser.position() - (start_ + int64_t(s.offset));
  return obj;
}

PdfObject XrefTable::fetchCompressed(int32_t num, const XrefSlot& s, int64_t* sourceBytes) {
  if (s.offset > uint32_t(INT32_MAX)) return PdfObject::makeNull();
  ++parsedObjects_;
  return groupFor(int32_t(s.offset)).objectAt(s.gen, num, sourceBytes);
}

const ObjectGroup& XrefTable::groupFor(int32_t streamNum) {
  for (auto it = groups_.begin(); it != groups_.end(); ++it) {
    if ((*it)->streamNumber() == streamNum) {
      groups_.splice(groups_.begin(), groups_, it);
      return *groups_.front();
    }
  }
  // Built aside first: loading fetches the stream, which may load others.
  auto group = std::make_unique<ObjectGroup>(this, streamNum);
  groups_.push_front(std::move(group));
  int64_t bytes = 0;
  size_t kept = 0;
  for (auto it = groups_.begin(); it != groups_.end(); ++it, ++kept) {
    bytes += (*it)->byteSize();
    if (kept > 0 && (kept >= kMaxCachedGroups || bytes > kMaxCachedGroupBytes)) {
      groups_.erase(it, groups_.end());
      break;
    }
  }
  return *groups_.front();
}

bool XrefTable::streamEnd(int64_t start, int64_t* end) const {
  auto it = std::lower_bound(streamEnds_.begin(), streamEnds_.end(), start);
  if (it == streamEnds_.end()) return false;
  *end = *it;
  return true;
}

bool XrefTable::endstreamAfter(int64_t start, int64_t* at) {
  if (!endstreamKeywordsFound_) {
    endstreamKeywordsFound_ = true;
    findEndstreamKeywords();
  }
  auto it = std::lower_bound(endstreamKeywords_.begin(), endstreamKeywords_.end(), start);
  if (it == endstreamKeywords_.end()) return false;
  *at = *it;
  return true;
}

void XrefTable::findEndstreamKeywords() {
  std::unique_ptr<ByteSource> sub = source_->subStream(start_, false, 0, PdfObject::makeNull());
  if (!sub) return;
  constexpr std::string_view kKeyword = "endstream";
  constexpr int32_t kBlock = 65536;
  // Each block is searched together with the end of the one before, so a
  // keyword split between blocks is found.
  constexpr size_t kCarry = kKeyword.size() - 1;
  std::vector<char> buf(kBlock + kCarry);
  size_t carry = 0;
  int64_t bufStart = start_;  // source position of buf[0]
  sub->restart();
  for (;;) {
    const int32_t n = sub->readBytes(reinterpret_cast<uint8_t*>(buf.data() + carry), kBlock);
    if (n <= 0) break;
    const std::string_view text(buf.data(), carry + size_t(n));
    for (size_t at = text.find(kKeyword); at != std::string_view::npos; at = text.find(kKeyword, at + 1)) {
      endstreamKeywords_.push_back(bufStart + int64_t(at));
    }
    const size_t keep = std::min(kCarry, text.size());
    std::memmove(buf.data(), buf.data() + text.size() - keep, keep);
    bufStart += int64_t(text.size() - keep);
    carry = keep;
  }
  sub->finish();
}

void XrefTable::setDecryption(int32_t permissions, bool ownerMatched, const uint8_t* key,
                              int keyLength, CryptCipher cipher, CryptCipher stringCipher) {
  const int maxLength = cipher == CryptCipher::Aes256 || stringCipher == CryptCipher::Aes256 ? 32 : 16;
  permissions_ = permissions;
  ownerMatched_ = ownerMatched;
  decrypter_ =
      std::make_unique<FileKeyDecrypter>(key, std::clamp(keyLength, 0, maxLength), cipher, stringCipher);
  // Groups decoded and objects parsed before the key existed are undecrypted.
  groups_.clear();
  objects_.clear();
}
