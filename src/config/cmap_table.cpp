/*
 * Builds CMapTable trees from CMap text and looks codes up in them. parse opens a file through the
 * given opener, or makes an identity map for the Identity names, and parseTokens starts a root
 * level for readTokens to fill. Codespace ranges allocate vector levels for lead bytes, CID
 * entries fill leaves only along paths that already exist, and usecmap merges another table's
 * tree. lookupCid walks the levels one byte at a time.
 */
#include "config/cmap_table.h"

#include <cstring>

#include "config/ps_tokenizer.h"
#include "util/hex_digits.h"
#include "util/limits.h"
#include "util/resource_file.h"

namespace {

// An entry with this bit leads to the level in its low bits; otherwise it is
// a CID.
constexpr uint32_t kVectorBit = 0x80000000u;

constexpr int kTokenSize = 256;

// A code in angle brackets: an even number (at least 2) of hex digits, at
// most kMaxCMapCodeBytes bytes. Returns the byte count, 0 when malformed.
int parseHexCode(const char* token, int length, uint8_t bytes[limits::kMaxCMapCodeBytes]) {
  // Brackets plus at least two digits: "<41>" has length 4 and passes, while "<>" and "<4>" fail.
  if (length < 4 || token[0] != '<' || token[length - 1] != '>') return 0;
  const int digits = length - 2;
  // Odd digit counts fail, as do codes longer than the tree's depth; "<8140>" has 4 digits, so 2
  // bytes.
  if (digits % 2 != 0 || digits / 2 > limits::kMaxCMapCodeBytes) return 0;
  for (int i = 0; i < digits / 2; ++i) {
    int hi = hexDigitValue(token[1 + 2 * i]), lo = hexDigitValue(token[2 + 2 * i]);
    if (hi < 0 || lo < 0) return 0;
    bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
  }
  return digits / 2;
}

// The leading decimal digits of token (saturating); false without any.
bool parseDecimal(const char* token, uint32_t* value) {
  uint64_t v = 0;
  int i = 0;
  for (; token[i] >= '0' && token[i] <= '9'; ++i) {
    v = v * 10 + static_cast<uint64_t>(token[i] - '0');
    // Clamping keeps the 64-bit sum from overflowing on long digit runs and the value within 31
    // bits; "99999999999" reads as 0x7fffffff.
    if (v > 0x7fffffff) v = 0x7fffffff;
  }
  *value = static_cast<uint32_t>(v);
  return i > 0;
}

}  // namespace

SharedRef<CMapTable> CMapTable::makeIdentity(const ByteString& collection, const ByteString& cMapName,
                                             int32_t wMode) {
  SharedRef<CMapTable> cmap = SharedRef<CMapTable>::adopt(new CMapTable(collection, cMapName));
  cmap->wMode_ = wMode;
  return cmap;
}

SharedRef<CMapTable> CMapTable::parse(const ByteString& collection, const ByteString& cMapName,
                                      const FileOpener& open, const UsedCMapSource& used, int depth) {
  // Without an opener, or when it finds no file, only the three Identity names yield a table.
  ResourceFile* file = open ? open(collection, cMapName) : nullptr;
  if (!file) {
    if (cMapName == "Identity" || cMapName == "Identity-H") return makeIdentity(collection, cMapName, 0);
    if (cMapName == "Identity-V") return makeIdentity(collection, cMapName, 1);
    return nullptr;
  }
  PsTokenizer tokens(PsTokenizer::fromFile(file));
  SharedRef<CMapTable> cmap = parseTokens(collection, cMapName, tokens, used, depth);
  closeResourceFile(file);
  return cmap;
}

SharedRef<CMapTable> CMapTable::parseTokens(const ByteString& collection, const ByteString& cMapName,
                                            PsTokenizer& tokens, const UsedCMapSource& used, int depth) {
  SharedRef<CMapTable> cmap = SharedRef<CMapTable>::adopt(new CMapTable(collection, cMapName));
  cmap->levels_.emplace_back();
  cmap->levels_[0].fill(0);
  cmap->readTokens(tokens, used, depth);
  return cmap;
}

