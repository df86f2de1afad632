// Rebuilding the cross-reference table by scanning the file line by line.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pdf/object/byte_source.h"
#include "pdf/object/pdf_dict.h"
#include "pdf/parser/pdf_lexer.h"
#include "pdf/parser/pdf_parser.h"
#include "pdf/xref/object_group.h"
#include "pdf/xref/xref_table.h"
#include "util/limits.h"

namespace {

// Lines are read in pieces of at most this many bytes (minus the 0 byte);
// each piece counts as a line.
constexpr int32_t kLineBufferSize = 256;

// The 0 byte that ends a line in the buffer is no space: the scan stops
// there instead of reading on into what longer lines left behind.
bool isSpace(char c) { return c != 0 && isPdfWhitespace(static_cast<unsigned char>(c)); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a run of decimal digits at *p. Returns false when there is none or
// the value does not fit below limit (such numbers in damaged text name no
// object this table can hold, and the line is ignored).
bool readDecimal(const char** p, int64_t limit, int32_t* out) {
  const char* s = *p;
  if (!isDigit(*s)) return false;
  int64_t v = 0;
  for (; isDigit(*s); ++s) {
    v = v * 10 + (*s - '0');
    if (v >= limit) return false;
  }
  *p = s;
  *out = int32_t(v);
  return true;
}

bool startsWith(const char* s, const char* prefix) {
  return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

// Whether the line names the cross-reference stream type ("/XRef" not
// followed by more name characters, so "/XRefStm" does not count).
bool namesXrefType(const char* line) {
  for (const char* p = std::strstr(line, "/XRef"); p; p = std::strstr(p + 1, "/XRef")) {
    unsigned char next = static_cast<unsigned char>(p[5]);
    if (next == 0 || isPdfWhitespace(next) || isPdfDelimiter(next)) return true;
  }
  return false;
}

}  // namespace

bool XrefTable::rebuild() {
  rebuilt_ = true;
  slots_.clear();
  trailer_ = PdfObject();
  catalogRef_ = ObjectRef{-1, -1};
  streamEnds_.clear();
  groups_.clear();
  objects_.clear();

  lastHeaderPos_ = -1;
  xrefStreamPos_ = -1;

  char line[kLineBufferSize];
  std::vector<int64_t> trailers;
  source_->restart();
  for (;;) {
    int64_t linePos = source_->position();
    if (!source_->readLine(line, kLineBufferSize)) break;
    scanRebuildLine(line, linePos, &trailers);
  }
  source_->finish();
  // The last trailer whose "Root" is a reference wins: they are tried from
  // the last one back, each cut where the next "trailer" line starts, so
  // dictionaries that never close cost one pass over the file in all.
  int64_t end = INT64_MAX;
  for (auto it = trailers.rbegin(); it != trailers.rend(); ++it) {
    if (readRebuildTrailer(*it, end)) break;
    end = *it;
  }
  if (!trailer_.isDict() && xrefStreamPos_ >= 0) adoptXrefStreamChain();
  // Objects without a trailer still make a table: the catalog is then
  // looked for among them.
  return trailer_.isDict() || !slots_.empty();
}

bool XrefTable::readRebuildTrailer(int64_t at, int64_t end) {
  std::unique_ptr<ByteSource> sub = source_->subStream(
      at, true, std::min(end - at, limits::kMaxRebuildTrailerBytes), PdfObject::makeNull());
  if (!sub) return false;
  PdfParser parser(nullptr, std::make_unique<PdfLexer>(std::unique_ptr<PdfStream>(std::move(sub))),
                   false);
  PdfObject dict = parser.readObject();
  if (!dict.isDict()) return false;
  const PdfObject& root = dict.getDict()->findRaw("Root");
  if (!root.isRef()) return false;
  catalogRef_ = root.getRef();
  trailer_ = dict;
  return true;
}

// A file written with cross-reference streams has no "trailer" keyword, and
// its catalog often lives in an object stream that the line scan cannot
// see. When the scan found no trailer, the last cross-reference stream in
// the file and its "Prev" chain fill the slots the scan left unset and give
// the trailer; the scanned in-file positions keep precedence.
void XrefTable::adoptXrefStreamChain() {
  int64_t pos = xrefStreamPos_ - start_;
  if (pos < 0 || pos > int64_t(UINT32_MAX)) return;
  readChain(uint32_t(pos));  // entries read before a failing section are kept
  if (!trailer_.isDict()) return;
  const PdfObject& root = trailer_.getDict()->findRaw("Root");
  if (root.isRef()) {
    catalogRef_ = root.getRef();
  } else {
    trailer_ = PdfObject();
  }
}

void XrefTable::scanRebuildLine(const char* line, int64_t linePos, std::vector<int64_t>* trailers) {
  const char* p = line;
  while (isSpace(*p)) ++p;

  if (startsWith(p, "trailer")) {
    // Read once the scan is done (the dictionary starts after the word).
    trailers->push_back(linePos + (p - line) + 7);
    return;
  }

  if (isDigit(*p)) {
    int32_t num, gen;
    if (!readDecimal(&p, limits::kMaxXrefObjects, &num) || num < 1) return;
    if (!isSpace(*p)) return;
    while (isSpace(*p)) ++p;
    if (!readDecimal(&p, int64_t(INT32_MAX) + 1, &gen)) return;
    if (!isSpace(*p)) return;
    while (isSpace(*p)) ++p;
    if (!startsWith(p, "obj")) return;
    if (num >= size()) {
      int64_t newSize = (int64_t(num) + 256) & ~int64_t(255);
      slots_.resize(size_t(std::min<int64_t>(newSize, limits::kMaxXrefObjects)));
    }
    XrefSlot& s = slots_[size_t(num)];
    // Equal or higher generations replace earlier definitions: the last
    // definition in the file wins.
    if (s.kind == XrefSlotKind::InFile && s.gen > gen) return;
    s.offset = uint32_t(linePos - start_);
    s.gen = gen;
    s.kind = XrefSlotKind::InFile;
    lastHeaderPos_ = linePos;
    if (namesXrefType(p)) xrefStreamPos_ = linePos;
    return;
  }

  if (lastHeaderPos_ >= 0 && namesXrefType(p)) xrefStreamPos_ = lastHeaderPos_;

  if (startsWith(p, "endstream")) streamEnds_.push_back(linePos);
}
