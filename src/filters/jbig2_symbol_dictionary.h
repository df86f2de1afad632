// Jbig2SymbolDictionary: a decoded JBIG2 symbol dictionary segment (ITU-T
// T.88 6.5, 7.4.2), the list of symbols it exports to later dictionaries
// and text regions.
//
// Decoded: arithmetic or Huffman coding; direct symbol coding (each symbol
// a generic-region bitmap, or, with Huffman, one collective bitmap per
// height class, MMR-coded or stored) and refinement/aggregate coding (a
// symbol refines one earlier symbol or is a text region of earlier
// symbols); the export run lengths. With the bitmap-context-retained flag
// the generic and refinement contexts are kept with the dictionary; with
// bitmap-context-used decoding starts from the contexts of the last
// referred-to dictionary (fresh ones when it kept none or used other
// templates).
//
// Bad input: a header that cannot be read, a symbol count over
// limits::kMaxJbig2Symbols, a custom Huffman table selected but not
// supplied, a height class or width that becomes zero or negative, a
// refinement of a symbol that does not exist, keptBytes() over byteBudget,
// more exported symbols than declared, or coded data that runs out fail
// the dictionary (read() returns false).
// Symbols are shared (immutable) with the dictionaries that re-export them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "filters/jbig2_bitmap.h"
#include "pdf/object/checked_allocator.h"

class Jbig2HuffmanTable;
class MqDecoder;

using Jbig2Symbol = std::shared_ptr<const Jbig2Bitmap>;

class Jbig2SymbolDictionary {
public:
  // Decodes the segment data (after the segment header); inputSymbols are
  // those of the referred-to dictionaries, in order; previous: the last
  // referred-to dictionary (or null); customTables: the referred-to code
  // tables in order.
  bool read(const uint8_t* data, size_t size, const std::vector<Jbig2Symbol>& inputSymbols,
            const Jbig2SymbolDictionary* previous, const std::vector<const Jbig2HuffmanTable*>& customTables,
            int64_t byteBudget, MqDecoder& mq);
  // Memory the dictionary holds: new symbol pixels, the export list and
  // retained contexts.
  int64_t keptBytes() const {
    return newBytes_ + static_cast<int64_t>(exported_.size() * sizeof(Jbig2Symbol) + retainedGeneric_.size() +
                                            retainedRefinement_.size() + sizeof(*this));
  }

  const std::vector<Jbig2Symbol>& exported() const { return exported_; }

private:
  std::vector<Jbig2Symbol> exported_;
  int64_t newBytes_ = 0;
  int32_t templateId_ = 0;
  int32_t refinementTemplateId_ = 0;
  // Empty unless retained.
  CheckedVector<uint8_t> retainedGeneric_;
  CheckedVector<uint8_t> retainedRefinement_;
};
