// CMapTable: maps the byte codes of a composite font's strings to character
// identifiers (CIDs), with the code-space structure that tells how many
// bytes each code has.
//
//   SharedRef<CMapTable> cmap = globalSettings()->cMapFor("Adobe-Japan1", "90ms-RKSJ-H");
//   int32_t used;
//   uint32_t cid = cmap->lookupCid(bytes, length, &used);
//
// A CMap is a tree of 256-entry levels, one level per code byte: an entry
// either leads to the next byte's level or holds a CID (0 = unmapped).
// Identity maps have no tree: two bytes, big-endian, are the CID.
//
// CMaps are shared (reference counted) between fonts and the cache of
// GlobalSettings. Malformed lines and sections are skipped; the map keeps
// whatever was read before a fault. "usecmap" chains are followed to a
// bounded depth, and the tree's size is bounded (see limits.h).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "util/byte_string.h"
#include "util/shared_ref.h"

class PsTokenizer;
class ResourceFile;

class CMapTable : public SharedObject {
public:
  // Opens the CMap file of (collection, cMapName); null when there is none.
  using FileOpener = std::function<ResourceFile*(const ByteString& collection, const ByteString& cMapName)>;
  // Supplies a CMap named by "usecmap" (normally through the cache): depth
  // is the nesting level the used CMap is parsed at.
  using UsedCMapSource =
      std::function<SharedRef<CMapTable>(const ByteString& collection, const ByteString& cMapName, int depth)>;

  // Reads the CMap file of (collection, cMapName). Without a file, the names
  // "Identity" and "Identity-H" give a horizontal identity map, "Identity-V"
  // a vertical one, anything else null.
  static SharedRef<CMapTable> parse(const ByteString& collection, const ByteString& cMapName,
                                    const FileOpener& open, const UsedCMapSource& used, int depth = 0);
  // Reads CMap text from a tokenizer (an embedded CMap stream).
  static SharedRef<CMapTable> parseTokens(const ByteString& collection, const ByteString& cMapName,
                                          PsTokenizer& tokens, const UsedCMapSource& used, int depth = 0);
  static SharedRef<CMapTable> makeIdentity(const ByteString& collection, const ByteString& cMapName,
                                           int32_t wMode);

  // The CID of the code at the start of bytes[0..length); *used is the
  // number of bytes the code takes (1..length for length >= 1).
  uint32_t lookupCid(const char* bytes, int32_t length, int32_t* used) const;
  // 0 horizontal, 1 vertical.
  int32_t writingMode() const { return wMode_; }
  const ByteString& collection() const { return collection_; }
  const ByteString& cMapName() const { return cMapName_; }
  bool matches(const ByteString& collection, const ByteString& cMapName) const;
  bool isIdentity() const { return levels_.empty(); }

private:
  using Level = std::array<uint32_t, 256>;

  CMapTable(const ByteString& collection, const ByteString& cMapName)
      : collection_(collection), cMapName_(cMapName) {}

  void readTokens(PsTokenizer& tokens, const UsedCMapSource& used, int depth);
  // Entry e of level made a vector (its level allocated when needed); false
  // when the tree is full.
  bool makeVector(uint32_t level, int entry);
  void addCodeSpace(uint32_t level, const uint8_t* start, const uint8_t* end, int nBytes);
  void addCids(const uint8_t* start, const uint8_t* end, int nBytes, uint32_t cid);
  void copyTree(const CMapTable& from, uint32_t fromLevel, uint32_t toLevel, int depth);

  ByteString collection_;
  ByteString cMapName_;
  int32_t wMode_ = 0;
  std::vector<Level> levels_;  // levels_[0] is the root; empty for identity maps
};