void CMapTable::readTokens(PsTokenizer& tokens, const UsedCMapSource& used, int depth) {
  char prev[kTokenSize], cur[kTokenSize], tok3[kTokenSize];
  int prevLen = 0, curLen = 0, len3 = 0;
  if (!tokens.nextToken(prev, kTokenSize, &prevLen)) return;
  while (tokens.nextToken(cur, kTokenSize, &curLen)) {
    bool handled = true;
    // For "/Name usecmap" the other table is parsed at depth + 1 and merged into the root; CID
    // entries read afterwards overwrite its leaves.
    if (!std::strcmp(cur, "usecmap") && prev[0] == '/') {
      if (used && depth < limits::kMaxUseCMapDepth) {
        SharedRef<CMapTable> other = used(collection_, ByteString(prev + 1), depth + 1);
        if (other && !other->isIdentity()) copyTree(*other, 0, 0, 0);
      }
    } else if (!std::strcmp(prev, "/WMode")) {
      uint32_t mode = 0;
      parseDecimal(cur, &mode);
      wMode_ = static_cast<int32_t>(mode);
    } else if (!std::strcmp(cur, "begincodespacerange")) {
      // Pairs of start and end codes until endcodespacerange; a pair whose byte lengths differ, or
      // a malformed code, is skipped.
      while (tokens.nextToken(prev, kTokenSize, &prevLen) && std::strcmp(prev, "endcodespacerange")) {
        if (!tokens.nextToken(cur, kTokenSize, &curLen) || !std::strcmp(cur, "endcodespacerange")) break;
        uint8_t start[limits::kMaxCMapCodeBytes], end[limits::kMaxCMapCodeBytes];
        const int n = parseHexCode(prev, prevLen, start);
        if (n > 0 && parseHexCode(cur, curLen, end) == n) addCodeSpace(0, start, end, n);
      }
    } else if (!std::strcmp(cur, "begincidchar")) {
      while (tokens.nextToken(prev, kTokenSize, &prevLen) && std::strcmp(prev, "endcidchar")) {
        if (!tokens.nextToken(cur, kTokenSize, &curLen) || !std::strcmp(cur, "endcidchar")) break;
        uint8_t code[limits::kMaxCMapCodeBytes];
        uint32_t cid;
        const int n = parseHexCode(prev, prevLen, code);
        if (n > 0 && parseDecimal(cur, &cid)) addCids(code, code, n, cid);
      }
    } else if (!std::strcmp(cur, "begincidrange")) {
      while (tokens.nextToken(prev, kTokenSize, &prevLen) && std::strcmp(prev, "endcidrange")) {
        if (!tokens.nextToken(cur, kTokenSize, &curLen) || !std::strcmp(cur, "endcidrange")) break;
        if (!tokens.nextToken(tok3, kTokenSize, &len3) || !std::strcmp(tok3, "endcidrange")) break;
        uint8_t start[limits::kMaxCMapCodeBytes], end[limits::kMaxCMapCodeBytes];
        uint32_t cid;
        const int n = parseHexCode(prev, prevLen, start);
        if (n > 0 && parseHexCode(cur, curLen, end) == n && parseDecimal(tok3, &cid)) {
          addCids(start, end, n, cid);
        }
      }
    } else {
      handled = false;
    }
    if (handled) {
      // The token after a handled keyword or section starts afresh.
      if (!tokens.nextToken(prev, kTokenSize, &prevLen)) return;
    } else {
      // An unhandled cur, its null included, slides into prev so the next token is paired with it.
      std::memcpy(prev, cur, static_cast<size_t>(curLen) + 1);
      prevLen = curLen;
    }
  }
}

bool CMapTable::makeVector(uint32_t level, int entry) {
  if (levels_[level][entry] & kVectorBit) return true;
  // At kMaxCMapLevels levels the entry stays a CID and callers stop adding.
  if (static_cast<int32_t>(levels_.size()) >= limits::kMaxCMapLevels) return false;
  const uint32_t index = static_cast<uint32_t>(levels_.size());
  levels_.emplace_back();
  levels_.back().fill(0);
  // emplace_back may reallocate levels_, so the entry is written by index afterwards rather than
  // through a reference taken before.
  levels_[level][entry] = kVectorBit | index;
  return true;
}

void CMapTable::addCodeSpace(uint32_t level, const uint8_t* start, const uint8_t* end, int nBytes) {
  // Only lead bytes get levels; the last byte of a code is a leaf, so a one-byte range adds
  // nothing.
  if (nBytes < 2) return;
  for (int b = start[0]; b <= end[0]; ++b) {
    if (!makeVector(level, b)) return;
    // Every lead byte in range gets its own subtree covering the next byte's range, so each byte
    // position is ranged independently.
    addCodeSpace(levels_[level][b] & ~kVectorBit, start + 1, end + 1, nBytes - 1);
  }
}

void CMapTable::addCids(const uint8_t* start, const uint8_t* end, int nBytes, uint32_t cid) {
  uint32_t level = 0;
  // Only the lead bytes of start choose the level; a path that leaves the code space drops the
  // whole entry.
  for (int i = 0; i < nBytes - 1; ++i) {
    const uint32_t entry = levels_[level][start[i]];
    if (!(entry & kVectorBit)) return;
    level = entry & ~kVectorBit;
  }
  // E.g. <8140> <817E> 633 gives codes 0x8140 to 0x817E the CIDs 633 to 695.
  const int first = start[nBytes - 1], last = end[nBytes - 1];
  for (int v = first; v <= last; ++v) {
    uint32_t& entry = levels_[level][v];
    // Entries leading to deeper levels are never replaced by a CID.
    if (entry & kVectorBit) continue;
    entry = (cid + static_cast<uint32_t>(v - first)) & ~kVectorBit;
  }
}

void CMapTable::copyTree(const CMapTable& from, uint32_t fromLevel, uint32_t toLevel, int depth) {
  if (depth >= limits::kMaxCMapCodeBytes) return;
  for (int i = 0; i < 256; ++i) {
    const uint32_t source = from.levels_[fromLevel][i];
    if (source & kVectorBit) {
      if (!makeVector(toLevel, i)) return;
      copyTree(from, source & ~kVectorBit, levels_[toLevel][i] & ~kVectorBit, depth + 1);
    } else if (!(levels_[toLevel][i] & kVectorBit)) {
      levels_[toLevel][i] = source;
    }
  }
}

uint32_t CMapTable::lookupCid(const char* bytes, int32_t length, int32_t* used) const {
  if (levels_.empty()) {
    // Two bytes make the CID; a lone last byte is consumed alone.
    *used = length < 2 ? length : 2;
    if (length < 2) return 0;
    // E.g. bytes 0x30 0x42 give CID 0x3042 and *used 2.
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[0])) << 8 | static_cast<uint8_t>(bytes[1]);
  }
  uint32_t level = 0;
  for (int32_t i = 0; i < length; ++i) {
    const uint32_t entry = levels_[level][static_cast<uint8_t>(bytes[i])];
    // The first non-vector entry ends the code: an unmapped byte gives CID 0 with *used i + 1.
    if (!(entry & kVectorBit)) {
      *used = i + 1;
      return entry;
    }
    level = entry & ~kVectorBit;
  }
  *used = length;
  return 0;
}

bool CMapTable::matches(const ByteString& collection, const ByteString& cMapName) const {
  return collection_ == collection && cMapName_ == cMapName;
}
